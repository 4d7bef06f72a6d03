/*
 * Sets QTWEBENGINE_DISABLE_SANDBOX only when the effective user is root; otherwise it does
 * nothing.
 */
#include "BrowserSandbox.h"

#include <QByteArray>
#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

void allowBrowserAsRoot()
{
#ifdef Q_OS_UNIX
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", QByteArrayLiteral("1"));
#endif
}
