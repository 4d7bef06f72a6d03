/*
 * Turns an exception into error box text, adding a full stop where needed, and shows it.
 */
#include "ErrorBox.h"

#include "Dialogs.h"
#include "store/Errors.h"

#include <QCoreApplication>

QString errorBoxText(const QString &message)
{
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + u'.';
    return message;
}

void showError(const std::exception &error)
{
    // Abort is checked first and returns before any box.
    if (dynamic_cast<const store::Abort *>(&error))
        return;
    const auto *ours = dynamic_cast<const store::Error *>(&error);
    const QString message = ours ? ours->message() : QString::fromUtf8(error.what());
    Dialogs::current().error(QCoreApplication::applicationName(), errorBoxText(message));
}
