// create-register on a PostgreSQL server, run as an administrator would run
// it: an empty table, a copy of a register file, and what it refuses. Runs
// against the test run's private server.
#include "ProcessRun.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <regex>
#include <sqlite3.h>

namespace {

// A new schema on the test server; the connection string selects it.
class ServerSchema {
public:
    ServerSchema()
    {
        // The server info is the first line of the file named by STORE_TEST_SERVER_INFO, trimmed.
        QFile file(QString::fromLocal8Bit(qgetenv("STORE_TEST_SERVER_INFO")));
        if (file.open(QIODevice::ReadOnly))
            base_ = QString::fromUtf8(file.readLine()).trimmed();
        // An empty line, or one that starts with "missing:", leaves info_ empty. available() is
        // then false, so the fixture skips, and why() reports that line or "no test server info".
        if (base_.isEmpty() || base_.startsWith(QLatin1String("missing:")))
            return;
        // Id128 gives hex digits only, with no braces or dashes, so the name works as an unquoted
        // identifier.
        const QString name = QStringLiteral("t_") + QUuid::createUuid().toString(QUuid::Id128);
        conn_ = PQconnectdb(base_.toUtf8().constData());
        query(QStringLiteral("CREATE SCHEMA ") + name);
        // The programs under test get this string; its options set search_path, so their tables
        // land in the new schema.
        info_ = base_ + QStringLiteral(" options='-c search_path=%1'").arg(name);
        // The test's own connection is switched to the same schema, so query() sees the programs'
        // tables.
        query(QStringLiteral("SET search_path TO ") + name);
    }
    ~ServerSchema() { PQfinish(conn_); }

    bool available() const { return !info_.isEmpty(); }
    QString why() const { return base_.isEmpty() ? QStringLiteral("no test server info") : base_; }
    const QString &conninfo() const { return info_; }

    // The first column of every row, joined by ",".
    std::string query(const QString &sql)
    {
        // No rows gives an empty string. A NULL value adds nothing between the commas, because
        // PQgetvalue returns an empty string for it.
        PGresult *r = PQexec(conn_, sql.toUtf8().constData());
        std::string out;
        for (int i = 0; i < PQntuples(r); ++i) {
            if (i > 0)
                out += ',';
            out += PQgetvalue(r, i, 0);
        }
        PQclear(r);
        return out;
    }

private:
    QString base_, info_;
    PGconn *conn_ = nullptr;
};

ProcessRun createRegister(const QStringList &arguments, const QString &folder)
{
    // The working folder is the temporary folder, and the environment is passed on unchanged.
    return runProcess(QStringLiteral(CREATE_REGISTER), arguments, folder, QProcessEnvironment::systemEnvironment());
}

class ServerCreateRegister : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!schema.available())
            GTEST_SKIP() << "PostgreSQL tests skipped: " << schema.why().toStdString();
        ASSERT_TRUE(folder.isValid());
    }
    ServerSchema schema;
    QTemporaryDir folder;
};

TEST_F(ServerCreateRegister, MakesTheTableOnceAndRefusesTheSecondTime)
{
    ProcessRun run = createRegister({QStringLiteral("--server"), schema.conninfo()}, folder.path());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "Created an empty member register on the server.\n");
    // 'contact'::regclass is resolved through the schema's search path. attnum > 0 leaves out
    // system columns, and the order by attnum gives the declared column order.
    EXPECT_EQ(schema.query(QStringLiteral("SELECT string_agg(attname || ':' || format_type(atttypid, atttypmod), ' ' "
                                          "ORDER BY attnum) FROM pg_attribute WHERE attrelid = 'contact'::regclass "
                                          "AND attnum > 0")),
              "id:integer 姓名:character varying(50) 性别:character varying(4) 生日:character varying(20) "
              "住址:character varying(100) 家庭电话:character varying(30) 工作单位:character varying(100) "
              "移动电话:character varying(30) 电子邮件:character varying(100) qq:character varying(20) "
              "昵称:character varying(50) 邮政编码:character varying(10) 照片:bytea");

    run = createRegister({QStringLiteral("--server"), schema.conninfo()}, folder.path());
    // The second run uses the same schema, where the table now exists.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "The table Contact already exists on the server\n");
}

TEST_F(ServerCreateRegister, CopiesARegisterFileAndSaysHowMany)
{
    const QString file = folder.filePath(QStringLiteral("Contact.db"));
    // An empty register file is made first and then filled directly through SQLite.
    ASSERT_EQ(createRegister({file}, folder.path()).exitCode, 0);
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(file).constData(), &db);
    // The recursive query inserts 12345 rows with ID = 2·i, so the highest ID is 24690. Each photo
    // has i % 50 random bytes (0 to 49), so the expected byte total is measured here rather than
    // known in advance.
    sqlite3_exec(db, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 12345) "
                     "INSERT INTO Contact (ID, 姓名, 照片) SELECT i * 2, '会员' || i, randomblob(i % 50) FROM n",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt *total = nullptr;
    sqlite3_prepare_v2(db, "SELECT sum(length(照片)) FROM Contact", -1, &total, nullptr);
    sqlite3_step(total);
    // The measured sum is kept as text so it can be compared with the server's answer.
    const std::string photoBytes = std::to_string(sqlite3_column_int64(total, 0));
    sqlite3_finalize(total);
    sqlite3_close(db);

    const ProcessRun run = createRegister({QStringLiteral("--server"), schema.conninfo(), QStringLiteral("--from"), file},
                                          folder.path());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // With 12345 members, one progress line appears at 10000 and one at the total, followed by the
    // summary line.
    EXPECT_TRUE(std::regex_search(run.out, std::regex("^Copied 10000 of 12345 members…\nCopied 12345 of 12345 members…\n"
                                                      "Copied 12345 members from .*Contact\\.db to the server\\.\n$")))
        << run.out;
    // Count, highest ID and photo byte total together check that every row, its ID and its photo
    // length arrived.
    EXPECT_EQ(schema.query(QStringLiteral("SELECT count(*) || '/' || max(ID) || '/' || sum(octet_length(照片)) FROM Contact")),
              "12345/24690/" + photoBytes);
}

struct RefusedCase {
    const char *name;
    QStringList arguments; // "<info>" stands for the schema's connection string
    int exitCode;
    const char *err;
};

void PrintTo(const RefusedCase &c, std::ostream *os) { *os << c.name; }

// Combining the fixture with the parameters gives the refused cases the same schema and the same
// skip.
class ServerCreateRegisterRefuses : public ServerCreateRegister, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(ServerCreateRegisterRefuses, WithAClearMessageAndNoTable)
{
    QStringList arguments = GetParam().arguments;
    // replaceInStrings replaces inside each string, so "<info> password=secret" becomes the
    // connection string followed by the password.
    arguments.replaceInStrings(QStringLiteral("<info>"), schema.conninfo());
    const ProcessRun run = createRegister(arguments, folder.path());
    EXPECT_EQ(run.exitCode, GetParam().exitCode);
    EXPECT_TRUE(std::regex_search(run.err, std::regex(GetParam().err))) << run.err;
    // to_regclass gives NULL when no such table exists, and PostgreSQL prints true as "t".
    EXPECT_EQ(schema.query(QStringLiteral("SELECT to_regclass('contact') IS NULL")), "t");
}

// Exit code 2 marks usage errors and 1 marks failures. nowhere.db is looked for in the empty
// temporary folder.
const RefusedCase kRefused[] = {
    {"FromWithoutServer", {"--from", "data/Contact.db"}, 2, "^create-register: --from copies to a server"},
    {"PathAndServer", {"--server", "<info>", "x.db"}, 2, "^create-register: a path and --server exclude each other"},
    {"MissingFile", {"--server", "<info>", "--from", "nowhere.db"}, 1, "^unable to open database file\n$"},
    {"PasswordGiven", {"--server", "<info> password=secret"}, 1, "^The connection string holds a password"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ServerCreateRegisterRefuses, ::testing::ValuesIn(kRefused),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
