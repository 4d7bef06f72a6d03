// Opening the register: what the data module reports when the file is
// missing, is no database, cannot be written, is locked or has no Contact
// table, and that a failed start never creates or changes a file.

#include "StoreTestSupport.h"
#include "store/Errors.h"
#include "store/MyDataModule.h"
#include "store/RegisterFile.h"
#include "store/sqlite/SqliteConnection.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using namespace storetest;

namespace {

struct StartContext {
    QString path;                  // what the data module is given
    std::unique_ptr<RawDb> holder; // another program keeping the file busy
};

struct StartFailureCase {
    const char *label;
    // Prepares the folder and returns the file to open; may skip the test.
    std::function<void(const QTemporaryDir &, StartContext &)> prepare;
    QString expected;
    int reports; // connection and record set each report, or only the record set
};

void PrintTo(const StartFailureCase &c, std::ostream *os) { *os << c.label; }

bool runningAsRoot()
{
#ifdef Q_OS_UNIX
    return ::geteuid() == 0;
#else
    return false;
#endif
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A register in the rollback journal, whose exclusive lock keeps every
// reader out (in WAL mode readers are never blocked).
QString makeRollbackRegister(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("Contact.db"));
    RawDb db(path, true);
    db.exec(QString::fromUtf8(store::kContactSchema));
    db.exec(QStringLiteral("INSERT INTO Contact (姓名) VALUES ('张三')"));
    return path;
}

const StartFailureCase kStartFailures[] = {
    {"MissingFile",
     [](const QTemporaryDir &dir, StartContext &ctx) { ctx.path = dir.filePath(QStringLiteral("Contact.db")); },
     QStringLiteral("unable to open database file"), 2},
    {"MissingFolder",
     [](const QTemporaryDir &dir, StartContext &ctx) { ctx.path = dir.filePath(QStringLiteral("data/Contact.db")); },
     QStringLiteral("unable to open database file"), 2},
    {"NotADatabase",
     [](const QTemporaryDir &dir, StartContext &ctx) {
         ctx.path = dir.filePath(QStringLiteral("Contact.db"));
         writeFile(ctx.path, QByteArray("This is a member list typed by hand, not a database.\n").repeated(40));
     },
     QStringLiteral("file is not a database"), 2},
    {"ReadOnlyFile",
     [](const QTemporaryDir &dir, StartContext &ctx) {
         if (runningAsRoot())
             GTEST_SKIP() << "root can write to a read-only file";
         ctx.path = makeRollbackRegister(dir);
         QFile::setPermissions(ctx.path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
     },
     QStringLiteral("attempt to write a readonly database"), 2},
    {"LockedByAnotherProgram",
     [](const QTemporaryDir &dir, StartContext &ctx) {
         ctx.path = makeRollbackRegister(dir);
         ctx.holder = std::make_unique<RawDb>(ctx.path);
         ctx.holder->exec(QStringLiteral("BEGIN EXCLUSIVE"));
     },
     QStringLiteral("database is locked"), 2},
    {"NoContactTable",
     [](const QTemporaryDir &dir, StartContext &ctx) {
         ctx.path = dir.filePath(QStringLiteral("Contact.db"));
         RawDb db(ctx.path, true);
         db.exec(QStringLiteral("CREATE TABLE Members (ID INTEGER PRIMARY KEY, 姓名 VARCHAR(50))"));
     },
     QStringLiteral("no such table: Contact"), 1},
};

class FileStartFailure : public ::testing::TestWithParam<StartFailureCase> {};

TEST_P(FileStartFailure, IsReportedAndLeavesTheRecordSetClosedAndTheFolderAsItWas)
{
    const StartFailureCase &c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    StartContext ctx;
    c.prepare(dir, ctx);
    if (IsSkipped() || HasFatalFailure())
        return;
    const FolderSnapshot before = FolderSnapshot::take(dir.path());

    QStringList reports;
    {
        store::MyDataModule module([&reports](const std::exception &e) { reports << QString::fromUtf8(e.what()); },
                                   ctx.path, 50);
        EXPECT_FALSE(module.ADOQuery1.isOpen());
        EXPECT_EQ(module.ADOQuery1.fieldCount(), 0);
        EXPECT_EQ(module.ADOConnection1.isOpen(), c.reports == 1);
        EXPECT_EQ(errorOf([&] { module.ADOQuery1.recordCount(); }),
                  QStringLiteral("ADOQuery1: Cannot perform this operation on a closed dataset"));
        EXPECT_EQ(FolderSnapshot::take(dir.path()), before) << "while the data module is alive";
    }
    EXPECT_EQ(reports, QStringList(QList<QString>(c.reports, c.expected)));
    EXPECT_EQ(FolderSnapshot::take(dir.path()), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, FileStartFailure, ::testing::ValuesIn(kStartFailures),
                         [](const ::testing::TestParamInfo<StartFailureCase> &info) {
                             return std::string(info.param.label);
                         });

// The errors are the provider's, with no record set name in front.
TEST(FileConnection, FailureIsAProviderErrorWithTheProvidersText)
{
    QTemporaryDir dir;
    store::Connection connection(QStringLiteral("ADOConnection1"),
                                 std::make_unique<store::sqlite::SqliteConnection>(dir.filePath(QStringLiteral("x.db"))));
    try {
        connection.open();
        FAIL() << "a missing file opened";
    } catch (const store::ProviderError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("unable to open database file"));
    }
    EXPECT_FALSE(connection.isOpen());
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("x.db"))));
}

TEST(DataModule, OpensTheStartStatementWithoutReports)
{
    QTemporaryDir dir;
    const QString path = makeRegister(dir, {QStringLiteral("张三"), QStringLiteral("李四")});
    QStringList reports;
    store::MyDataModule module([&reports](const std::exception &e) { reports << QString::fromUtf8(e.what()); },
                               providerFor(path));
    EXPECT_TRUE(reports.isEmpty()) << str(reports.join(QLatin1Char('|')));
    ASSERT_TRUE(module.ADOQuery1.isOpen());
    EXPECT_EQ(module.ADOQuery1.recordCount(), 2);
    EXPECT_EQ(module.ADOQuery1.sql(), QStringList{QStringLiteral("select * from Contact")});
    EXPECT_EQ(str(module.ADOQuery1.commandText()), "select * from Contact\r\n");
    EXPECT_EQ(str(module.ADOQuery1.fieldByName(QStringLiteral("姓名")).value().toString()), "张三");
}

// A start without the file leaves a closed record set; once the file is
// there, opening the record set connects again and succeeds.
TEST(FileDataModule, RecordSetOpenRetriesAFailedConnection)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Contact.db"));
    int reports = 0;
    store::MyDataModule module([&reports](const std::exception &) { ++reports; }, path);
    ASSERT_EQ(reports, 2);
    ASSERT_FALSE(module.ADOConnection1.isOpen());

    // Still missing: the open fails the same way and stays closed.
    EXPECT_EQ(errorOf([&] { module.ADOQuery1.open(); }), QStringLiteral("unable to open database file"));
    EXPECT_FALSE(module.ADOQuery1.isOpen());

    store::createRegister(path);
    RawDb(path).insertContact(QStringLiteral("王五"));
    ChangeRecorder recorder;
    recorder.attach(module.ADOQuery1);
    module.ADOQuery1.open();
    EXPECT_TRUE(module.ADOConnection1.isOpen());
    ASSERT_TRUE(module.ADOQuery1.isOpen());
    EXPECT_EQ(module.ADOQuery1.recordCount(), 1);
    EXPECT_EQ(recorder.take(), QStringList{QStringLiteral("-")});
}

// Closing the data module drops an unsaved edit without writing it.
TEST(DataModule, DestructionDropsAPendingEdit)
{
    QTemporaryDir dir;
    const QString path = makeRegister(dir, {QStringLiteral("张三")});
    {
        store::MyDataModule module([](const std::exception &e) { ADD_FAILURE() << e.what(); }, providerFor(path));
        module.ADOQuery1.edit();
        module.ADOQuery1.fieldByName(QStringLiteral("姓名")).setValue(QStringLiteral("改过"));
        module.ADOQuery1.append();
        module.ADOQuery1.fieldByName(QStringLiteral("姓名")).setValue(QStringLiteral("新人"));
    }
    EXPECT_EQ(str(storedNames(path)), "改过");
}

} // namespace
