#pragma once

#include "ui/main/Dialogs.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

// Stands in for the program's message boxes while it lives: records every box
// and answers the OK / Cancel questions from a queue (Cancel when it is empty);
// file choosers are answered from their own queue (cancelled when it is empty);
// addresses meant for the user's browser are only recorded.
class FakeDialogs final : public Dialogs {
public:
    enum class Kind { Error, Warning, Fatal };
    struct Box {
        Kind kind;
        QString caption;
        QString text;
    };

    FakeDialogs();
    ~FakeDialogs() override;
    FakeDialogs(const FakeDialogs &) = delete;
    FakeDialogs &operator=(const FakeDialogs &) = delete;

    void error(const QString &caption, const QString &text) override;
    bool confirmWarning(const QString &text) override;
    void fatal(const QString &text) override;
    std::optional<QString> chooseFile(const FileRequest &request) override;
    void openInBrowser(const QUrl &address) override { openedInBrowser.append(address); }

    // The answer to the next warning question: true for OK.
    void answerNext(bool ok) { answers.append(ok); }
    // The answer of the next file chooser: a full file name, or nullopt to cancel.
    void chooseNext(std::optional<QString> fileName) { files.append(fileName); }
    // The texts of the boxes of one kind, in the order shown.
    QStringList texts(Kind kind) const;
    int count(Kind kind) const { return int(texts(kind).size()); }

    QList<Box> boxes;
    QList<bool> answers;
    QList<std::optional<QString>> files;
    QList<FileRequest> fileRequests; // every file chooser shown, in order
    QList<QUrl> openedInBrowser;     // every address handed to the desktop, in order
    // Runs while a box "shows", e.g. to look at the focus at that moment.
    std::function<void(const Box &)> onShow;

private:
    void record(Kind kind, const QString &caption, const QString &text);
};
