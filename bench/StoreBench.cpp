// Figures of the member store against the SQLite C library alone.
//
// Builds two registers of N members in a temporary folder, one without photos
// and one with a photo of 20 KB per member, and for each runs the start
// statement and a pattern statement twice: through the store's record set and
// through sqlite3_prepare/step reading every column of every row. Each run
// happens in a child process of its own, so that its peak resident memory
// (VmHWM) belongs to that run alone. Prints figures only.
//
//   store-bench [-n N] [--repeat R]

#include "store/Connection.h"
#include "store/Errors.h"
#include "store/RecordSet.h"
#include "store/RegisterFile.h"
#include "store/sqlite/SqliteConnection.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <vector>

#ifdef Q_OS_LINUX
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

constexpr int kPhotoBytes = 20 * 1024;
const char *const kStartStatement = "select * from Contact";
const char *const kPatternStatement = "select * from Contact where 姓名 like '%%x%%'";

struct Figures {
    bool ok = false;
    double ms = 0;
    long long rows = 0;
    long peakKb = -1;  // VmHWM at the end of the run
    long startKb = -1; // VmRSS before the run: the peak minus this is the run's own growth
    char error[200] = {};
};

// A field of /proc/self/status in kB, or -1 where there is none.
long statusKb(const char *key)
{
    FILE *f = std::fopen("/proc/self/status", "r");
    if (!f)
        return -1;
    char line[256];
    long value = -1;
    const size_t keyLength = std::strlen(key);
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, key, keyLength) == 0 && line[keyLength] == ':') {
            value = std::strtol(line + keyLength + 1, nullptr, 10);
            break;
        }
    }
    std::fclose(f);
    return value;
}

double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// ---- building the registers -------------------------------------------------------

void check(sqlite3 *db, int rc, const char *what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
        std::exit(2);
    }
}

void buildRegister(const QString &path, long long members, bool withPhotos)
{
    store::createRegister(path);
    sqlite3 *db = nullptr;
    check(db, sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr), "open");
    check(db, sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), "begin");
    sqlite3_stmt *insert = nullptr;
    check(db,
          sqlite3_prepare_v2(db,
                             "INSERT INTO Contact (姓名, 性别, 生日, 住址, 家庭电话, 工作单位, 移动电话, 电子邮件, QQ, "
                             "昵称, 邮政编码, 照片) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)",
                             -1, &insert, nullptr),
          "prepare insert");
    static const char *const surnames[] = {"张", "王", "李", "赵", "刘", "陈", "杨", "黄", "周", "吴"};
    static const char *const given[] = {"伟", "芳", "娜", "敏", "静", "丽", "强", "磊", "军", "洋", "勇", "艳"};
    QByteArray photo(kPhotoBytes, Qt::Uninitialized);
    for (int i = 0; i < kPhotoBytes; ++i)
        photo[i] = char((i * 131 + 17) & 0xFF);
    for (long long i = 0; i < members; ++i) {
        // One name in ten carries an "x", so the pattern statement finds a tenth.
        std::string name = std::string(surnames[i % 10]) + given[(i / 10) % 12] + given[(i / 120) % 12];
        if (i % 10 == 3)
            name += "x";
        name += std::to_string(i);
        const std::string texts[] = {
            name,
            i % 2 ? "男" : "女",
            std::to_string(1950 + i % 60) + "-0" + std::to_string(1 + i % 9) + "-1" + std::to_string(i % 10),
            "北京市朝阳区建国路" + std::to_string(i % 500) + "号院" + std::to_string(i % 30) + "号楼",
            "010-" + std::to_string(60000000 + i),
            "某某科技有限公司第" + std::to_string(i % 200) + "分部",
            "139" + std::to_string(10000000 + i),
            "member" + std::to_string(i) + "@example.com",
            std::to_string(100000 + i * 7),
            "小" + std::string(given[i % 12]),
            std::to_string(100000 + i % 900),
        };
        for (int c = 0; c < 11; ++c)
            sqlite3_bind_text(insert, c + 1, texts[c].c_str(), int(texts[c].size()), SQLITE_TRANSIENT);
        if (withPhotos) {
            std::memcpy(photo.data(), &i, sizeof i); // every photo differs
            sqlite3_bind_blob(insert, 12, photo.constData(), kPhotoBytes, SQLITE_STATIC);
        } else {
            sqlite3_bind_null(insert, 12);
        }
        check(db, sqlite3_step(insert), "insert");
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    check(db, sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), "commit");
    sqlite3_close_v2(db);
}

// ---- the two ways of reading -------------------------------------------------------

// Through the store: the record set opens the statement (connecting first).
Figures throughRecordSet(const QString &path, const char *statement)
{
    Figures f;
    const auto start = std::chrono::steady_clock::now();
    store::Connection connection(QStringLiteral("ADOConnection1"),
                                 std::make_unique<store::sqlite::SqliteConnection>(path));
    store::RecordSet rs(QStringLiteral("ADOQuery1"), connection);
    rs.addSql(QString::fromUtf8(statement));
    rs.open();
    f.rows = rs.recordCount();
    f.ms = millisecondsSince(start);
    f.ok = true;
    return f;
}

// The SQLite C library alone: prepare and step over every row, reading every column.
Figures throughSqlite(const QString &path, const char *statement)
{
    Figures f;
    const auto start = std::chrono::steady_clock::now();
    sqlite3 *db = nullptr;
    check(db, sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr), "open");
    sqlite3_stmt *stmt = nullptr;
    check(db, sqlite3_prepare_v2(db, statement, -1, &stmt, nullptr), "prepare");
    const int columns = sqlite3_column_count(stmt);
    unsigned long long checksum = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_INTEGER:
                checksum += static_cast<unsigned long long>(sqlite3_column_int64(stmt, c));
                break;
            case SQLITE_FLOAT:
                checksum += static_cast<unsigned long long>(sqlite3_column_double(stmt, c));
                break;
            case SQLITE_TEXT: {
                const unsigned char *text = sqlite3_column_text(stmt, c);
                checksum += sqlite3_column_bytes(stmt, c) + (text ? text[0] : 0);
                break;
            }
            case SQLITE_BLOB: {
                const auto *bytes = static_cast<const unsigned char *>(sqlite3_column_blob(stmt, c));
                const int n = sqlite3_column_bytes(stmt, c);
                checksum += n + (n ? bytes[n - 1] : 0);
                break;
            }
            default:
                break;
            }
        }
        ++f.rows;
    }
    sqlite3_finalize(stmt);
    sqlite3_close_v2(db);
    f.ms = millisecondsSince(start);
    f.ok = checksum != 1; // keeps the reads from being optimised away
    return f;
}

// Runs one measurement in a child process of its own, so that its peak
// memory is its own; where there is no fork, in this process.
Figures measure(const std::function<Figures()> &run)
{
    auto guarded = [&run] {
        const long before = statusKb("VmRSS");
        Figures f;
        try {
            f = run();
        } catch (const std::exception &e) {
            std::snprintf(f.error, sizeof f.error, "%s", e.what());
            f.ok = false;
        }
        f.startKb = before;
        f.peakKb = statusKb("VmHWM");
        return f;
    };
#ifdef Q_OS_LINUX
    int channel[2];
    if (pipe(channel) != 0)
        return guarded();
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        const Figures f = guarded();
        const ssize_t written = write(channel[1], &f, sizeof f);
        _exit(written == ssize_t(sizeof f) ? 0 : 1);
    }
    close(channel[1]);
    Figures f;
    const ssize_t got = read(channel[0], &f, sizeof f);
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (got != ssize_t(sizeof f)) {
        f = Figures();
        std::snprintf(f.error, sizeof f.error, "the measuring process ended without figures");
    }
    return f;
#else
    return guarded();
#endif
}

// Median time of several runs; memory and rows of the run with that time.
Figures repeated(int times, const std::function<Figures()> &run)
{
    std::vector<Figures> runs;
    for (int i = 0; i < times; ++i) {
        runs.push_back(measure(run));
        if (!runs.back().ok)
            return runs.back();
    }
    std::sort(runs.begin(), runs.end(), [](const Figures &a, const Figures &b) { return a.ms < b.ms; });
    return runs[runs.size() / 2];
}

std::string mib(long kb)
{
    if (kb < 0)
        return "n/a";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", kb / 1024.0);
    return text;
}

void printRow(const char *registerName, const char *statementName, const Figures &store, const Figures &raw)
{
    for (const Figures *f : {&store, &raw})
        if (!f->ok)
            std::printf("  ! %s, %s: %s\n", registerName, statementName, f->error);
    std::printf("%-12s %-8s %10lld %9lld | %11.1f %9.1f | %11s %9s | %11s %9s\n", registerName, statementName, store.rows,
                raw.rows, store.ms, raw.ms, mib(store.peakKb).c_str(), mib(raw.peakKb).c_str(),
                mib(store.peakKb < 0 || store.startKb < 0 ? -1 : store.peakKb - store.startKb).c_str(),
                mib(raw.peakKb < 0 || raw.startKb < 0 ? -1 : raw.peakKb - raw.startKb).c_str());
}

void usage()
{
    std::fprintf(stderr, "usage: store-bench [-n MEMBERS] [--repeat TIMES]\n"
                         "  -n, --members  members in each register (default 100000)\n"
                         "  --repeat       runs of each measurement; the median is shown (default 3)\n");
}

} // namespace

int main(int argc, char **argv)
{
    long long members = 100000;
    int repeat = 3;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "-n" || arg == "--members") && i + 1 < argc) {
            members = std::atoll(argv[++i]);
        } else if (arg == "--repeat" && i + 1 < argc) {
            repeat = std::max(1, std::atoi(argv[++i]));
        } else {
            usage();
            return arg == "-h" || arg == "--help" ? 0 : 2;
        }
    }
    if (members < 1) {
        usage();
        return 2;
    }

    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "cannot make a temporary folder\n");
        return 2;
    }
    struct Register {
        const char *name;
        QString path;
        bool photos;
    } registers[] = {
        {"no photos", dir.filePath(QStringLiteral("plain.db")), false},
        {"20 KB photo", dir.filePath(QStringLiteral("photos.db")), true},
    };

    std::printf("store-bench: %lld members per register, photo %d bytes, median of %d run(s), each run in its own "
                "process\n",
                members, kPhotoBytes, repeat);
    for (Register &r : registers) {
        const auto start = std::chrono::steady_clock::now();
        buildRegister(r.path, members, r.photos);
        std::printf("built %-11s in %8.0f ms, file %s MiB\n", r.name, millisecondsSince(start),
                    mib(long(QFile(r.path).size() / 1024)).c_str());
    }
    std::printf("\nstatements: all = \"%s\", pattern = \"%s\"\n", kStartStatement, kPatternStatement);
    std::printf("time: connecting, running the statement and reading the result (record set: opening it)\n");
    std::printf("peak: VmHWM of the measuring process; growth: peak minus its resident size before the run\n\n");
    std::printf("%-12s %-8s %-20s | %-21s | %-21s | %-21s\n", "register", "stmt", "rows", "time ms", "peak MiB",
                "growth MiB");
    std::printf("%-12s %-8s %10s %9s | %11s %9s | %11s %9s | %11s %9s\n", "", "", "record set", "sqlite3", "record set",
                "sqlite3", "record set", "sqlite3", "record set", "sqlite3");
    for (const Register &r : registers) {
        for (const auto &[label, sql] : {std::pair{"all", kStartStatement}, std::pair{"pattern", kPatternStatement}}) {
            const QString path = r.path;
            const char *statement = sql;
            const Figures store = repeated(repeat, [&] { return throughRecordSet(path, statement); });
            const Figures raw = repeated(repeat, [&] { return throughSqlite(path, statement); });
            printRow(r.name, label, store, raw);
        }
    }
    return 0;
}
