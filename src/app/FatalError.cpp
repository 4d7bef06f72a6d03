/*
 * Builds and shows the fatal error text. The type name comes from TypeName, and the message comes
 * from store::Error::message() when the exception is one, otherwise from what(). Both callers pass
 * 0 as the address.
 */
#include "FatalError.h"

#include "TypeName.h"
#include "store/Errors.h"
#include "ui/main/Dialogs.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

// The result is cut with left(), so it holds at most this many characters.
constexpr int kMaxLength = 1023;

QString moduleName()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

} // namespace

QString fatalErrorText(const QString &typeName, const QString &moduleName, quintptr address, const QString &message)
{
    // A full stop is added only to a non-empty message that lacks one, so "Disk full" becomes
    // "Disk full.".
    const QString stop = !message.isEmpty() && !message.endsWith(u'.') ? QStringLiteral(".") : QString();
    // The address of the fault is not known portably; what is given is shown
    // in the box's usual width of eight digits.
    const QString at = QStringLiteral("%1").arg(quint32(address), 8, 16, QLatin1Char('0')).toUpper();
    const QString text = QStringLiteral("Exception %1 in module %2 at %3.\r\n%4%5\r\n")
                             .arg(typeName, moduleName, at, message, stop);
    return text.left(kMaxLength);
}

void showFatalError(const std::exception &error)
{
    const auto *ours = dynamic_cast<const store::Error *>(&error);
    const QString message = ours ? ours->message() : QString::fromUtf8(error.what());
    Dialogs::current().fatal(fatalErrorText(readableTypeName(typeid(error)), moduleName(), 0, message));
}

void showFatalError()
{
    Dialogs::current().fatal(fatalErrorText(currentExceptionTypeName(), moduleName(), 0, QString()));
}
