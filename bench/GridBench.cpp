// Figures of the query page's grid on a large register: how long opening the
// full statement, running a pattern query and jumping to the last row take
// with the grid showing the result (each step ends with the grid painted),
// beside the same statements stepped through the SQLite C library alone.
// The grid asks only for the cells on screen, so its share stays flat as the
// register grows. Prints figures only.
//
//   grid-bench [-n N]

#include "ui/main/QueryPage.h"
#include "ui/main/query/DBGrid.h"

#include "store/Connection.h"
#include "store/DataLink.h"
#include "store/RecordSet.h"
#include "store/RegisterFile.h"
#include "store/sqlite/SqliteConnection.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <sqlite3.h>

namespace {

const char *const kAll = "select * from Contact";
const char *const kPattern = "select * from Contact where 姓名 like '%%x%%'";

void buildRegister(const QString &path, int members)
{
    store::createRegister(path);
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO Contact (姓名, 性别, 生日, 住址, 移动电话, 电子邮件, QQ) "
                       "VALUES (?, '男', '1990-01-01', '北京市海淀区中关村大街1号', ?, ?, ?)",
                       -1, &insert, nullptr);
    for (int i = 0; i < members; ++i) {
        // One member in ten has an x in the name, for the pattern query.
        const QByteArray name = (i % 10 == 0 ? QStringLiteral("x会员%1") : QStringLiteral("会员%1")).arg(i).toUtf8();
        const QByteArray mobile = QByteArray::number(13800000000LL + i);
        const QByteArray mail = "member" + QByteArray::number(i) + "@example.com";
        const QByteArray qq = QByteArray::number(100000 + i);
        sqlite3_bind_text(insert, 1, name.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, mobile.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, mail.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 4, qq.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

double rawMs(const QString &path, const char *sql)
{
    QElapsedTimer timer;
    timer.start();
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    long long bytes = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        for (int c = 0; c < sqlite3_column_count(stmt); ++c)
            bytes += sqlite3_column_bytes(stmt, c);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return double(timer.nsecsElapsed()) / 1e6 + (bytes < 0 ? 1 : 0);
}

long peakKb()
{
    FILE *f = std::fopen("/proc/self/status", "r");
    if (!f)
        return -1;
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "VmHWM:", 6) == 0)
            kb = std::atol(line + 6);
    std::fclose(f);
    return kb;
}

// Runs `step` and paints the grid; returns the milliseconds of both.
template <typename F>
double timed(DBGrid &grid, F step)
{
    QElapsedTimer timer;
    timer.start();
    step();
    grid.viewport()->repaint();
    QCoreApplication::processEvents();
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int members = 100000;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "-n") == 0)
            members = std::atoi(argv[i + 1]);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Contact.db"));
    std::printf("building a register of %d members...\n", members);
    buildRegister(path, members);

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

    const double open = timed(grid, [&] { replaceStatement(set, QString::fromUtf8(kAll)); });
    const int all = set.recordCount();
    const double pattern = timed(grid, [&] { replaceStatement(set, QString::fromUtf8(kPattern)); });
    const int found = set.recordCount();
    timed(grid, [&] { replaceStatement(set, QString::fromUtf8(kAll)); });
    const double toEnd = timed(grid, [&] {
        QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
        QCoreApplication::sendEvent(&grid, &end);
    });

    std::printf("%-34s %12s %12s\n", "step (rows)", "grid ms", "sqlite3 ms");
    std::printf("%-34s %12.1f %12.1f\n", QStringLiteral("open all (%1)").arg(all).toUtf8().constData(), open,
                rawMs(path, kAll));
    std::printf("%-34s %12.1f %12.1f\n", QStringLiteral("pattern query (%1)").arg(found).toUtf8().constData(), pattern,
                rawMs(path, kPattern));
    std::printf("%-34s %12.1f %12s\n", "Ctrl+End to the last row", toEnd, "-");
    std::printf("peak memory of the whole run: %.1f MiB\n", peakKb() / 1024.0);
    return 0;
}
