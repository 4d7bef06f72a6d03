// Figures of the member store against the SQLite C library alone.
//
// For each register (members, photo size) and each statement, three readers
// open the result: the store's record set, SQLite stepping the very statement
// the store sends (photos as their lengths only, since the store fetches them
// by key when shown), and SQLite stepping the statement as written (every
// photo read). Each sample runs in a process of its own, so that its peak
// memory is its own; each figure is the median of the samples with their
// minimum and maximum. Registers come from the bench cache (BenchSupport.h).
//
//   store-bench [-n MEMBERS]... [--photo BYTES]... [--pragma SQL]... [--samples S]
//
// More readers (another provider, say) are added to the list in main().

#include "BenchSupport.h"

#include "store/Connection.h"
#include "store/RecordSet.h"
#include "store/sqlite/SqliteConnection.h"

#include <QFile>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Case {
    long long members;
    int photoBytes;
    QString path;
    const char *statementName;
    QString statement;
};

struct Reader {
    std::string name;
    std::function<bench::Run(const Case &)> run;
};

// Through the store: the record set opens the statement (connecting first).
bench::Run throughRecordSet(const Case &c)
{
    bench::Run r;
    const long long start = bench::nowNs();
    store::Connection connection(QStringLiteral("ADOConnection1"),
                                 std::make_unique<store::sqlite::SqliteConnection>(c.path));
    store::RecordSet rs(QStringLiteral("ADOQuery1"), connection);
    rs.addSql(c.statement);
    rs.open();
    r.rows = rs.recordCount();
    r.ms = bench::millisecondsSince(start);
    r.ok = true;
    return r;
}

void usage()
{
    std::fprintf(stderr,
                 "usage: store-bench [-n MEMBERS]... [--photo BYTES]... [--pragma SQL]... [--samples S]\n"
                 "  -n, --members  register size, may be repeated (default 10k, 100k and 1m)\n"
                 "  --photo        photo size in bytes, 0 for none, may be repeated (default 0 and 20k;\n"
                 "                 without -n, photos are left out at 1m: that register would take 20 GB)\n"
                 "  --pragma       SQL run on SQLite's own connection before the statement as sent, as one\n"
                 "                 more reader (for instance \"PRAGMA mmap_size=268435456\"); may be repeated\n"
                 "  --samples      samples of each figure (default 5)\n"
                 "registers are built once into %s (set MEMBER_REGISTER_BENCH_CACHE to move it)\n",
                 qPrintable(bench::cacheRoot()));
}

} // namespace

int main(int argc, char **argv)
{
    bench::Options options = bench::parseOptions(argc, argv);
    if (!options.valid) {
        usage();
        return options.help ? 0 : 2;
    }
    std::vector<long long> &sizes = options.sizes;
    std::vector<int> &photos = options.photos;
    const int samples = options.samples;
    const bool defaultSizes = sizes.empty();
    if (defaultSizes)
        sizes = {10000, 100000, 1000000};
    if (photos.empty())
        photos = {0, 20 * 1024};

    std::vector<Reader> readers = {
        {"record set", throughRecordSet},
        {"sqlite3, statement as sent", [](const Case &c) { return bench::stepWithSqlite(c.path, bench::statementAsSent(c.path, c.statement)); }},
        {"sqlite3, statement as written", [](const Case &c) { return bench::stepWithSqlite(c.path, c.statement); }},
    };
    for (const QString &pragma : options.pragmas)
        readers.push_back({"sqlite3, as sent, " + pragma.toStdString(), [pragma](const Case &c) {
                               return bench::stepWithSqlite(c.path, bench::statementAsSent(c.path, c.statement), pragma);
                           }});
    const QString pattern = bench::patternStatement();

    std::printf("store-bench: time = connecting, running the statement and reading the whole result;\n"
                "peak = VmHWM of the measuring process, growth = peak minus its size before the run;\n"
                "each figure: median [min-max] of %d samples, one process each, warm file cache.\n"
                "ratios: the reader's median time over that of SQLite stepping the statement as sent / as written;\n"
                "cpu = user and system time of the run: steadier than the time on a busy machine.\n",
                samples);
    for (const long long members : sizes) {
        for (const int photo : photos) {
            if (defaultSizes && photo > 0 && members > 100000)
                continue;
            const QString path = bench::registerFile(members, photo);
            std::printf("\n== %lld members, %s, file %s MiB\n", members,
                        photo ? qPrintable(QStringLiteral("photo %1 bytes").arg(photo)) : "no photos",
                        bench::mib(long(QFile(path).size() / 1024)).c_str());
            for (const auto &[name, statement] : {std::pair{"all", QStringLiteral("select * from Contact")},
                                                  std::pair{"pattern", pattern}}) {
                const Case c{members, photo, path, name, statement};
                std::printf("%-8s %-44s %8s %24s %7s %7s %24s %7s %22s %22s\n", name, "reader", "rows", "time ms",
                            "x sent", "x full", "cpu ms", "x sent", "peak MiB", "growth MiB");
                std::vector<bench::Series> results;
                for (const Reader &reader : readers)
                    results.push_back(bench::repeated(samples, [&] { return reader.run(c); }));
                const double sent = results[1].ms.median, full = results[2].ms.median;
                const double sentCpu = results[1].cpuMs.median;
                for (size_t i = 0; i < readers.size(); ++i) {
                    const bench::Series &s = results[i];
                    if (!s.ok) {
                        std::printf("%-8s %-44s failed: %s\n", "", readers[i].name.c_str(), s.error.c_str());
                        continue;
                    }
                    std::printf("%-8s %-44s %8lld %24s %7.2f %7.2f %24s %7.2f %22s %22s\n", "", readers[i].name.c_str(),
                                s.rows, bench::format(s.ms).c_str(), sent > 0 ? s.ms.median / sent : 0,
                                full > 0 ? s.ms.median / full : 0, bench::format(s.cpuMs).c_str(),
                                sentCpu > 0 ? s.cpuMs.median / sentCpu : 0, bench::format(s.peakMiB).c_str(),
                                bench::format(s.growthMiB).c_str());
                }
            }
        }
    }
    return 0;
}
