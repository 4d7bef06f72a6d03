#pragma once

#include <QString>

// The program's message boxes behind one small interface, so that tests can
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

    // The boxes in use: the real message boxes unless others were installed.
    static Dialogs &current();
    // Routes every box to `dialogs` from now on; nullptr brings back the real ones.
    static void install(Dialogs *dialogs);
};
