// Figures of the register on a PostgreSQL server: opening the record set over
// "select * from Contact" and the query page's pattern statement, beside psql
// running the same statements on the same server (psql's own \timing: from
// sending the statement to the whole result received, before printing), and
// the program's start against the server beside its start on the file.
//
// The server is a private one started for the run (the test fixture's
// script: initdb in a temporary folder, a Unix socket, no TCP port); the
// register is the bench cache's register file copied to it.
//
//   server-bench [-n MEMBERS]... [--samples S]
//
// Run the start figures under a display (xvfb-run -a build/bench/server-bench);
// without one the program starts on Qt's offscreen platform.

#include "BenchSupport.h"

#include "store/Connection.h"
#include "store/RecordSet.h"
#include "store/postgres/PgConnection.h"
#include "store/postgres/PgDialect.h"
#include "store/postgres/PgRegister.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The private server: started in the constructor, stopped in the destructor.
class Server {
public:
    Server() : info_(dir_.filePath(QStringLiteral("server.info")))
    {
        ok_ = QProcess::execute(QStringLiteral(PG_SERVER_SCRIPT), {QStringLiteral("start"), info_}) == 0;
        QFile file(info_);
        if (ok_ && file.open(QIODevice::ReadOnly)) {
            conninfo_ = QString::fromUtf8(file.readLine()).trimmed();
            file.readLine();
            psql_ = QString::fromUtf8(file.readLine()).trimmed() + QStringLiteral("/psql");
        }
        ok_ = ok_ && !conninfo_.startsWith(QLatin1String("missing:"));
    }
    ~Server() { QProcess::execute(QStringLiteral(PG_SERVER_SCRIPT), {QStringLiteral("stop"), info_}); }

    bool ok() const { return ok_; }
    const QString &conninfo() const { return conninfo_; }
    const QString &psql() const { return psql_; }

private:
    QTemporaryDir dir_;
    QString info_, conninfo_, psql_;
    bool ok_ = false;
};

bool psql(const QString &program, const QString &conninfo, const QStringList &commands, QString *out = nullptr)
{
    QStringList args{QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-A"), QStringLiteral("-t"),
                     QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-o"),
                     QStringLiteral("/dev/null"), QStringLiteral("-d"), conninfo};
    for (const QString &c : commands)
        args << QStringLiteral("-c") << c;
    QProcess p;
    p.start(program, args);
    p.waitForFinished(600000);
    if (out)
        *out = QString::fromUtf8(p.readAllStandardOutput());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// psql's own time for one statement, in ms; negative when it failed.
double psqlMs(const QString &program, const QString &conninfo, const QString &statement)
{
    QString out;
    if (!psql(program, conninfo, {QStringLiteral("\\timing on"), statement}, &out))
        return -1;
    static const QRegularExpression time(QStringLiteral("Time: ([0-9.]+) ms"));
    const auto m = time.match(out);
    return m.hasMatch() ? m.captured(1).toDouble() : -1;
}

// The record set over `statement` opened as the program opens it, on a
// connection that is already up; ms, and the rows in `rows`.
double openMs(store::Connection &connection, const QString &statement, long long *rows)
{
    store::RecordSet rs(QStringLiteral("ADOQuery1"), connection);
    rs.addSql(statement);
    const long long start = bench::nowNs();
    rs.open();
    const double ms = bench::millisecondsSince(start);
    *rows = rs.recordCount();
    return ms;
}

// The program's start (its own runProgram, through startup-bench's child
// mode) in `folder`, to the window shown; ms, negative on failure.
double startMs(const QString &folder)
{
    QProcess child;
    const long long start = bench::nowNs();
    child.start(QStringLiteral(STARTUP_BENCH), {QStringLiteral("--child"), folder});
    if (!child.waitForFinished(120000))
        return -1;
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() == 4 && parts[0] == "exposed")
            return double(parts[1].toLongLong() - start) / 1e6;
    }
    return -1;
}

std::string ratio(double ours, double theirs)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2fx", theirs > 0 ? ours / theirs : 0.0);
    return text;
}

} // namespace

int main(int argc, char **argv)
{
    bench::Options options = bench::parseOptions(argc, argv);
    if (!options.valid || options.help || !options.pragmas.empty() || !options.photos.empty()) {
        std::fprintf(stderr, "usage: server-bench [-n MEMBERS]... [--samples S]\n"
                             "  -n, --members  register size, may be repeated (default 100k)\n"
                             "  --samples      samples of each figure (default 5), after one warm-up\n");
        return options.help ? 0 : 2;
    }
    if (options.sizes.empty())
        options.sizes = {100000};
#ifdef Q_OS_UNIX
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    QCoreApplication app(argc, argv);
    Server server;
    if (!server.ok()) {
        std::fprintf(stderr, "server-bench: no PostgreSQL server could be started (are initdb and pg_ctl installed?)\n");
        return 1;
    }
    std::printf("server-bench: a register on a private PostgreSQL server (Unix socket); median [min-max] of %d\n"
                "samples after one warm-up. \"psql\" is psql's \\timing for the same statement as typed;\n"
                "\"psql as sent\" for the statement as the store sends it (ILIKE, rows in key order).\n\n",
                options.samples);
    for (const long long members : options.sizes) {
        const QString schema = QStringLiteral("r%1").arg(members);
        const QString conninfo = server.conninfo() + QStringLiteral(" options='-c search_path=%1'").arg(schema);
        psql(server.psql(), server.conninfo(), {QStringLiteral("CREATE SCHEMA ") + schema});
        const QString file = bench::registerFile(members, 0);
        long long start = bench::nowNs();
        store::postgres::copyRegisterToServer(file, conninfo);
        std::printf("%lld members: copied from the register file in %.0f ms\n", members, bench::millisecondsSince(start));
        psql(server.psql(), conninfo, {QStringLiteral("VACUUM ANALYZE Contact")});

        store::Connection connection(QStringLiteral("ADOConnection1"),
                                     std::make_unique<store::postgres::PgConnection>(conninfo));
        connection.open();
        std::printf("  %-16s %8s %24s %24s %24s %8s\n", "statement", "rows", "record set open ms", "psql ms",
                    "psql as sent ms", "ratio");
        const struct {
            const char *label;
            QString sql;
            QString sent; // what the store sends, for psql
        } statements[] = {
            {"select *", QStringLiteral("select * from Contact"),
             QStringLiteral("select * from Contact order by ID")},
            {"pattern", bench::patternStatement(), store::postgres::toServerDialect(bench::patternStatement()).sql},
        };
        for (const auto &s : statements) {
            std::vector<double> ours, theirs, theirsSent;
            long long rows = 0;
            openMs(connection, s.sql, &rows);
            psqlMs(server.psql(), conninfo, s.sql);
            for (int i = 0; i < options.samples; ++i) {
                ours.push_back(openMs(connection, s.sql, &rows));
                theirs.push_back(psqlMs(server.psql(), conninfo, s.sql));
                theirsSent.push_back(psqlMs(server.psql(), conninfo, s.sent));
            }
            const bench::Stats o = bench::summarise(ours), t = bench::summarise(theirs), ts = bench::summarise(theirsSent);
            std::printf("  %-16s %8lld %24s %24s %24s %8s\n", s.label, rows, bench::format(o).c_str(),
                        bench::format(t).c_str(), bench::format(ts).c_str(), ratio(o.median, t.median).c_str());
        }

        // The program's start: the same register on the server and as a file.
        QTemporaryDir folder;
        QDir(folder.path()).mkdir(QStringLiteral("data"));
        QFile config(folder.filePath(QStringLiteral("data/Contact.server")));
        config.open(QIODevice::WriteOnly);
        config.write(conninfo.toUtf8() + '\n');
        config.close();
        const QString fileFolder = bench::registerFolder(members, 0);
        std::vector<double> onServer, onFile;
        startMs(folder.path());
        startMs(fileFolder);
        for (int i = 0; i < options.samples; ++i) {
            onServer.push_back(startMs(folder.path()));
            onFile.push_back(startMs(fileFolder));
        }
        const bench::Stats sv = bench::summarise(onServer), fl = bench::summarise(onFile);
        std::printf("  program start to window shown: on the server %s ms, on the file %s ms (%s)\n\n",
                    bench::format(sv).c_str(), bench::format(fl).c_str(), ratio(sv.median, fl.median).c_str());
        std::fflush(stdout);
    }
    return 0;
}
