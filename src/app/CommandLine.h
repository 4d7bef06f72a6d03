#pragma once

#include <QCommandLineParser>
#include <QString>
#include <QStringList>
#include <optional>

// The command line of member-register and create-register: -h/--help and
// -v/--version print and end the program with 0; anything the program does
// not take is refused with a message on stderr and exit code 2.
//
// An option that both programs take is one QCommandLineOption member below,
// added to the parser in the constructor, with an accessor for its value.
class CommandLine {
public:
    // `description` opens the --help text.
    explicit CommandLine(const QString &description);

    // Declares an optional argument after the options; a program takes as
    // many as it declares and no more.
    void addPositionalArgument(const QString &name, const QString &description, const QString &syntax);

    // Answers --help and --version straight from main()'s arguments, before
    // any application object exists, so that they work without a screen.
    // Everything else is left for read().
    std::optional<int> answerHelpOrVersion(int argc, char **argv);

    // Reads the whole command line (the program's path first), for a GUI
    // program after QApplication has taken out Qt's own options (-platform,
    // -style...). Returns the exit code when the program is to end at once.
    std::optional<int> read(const QStringList &arguments);

    QStringList positionalArguments() const { return m_parser.positionalArguments(); }

    // --server "<libpq connection string>": the register on a PostgreSQL
    // server; given, it wins over data/Contact.server.
    std::optional<QString> server() const;

    // An option of one program only, and its value when it was given.
    void addOption(const QCommandLineOption &option) { m_parser.addOption(option); }
    std::optional<QString> value(const QString &name) const;

private:
    std::optional<int> printHelpOrVersion(const QString &program);
    int refuse(const QString &program, const QString &why) const;

    QCommandLineParser m_parser;
    QCommandLineOption m_help;
    QCommandLineOption m_version;
    QCommandLineOption m_server;
    qsizetype m_positionalCount = 0;
};
