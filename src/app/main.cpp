// The member register: a desktop program that keeps a club's members.
#include "BrowserSandbox.h"
#include "CommandLine.h"
#include "Startup.h"

#include <QApplication>

int main(int argc, char **argv)
{
    CommandLine commandLine(QStringLiteral(
        "会员登记: keeps a club's member register, data/Contact.db in the folder it is started from, "
        "or on the PostgreSQL server that data/Contact.server or --server names."));
    if (const auto exitCode = commandLine.answerHelpOrVersion(argc, argv))
        return *exitCode;
    allowBrowserAsRoot();
    // QApplication takes Qt's own options out of argc and argv, so read() below sees only the
    // program's.
    QApplication app(argc, argv);
    if (const auto exitCode = commandLine.read(app.arguments()))
        return *exitCode;
    // Without --server this passes nullopt, and the register's location is decided at start-up.
    return runProgram(app, {}, commandLine.server());
}
