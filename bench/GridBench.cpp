// Figures of the query page's grid on a large register: opening the full
// statement, running a pattern query and jumping to the last row, each step
// ending with the grid painted; beside SQLite alone stepping the statement the
// store sends (photo lengths only) and the statement as written (every photo
// read). The grid asks only for the cells on screen, so its share stays flat
// as the register grows. Each figure is the median [min-max] of several
// samples, all in this one process; registers come from the bench cache.
//
//   grid-bench [-n MEMBERS]... [--photo BYTES]... [--samples S]

#include "BenchSupport.h"

#include "ui/main/QueryPage.h"
#include "ui/main/query/DBGrid.h"

#include "store/Connection.h"
#include "store/DataLink.h"
#include "store/RecordSet.h"
#include "store/sqlite/SqliteConnection.h"

#include <QApplication>
#include <QKeyEvent>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Runs `step` and paints the grid; returns the milliseconds of both.
template <typename F>
double timed(DBGrid &grid, F step)
{
    const long long start = bench::nowNs();
    step();
    grid.viewport()->repaint();
    QCoreApplication::processEvents();
    return bench::millisecondsSince(start);
}

void printLine(const char *step, long long rows, const bench::Stats &grid, const bench::Stats *sent,
               const bench::Stats *full)
{
    char xSent[16] = "-", xFull[16] = "-";
    if (sent && sent->median > 0)
        std::snprintf(xSent, sizeof xSent, "%.2f", grid.median / sent->median);
    if (full && full->median > 0)
        std::snprintf(xFull, sizeof xFull, "%.2f", grid.median / full->median);
    std::printf("%-26s %8lld %24s %24s %24s %7s %7s\n", step, rows, bench::format(grid).c_str(),
                sent ? bench::format(*sent).c_str() : "-", full ? bench::format(*full).c_str() : "-", xSent, xFull);
}

// All samples of one register, in this process: a grid bound to a record set
// of its own, which goes (with its rows) before the next register.
void runRegister(long long members, int photo, int samples)
{
    const QString path = bench::registerFile(members, photo);
    const QString all = QStringLiteral("select * from Contact"), pattern = bench::patternStatement();

    store::Connection connection(QStringLiteral("ADOConnection1"),
                                 std::make_unique<store::sqlite::SqliteConnection>(path));
    store::RecordSet set(QStringLiteral("ADOQuery1"), connection);
    store::DataSource source(QStringLiteral("DataSource1"));
    source.setDataSet(&set);
    DBGrid grid;
    grid.resize(403, 316);
    grid.bind(&source);
    grid.show();
    QCoreApplication::processEvents();

    std::vector<double> open, query, toEnd, sentAll, fullAll, sentPattern, fullPattern;
    long long allRows = 0, foundRows = 0;
    for (int i = 0; i < samples; ++i) {
        open.push_back(timed(grid, [&] { replaceStatement(set, all); }));
        allRows = set.recordCount();
        toEnd.push_back(timed(grid, [&] {
            QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
            QCoreApplication::sendEvent(&grid, &end);
        }));
        query.push_back(timed(grid, [&] { replaceStatement(set, pattern); }));
        foundRows = set.recordCount();
        sentAll.push_back(bench::stepWithSqlite(path, bench::statementAsSent(path, all)).ms);
        fullAll.push_back(bench::stepWithSqlite(path, all).ms);
        sentPattern.push_back(bench::stepWithSqlite(path, bench::statementAsSent(path, pattern)).ms);
        fullPattern.push_back(bench::stepWithSqlite(path, pattern).ms);
    }
    set.close();

    std::printf("\n== %lld members, %s\n", members,
                photo ? qPrintable(QStringLiteral("photo %1 bytes").arg(photo)) : "no photos");
    std::printf("%-26s %8s %24s %24s %24s %7s %7s\n", "step", "rows", "grid ms", "sqlite3 as sent ms",
                "sqlite3 as written ms", "x sent", "x full");
    const bench::Stats sa = bench::summarise(sentAll), fa = bench::summarise(fullAll);
    const bench::Stats sp = bench::summarise(sentPattern), fp = bench::summarise(fullPattern);
    printLine("open all", allRows, bench::summarise(open), &sa, &fa);
    printLine("pattern query", foundRows, bench::summarise(query), &sp, &fp);
    printLine("Ctrl+End to the last row", allRows, bench::summarise(toEnd), nullptr, nullptr);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::Options options = bench::parseOptions(argc, argv);
    if (!options.valid || !options.pragmas.empty()) {
        std::fprintf(stderr, "usage: grid-bench [-n MEMBERS]... [--photo BYTES]... [--samples S (default 5)]\n"
                             "  sizes default to 10k, 100k and 1m; photos to none, and 20k besides at 10k and 100k\n");
        return options.help ? 0 : 2;
    }
    std::vector<std::pair<long long, int>> cases;
    if (options.sizes.empty() && options.photos.empty()) {
        cases = {{10000, 0}, {10000, 20 * 1024}, {100000, 0}, {100000, 20 * 1024}, {1000000, 0}};
    } else {
        if (options.sizes.empty())
            options.sizes = {10000, 100000, 1000000};
        if (options.photos.empty())
            options.photos = {0};
        for (long long n : options.sizes)
            for (int p : options.photos)
                cases.push_back({n, p});
    }
    std::printf("grid-bench: each step until the grid is painted; median [min-max] of %d samples in one process;\n"
                "ratios: the grid's median over that of SQLite stepping the statement as sent / as written.\n",
                options.samples);
    for (const auto &[members, photo] : cases)
        runRegister(members, photo, options.samples);
    std::printf("\npeak memory of the whole run: %.1f MiB\n", bench::statusKb("VmHWM") / 1024.0);
    return 0;
}
