// create-register making a register file, run as a user runs it: it says
// "Created" only when a register file is there to use, exit code 0; a path
// that names no file is refused with exit code 2, a failure ends with exit
// code 1; and it never removes or changes anything it did not make.
#include "ProcessRun.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <regex>
#include <sqlite3.h>

namespace {

// Everything in `root`, sorted: folders end in "/", links show their target
// ("a->b"), files their size ("a:5").
std::string listing(const QString &root)
{
    QStringList entries;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        const QString name = QDir(root).relativeFilePath(info.filePath());
        if (info.isSymLink())
            entries << name + QStringLiteral("->") + info.symLinkTarget().section(QLatin1Char('/'), -1);
        else if (info.isDir())
            entries << name + QLatin1Char('/');
        else
            entries << name + QLatin1Char(':') + QString::number(info.size());
    }
    entries.sort();
    return entries.join(QLatin1Char(',')).toStdString();
}

// The tables of the register file at `path` and its journal mode, as
// "Contact wal"; the error text when it cannot be read.
std::string registerAt(const QString &path)
{
    sqlite3 *db = nullptr;
    std::string out;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        for (const char *sql : {"SELECT group_concat(name) FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%'",
                                "PRAGMA journal_mode"}) {
            sqlite3_stmt *stmt = nullptr;
            if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) {
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0));
                out += (out.empty() ? "" : " ") + std::string(text ? text : "");
            } else {
                out = sqlite3_errmsg(db);
            }
            sqlite3_finalize(stmt);
        }
    } else {
        out = sqlite3_errmsg(db);
    }
    sqlite3_close(db);
    return out;
}

void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

struct Case {
    const char *name;
    std::function<void(const QDir &)> before; // what the user has in the folder
    QStringList arguments;
    int exitCode;
    std::string err;     // regular expression searched in stderr
    std::string after;   // listing() of the folder afterwards
    const char *created; // the register made (exit code 0), else nullptr
};

void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

const std::string kLongName(300, 'n');

const Case kCases[] = {
    // A register where it is asked for, with the folders that lead to it.
    {"DefaultPathAndItsFolder", nullptr, {}, 0, "^$", "data/,data/Contact.db:\\d+", "data/Contact.db"},
    {"NestedNewFolders", nullptr, {"a/b/c/Club.db"}, 0, "^$", "a/,a/b/,a/b/c/,a/b/c/Club.db:\\d+", "a/b/c/Club.db"},
    {"ExistingFolder", [](const QDir &d) { d.mkdir(QStringLiteral("data")); }, {"data/Contact.db"}, 0, "^$",
     "data/,data/Contact.db:\\d+", "data/Contact.db"},
    {"SpecialNameWrittenAsAFile", nullptr, {"./:memory:"}, 0, "^$", ":memory::\\d+", ":memory:"},
    {"NameStartingWithAColon", nullptr, {":club.db"}, 0, "^$", ":club.db:\\d+", ":club.db"},

    // Names SQLite gives a meaning of its own make no file: refused as a usage error.
    {"EmptyPath", nullptr, {""}, 2, "^create-register: the path is empty", "", nullptr},
    {"InMemory", nullptr, {":memory:"}, 2, "^create-register: ':memory:' is no file path[^\n]*write \\./:memory:", "",
     nullptr},
    {"MemoryUri", nullptr, {"file:reg.db?mode=memory"}, 2, "^create-register: 'file:reg\\.db\\?mode=memory' is no file path",
     "", nullptr},
    {"FileUri", nullptr, {"file:data/Contact.db"}, 2, "^create-register: 'file:data/Contact\\.db' is no file path", "",
     nullptr},

    // Whatever is in the way stays as it was.
    {"ExistingFile", [](const QDir &d) { write(d.filePath(QStringLiteral("Contact.db")), "not a register"); },
     {"Contact.db"}, 1, "^The file already exists: Contact\\.db\n$", "Contact.db:14", nullptr},
    {"ExistingFolderAtThePath", [](const QDir &d) { d.mkdir(QStringLiteral("Contact.db")); }, {"Contact.db"}, 1,
     "^The file already exists", "Contact.db/", nullptr},
    {"LinkToAMissingFile",
     [](const QDir &d) { QFile::link(d.filePath(QStringLiteral("stick/Contact.db")), d.filePath(QStringLiteral("Contact.db"))); },
     {"Contact.db"}, 1, "^The path is a link to nothing; it is left as it is: Contact\\.db\n$", "Contact.db->Contact.db",
     nullptr},
    {"LinkToAMissingFileInAMissingFolder",
     [](const QDir &d) {
         d.mkdir(QStringLiteral("data"));
         QFile::link(d.filePath(QStringLiteral("gone/x.db")), d.filePath(QStringLiteral("data/Contact.db")));
     },
     {}, 1, "^The path is a link to nothing", "data/,data/Contact.db->x.db", nullptr},
    {"FileWhereAFolderShouldBe", [](const QDir &d) { write(d.filePath(QStringLiteral("data")), "x"); }, {}, 1,
     "^Cannot create data/Contact\\.db: ", "data:1", nullptr},
    // SQLite fails after the file was made: it and the new folder go again.
    {"JournalCannotBeMade", [](const QDir &d) { d.mkpath(QStringLiteral("data/Contact.db-wal")); }, {}, 1, ".",
     "data/,data/Contact.db-wal/", nullptr},
    {"NameTooLongInANewFolder", nullptr, {QStringLiteral("new/%1.db").arg(QString::fromStdString(kLongName))}, 1,
     "^Cannot create new/n+\\.db: ", "", nullptr},
};

class CreateRegisterFile : public ::testing::TestWithParam<Case> {};

TEST_P(CreateRegisterFile, MakesOnlyWhatItReportsAndRemovesOnlyWhatItMade)
{
    const Case &c = GetParam();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    if (c.before)
        c.before(QDir(folder.path()));

    const ProcessRun run = runProcess(QStringLiteral(CREATE_REGISTER), c.arguments, folder.path(),
                                      QProcessEnvironment::systemEnvironment());

    ASSERT_TRUE(run.finished) << run.err;
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_TRUE(std::regex_search(run.err, std::regex(c.err))) << run.err;
    EXPECT_TRUE(std::regex_match(listing(folder.path()), std::regex(c.after))) << listing(folder.path());
    if (c.created) {
        EXPECT_EQ(run.out, "Created an empty member register: " +
                               (c.arguments.isEmpty() ? std::string("data/Contact.db") : c.arguments.first().toStdString()) +
                               "\n");
        // (QDir::filePath would take ":memory:" for a resource path.)
        EXPECT_EQ(registerAt(folder.path() + QLatin1Char('/') + QString::fromUtf8(c.created)), "Contact wal");
    } else {
        EXPECT_EQ(run.out, "") << "nothing was created";
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, CreateRegisterFile, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
