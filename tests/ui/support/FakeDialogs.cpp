/*
 * Records each message box in order and answers questions and file choosers from queues the test
 * fills beforehand. The constructor installs the object as the program's dialogs, and the
 * destructor installs null rather than restoring whatever was installed before.
 */
#include "FakeDialogs.h"

FakeDialogs::FakeDialogs()
{
    Dialogs::install(this);
}

FakeDialogs::~FakeDialogs()
{
    Dialogs::install(nullptr);
}

void FakeDialogs::record(Kind kind, const QString &caption, const QString &text)
{
    boxes.append({kind, caption, text});
    // The box is appended first, so the hook sees it as boxes.last() and can also read the full
    // history up to it.
    if (onShow)
        onShow(boxes.last());
}

void FakeDialogs::error(const QString &caption, const QString &text)
{
    record(Kind::Error, caption, text);
}

bool FakeDialogs::confirmWarning(const QString &text)
{
    record(Kind::Warning, QStringLiteral("Warning"), text);
    // Answers are used once each, first in first out; an empty queue gives false, which means
    // Cancel.
    return answers.isEmpty() ? false : answers.takeFirst();
}

void FakeDialogs::fatal(const QString &text)
{
    record(Kind::Fatal, QStringLiteral("Application Error"), text);
}

std::optional<QString> FakeDialogs::chooseFile(const FileRequest &request)
{
    fileRequests.append(request);
    return files.isEmpty() ? std::nullopt : files.takeFirst();
}

QStringList FakeDialogs::texts(Kind kind) const
{
    QStringList result;
    for (const Box &box : boxes)
        if (box.kind == kind)
            result.append(box.text);
    return result;
}
