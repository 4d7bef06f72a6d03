// Creates an empty member register: a file (data/Contact.db by default), or
// the Contact table on a PostgreSQL server, optionally copied from a file.
#include "CommandLine.h"
#include "store/Errors.h"
#include "store/MyDataModule.h"
#include "store/RegisterFile.h"
#include "store/postgres/PgRegister.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

namespace {

// Prints one line to stdout and flushes it at once, so each progress line appears as soon as it is
// said.
void say(const QString &text)
{
    std::printf("%s\n", text.toLocal8Bit().constData());
    std::fflush(stdout);
}

// Same message shape as CommandLine's refuse, with the program name fixed; always exit code 2.
int refuse(const QString &why)
{
    std::fprintf(stderr, "create-register: %s\nTry 'create-register --help' for more information.\n",
                 why.toLocal8Bit().constData());
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    // The application must exist before read(), which uses QCoreApplication::instance() for
    // --help-all.
    QCoreApplication app(argc, argv);
    CommandLine commandLine(QStringLiteral(
        "Creates an empty member register; never touches an existing file or table. With --server it makes the "
        "Contact table on a PostgreSQL server, and with --from also copies a register file's members to it."));
    commandLine.addPositionalArgument(QStringLiteral("path"),
                                      QStringLiteral("The file to create, and the folders above it that are missing "
                                                     "(default: data/Contact.db)."),
                                      QStringLiteral("[path]"));
    commandLine.addOption(QCommandLineOption(
        QStringLiteral("from"),
        QStringLiteral("With --server: copy the members of this register file, IDs and photos unchanged, in one "
                       "transaction."),
        QStringLiteral("file")));
    if (const auto exitCode = commandLine.read(app.arguments()))
        return *exitCode;
    const QStringList args = commandLine.positionalArguments();
    const std::optional<QString> server = commandLine.server();
    const std::optional<QString> from = commandLine.value(QStringLiteral("from"));
    // The checks run in order: --from without --server, then a path together with --server, then
    // an unusable path. Each is refused with 2 before anything is created.
    if (from && !server)
        return refuse(QStringLiteral("--from copies to a server: give --server as well."));
    if (server && !args.isEmpty())
        return refuse(QStringLiteral("a path and --server exclude each other."));
    const QString path = args.isEmpty() ? QString::fromLatin1(store::kRegisterPath) : args.first();
    // The path is checked even with --server, where it is the unused default; the verdict only
    // counts without a server.
    if (const QString why = store::unusableRegisterPath(path); !server && !why.isEmpty())
        return refuse(why);
    try {
        // Exactly one branch runs: copy a file to the server, create an empty server table, or
        // create a new file.
        if (server && from) {
            // The callback prints a line each time it is called, such as "Copied 500 of 2000
            // members…".
            const int copied = store::postgres::copyRegisterToServer(*from, *server, [](int done, int total) {
                say(QStringLiteral("Copied %1 of %2 members…").arg(done).arg(total));
            });
            say(QStringLiteral("Copied %1 members from %2 to the server.").arg(copied).arg(*from));
        } else if (server) {
            store::postgres::createServerRegister(*server);
            say(QStringLiteral("Created an empty member register on the server."));
        } else {
            store::createRegister(path);
            say(QStringLiteral("Created an empty member register: %1").arg(path));
        }
    } catch (const store::Error &e) {
        // Only store::Error becomes a message on stderr and exit code 1.
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
