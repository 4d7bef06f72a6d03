/*
 * Wraps QCommandLineParser for both programs: the constructor adds help, version and --server, and
 * each program adds its own options and positional arguments before reading. answerHelpOrVersion
 * parses the raw argv early and makes a short-lived core application only to print. read parses
 * what QApplication leaves, and refuses parse errors and surplus positional arguments with exit
 * code 2. Both go through printHelpOrVersion, so help wins over version; an exit code is returned
 * only when the program must stop.
 */
#include "CommandLine.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

namespace {

QString programName(const QStringList &arguments)
{
    return arguments.isEmpty() ? QString() : QFileInfo(arguments.first()).fileName();
}

QStringList argumentList(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

void print(std::FILE *stream, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

} // namespace

// m_parser is declared before the option members, so it already exists when addHelpOption and
// addVersionOption run in this initialiser list.
CommandLine::CommandLine(const QString &description)
    : m_help(m_parser.addHelpOption())
    , m_version(m_parser.addVersionOption())
    , m_server(QStringLiteral("server"),
               QStringLiteral("Use the register on a PostgreSQL server instead of data/Contact.db. <connection> is a "
                              "libpq connection string such as \"host=desk1 dbname=club user=frontdesk\"; the "
                              "password comes from ~/.pgpass or PGPASSWORD. Wins over data/Contact.server."),
               QStringLiteral("connection"))
{
    m_parser.addOption(m_server);
    // printHelpOrVersion reads the version back from the application, so it has to be set here.
    QCoreApplication::setApplicationVersion(QStringLiteral(MEMBER_REGISTER_VERSION));
    m_parser.setApplicationDescription(description);
    // Qt's own options are single-dash words (-platform, -style); read them as
    // words, never as bundles of letters such as -h and -v.
    m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
}

void CommandLine::addPositionalArgument(const QString &name, const QString &description, const QString &syntax)
{
    m_parser.addPositionalArgument(name, description, syntax);
    // Counted so that read() can refuse any positional argument beyond the declared ones.
    ++m_positionalCount;
}

std::optional<QString> CommandLine::server() const
{
    return value(m_server.names().first());
}

std::optional<QString> CommandLine::value(const QString &name) const
{
    if (!m_parser.isSet(name))
        return std::nullopt;
    return m_parser.value(name);
}

std::optional<int> CommandLine::answerHelpOrVersion(int argc, char **argv)
{
    // Options of Qt's that QApplication has not yet taken out make this
    // reading fail; it looks only for help and version.
    const QStringList arguments = argumentList(argc, argv);
    // The returned flag is ignored, because only the help and version flags matter here.
    m_parser.parse(arguments);
    if (!m_parser.isSet(m_help) && !m_parser.isSet(m_version))
        return std::nullopt;
    // A core application needs no screen; it gives the help text the
    // program's name.
    int count = argc;
    // QCoreApplication keeps a reference to its argc, so a local copy is passed; the core
    // application lives only until the text is printed.
    QCoreApplication core(count, argv);
    return printHelpOrVersion(programName(arguments));
}

std::optional<int> CommandLine::read(const QStringList &arguments)
{
    const QString program = programName(arguments);
    if (!m_parser.parse(arguments))
        return refuse(program, m_parser.errorText());
    if (m_parser.isSet(QStringLiteral("help-all")))
        m_parser.process(*QCoreApplication::instance()); // prints Qt's options too, and exits with 0
    if (const auto exitCode = printHelpOrVersion(program))
        return exitCode;
    const QStringList positional = m_parser.positionalArguments();
    // For example, with one declared argument, "a b" gives two positional arguments, and 'b' at
    // index 1 is named in the message.
    if (positional.size() > m_positionalCount)
        return refuse(program, QStringLiteral("Unexpected argument '%1'.").arg(positional.at(m_positionalCount)));
    return std::nullopt;
}

std::optional<int> CommandLine::printHelpOrVersion(const QString &program)
{
    if (m_parser.isSet(m_help)) {
        print(stdout, m_parser.helpText());
        return 0;
    }
    if (m_parser.isSet(m_version)) {
        print(stdout, QStringLiteral("%1 %2\n").arg(program, QCoreApplication::applicationVersion()));
        return 0;
    }
    return std::nullopt;
}

// Always gives exit code 2, the code for a refused command line.
int CommandLine::refuse(const QString &program, const QString &why) const
{
    print(stderr, QStringLiteral("%1: %2\nTry '%1 --help' for more information.\n").arg(program, why));
    return 2;
}
