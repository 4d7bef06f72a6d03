#pragma once

#include <QString>

class QWidget;

// One of the main window's two file choosers, OpenDialog1 or SaveDialog1.
// The photo and backup commands share them: each sets its filter just
// before showing it, and the name chosen last is the starting name of the
// next use, whichever command made it. The dialog itself is shown through
// Dialogs::chooseFile, so tests answer it without a person.
class FileDialog {
public:
    enum class Mode { Open, Save };

    explicit FileDialog(Mode mode, QString defaultExt = {});

    // The filter in "text|patterns" form, e.g. "JPEG或者BMP图片|*.bmp;*.jpg".
    void setFilter(const QString &filter) { filter_ = filter; }
    QString filter() const { return filter_; }
    QString defaultExt() const { return defaultExt_; }
    Mode mode() const { return mode_; }

    // Shows the chooser; true when a file was accepted, whose full name is
    // then fileName().
    bool execute(QWidget *parent = nullptr);
    QString fileName() const { return fileName_; }
    void setFileName(const QString &name) { fileName_ = name; }

    // "text|patterns|text|patterns" as Qt's name filters "text (patterns)",
    // one per pair, ";;"-separated, with ";" between patterns made a space.
    static QString qtNameFilters(const QString &filter);

private:
    Mode mode_;
    QString defaultExt_;
    QString filter_;
    QString fileName_;
};
