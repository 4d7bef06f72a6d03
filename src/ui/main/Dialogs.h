#pragma once

#include <QString>
#include <optional>

class QUrl;
class QWidget;

// The program's message boxes, file choosers and the desktop's web browser
// behind one small interface, so that tests can
// answer them without a person (see tests/ui/support/FakeDialogs.h).
class Dialogs {
public:
    virtual ~Dialogs() = default;

    // The general error box: critical icon, one OK button.
    virtual void error(const QString &caption, const QString &text) = 0;
    // "Warning" with the warning icon and OK / Cancel, centred on the screen.
    // OK is the default button; Esc and the close box answer Cancel.
    // Returns whether the answer was OK.
    virtual bool confirmWarning(const QString &text) = 0;
    // "Application Error" with the critical icon and OK, owned by no window.
    virtual void fatal(const QString &text) = 0;

    // What a file chooser is asked to show.
    struct FileRequest {
        bool save;              // a save dialog, else an open dialog
        QString nameFilters;    // Qt's form: "text (patterns);;…"
        QString defaultSuffix;  // added to a name typed without extension
        QString startName;      // the name chosen last, or empty
        QWidget *parent;
    };
    // The open or save dialog: the accepted full file name, or nothing when
    // cancelled. No overwrite prompt, no check that the file exists.
    virtual std::optional<QString> chooseFile(const FileRequest &request) = 0;

    // Hands `address` to the desktop, which opens it in the user's own web
    // browser; whether that worked is not reported.
    virtual void openInBrowser(const QUrl &address) = 0;

    // The boxes in use: the real message boxes unless others were installed.
    static Dialogs &current();
    // Routes every box to `dialogs` from now on; nullptr brings back the real ones.
    static void install(Dialogs *dialogs);
};
