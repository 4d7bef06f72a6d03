// The desktop launcher member-register-desktop. It runs from a scratch bin
// folder that holds a copy of it, the real create-register and, in place of
// member-register, a stand-in that notes where and with what it was started,
// so that no window opens. The installed launcher is run for real.
#include "ProcessRun.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>
#include <sqlite3.h>

namespace {

// Shorthand for gtest messages, which take std::string.
std::string str(const QString &s) { return s.toStdString(); }

void writeFile(const QString &path, const QByteArray &bytes, bool executable = false)
{
    QFile file(path);
    // ASSERT in a void helper only returns from writeFile; the caller goes on, so a failed write
    // shows as a later failed expectation.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << str(path);
    file.write(bytes);
    file.close();
    // Execute bits for owner, group and others, so the copied launcher and the shell script can
    // run.
    if (executable)
        file.setPermissions(file.permissions() | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
}

// Members in the register at `path`, or -1 when it is no register.
int memberCount(const QString &path)
{
    sqlite3 *db = nullptr;
    int count = -1;
    // Opened read-only so counting never creates or changes the file; a missing file, a file that
    // is no SQLite database or one without a Contact table each leave -1.
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, "select count(*) from Contact", -1, &statement, nullptr) == SQLITE_OK
            && sqlite3_step(statement) == SQLITE_ROW)
            count = sqlite3_column_int(statement, 0);
        // Finalize and close both accept null, so they run on every path, including a failed open
        // whose handle still needs closing.
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return count;
}

// What a user would notice of a file: its bytes, its time and its kind.
struct Snapshot {
    // SHA-256 of the contents; stays empty when the file cannot be opened, as for a link to a
    // missing target.
    QByteArray hash;
    QDateTime modified;
    bool link = false;
    // All three fields must match for two snapshots to be equal.
    bool operator==(const Snapshot &) const = default;
};

Snapshot snapshot(const QString &path)
{
    QFile file(path);
    const QFileInfo info(path);
    Snapshot shot{{}, info.lastModified(), info.isSymLink()};
    if (file.open(QIODevice::ReadOnly))
        shot.hash = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
    return shot;
}

class Launcher : public ::testing::Test {
protected:
    // Builds bin and home under a fresh temporary root, copies the launcher named by LAUNCHER as
    // executable, links the real create-register, and writes member-register as a shell script
    // that appends its working folder and each argument, one per line, to the file named by
    // STARTED_RECORD.
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        QDir root(m_root.path());
        ASSERT_TRUE(root.mkpath(QStringLiteral("bin")) && root.mkpath(QStringLiteral("home")));
        QFile launcher(QStringLiteral(LAUNCHER));
        ASSERT_TRUE(launcher.open(QIODevice::ReadOnly));
        writeFile(bin() + QStringLiteral("/member-register-desktop"), launcher.readAll(), true);
        // Linked, not copied, so create-register runs the build's own program.
        ASSERT_TRUE(QFile::link(QStringLiteral(CREATE_REGISTER), bin() + QStringLiteral("/create-register")));
        writeFile(bin() + QStringLiteral("/member-register"),
                  "#!/bin/sh\n{ pwd; printf '%s\\n' \"$@\"; } >> \"$STARTED_RECORD\"\n", true);
    }

    QString path(const QString &relative) const { return m_root.filePath(relative); }
    QString bin() const { return path(QStringLiteral("bin")); }
    QString home() const { return path(QStringLiteral("home")); }

    // Starts the launcher with HOME in the scratch folder and XDG_DATA_HOME
    // set to `dataHome`, or unset.
    ProcessRun launch(const std::optional<QString> &dataHome, const QStringList &arguments = {})
    {
        // Starts from the whole system environment and overrides only HOME, STARTED_RECORD and
        // XDG_DATA_HOME; PATH and the rest stay as the test runner has them.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home());
        env.insert(QStringLiteral("STARTED_RECORD"), path(QStringLiteral("started")));
        // An empty optional removes the variable, while an empty QString sets it to the empty
        // value, which the Empty case needs.
        if (dataHome)
            env.insert(QStringLiteral("XDG_DATA_HOME"), *dataHome);
        else
            env.remove(QStringLiteral("XDG_DATA_HOME"));
        // The scratch root is the working folder, so a program started without changing folder
        // would record the root instead of the register folder.
        return runProcess(bin() + QStringLiteral("/member-register-desktop"), arguments, m_root.path(), env);
    }

    // Each start of the stand-in: its working folder, then its arguments.
    QStringList started() const
    {
        QFile record(path(QStringLiteral("started")));
        if (!record.open(QIODevice::ReadOnly))
            return {};
        // Empty lines are dropped, so an empty argument passed to the script would not appear in
        // the list.
        return QString::fromLocal8Bit(record.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    // Removed with all its contents when the fixture ends.
    QTemporaryDir m_root;
};

// With XDG_DATA_HOME at share, the first start must create an empty register under
// share/member-register/data and run the program there, passing the launcher's own argument on.
TEST_F(Launcher, FirstStartCreatesAnEmptyRegisterAndStartsTheProgramInItsFolder)
{
    const QString folder = path(QStringLiteral("share/member-register"));

    const ProcessRun run = launch(path(QStringLiteral("share")), {QStringLiteral("--some-option")});

    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(memberCount(folder + QStringLiteral("/data/Contact.db")), 0);
    EXPECT_EQ(started(), (QStringList{folder, QStringLiteral("--some-option")}));
}

// Where the register folder is, for each value of XDG_DATA_HOME.
struct FolderCase {
    const char *name;
    std::optional<QString> dataHome; // relative to the scratch folder where not absolute
    QString folder;                  // relative to the scratch folder
};
// Names the parameter in gtest output by its case name.
void PrintTo(const FolderCase &c, std::ostream *os) { *os << c.name; }

class LauncherFolder : public Launcher, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(LauncherFolder, FollowsXdgDataHome)
{
    const FolderCase &c = GetParam();
    std::optional<QString> dataHome = c.dataHome;
    // A leading slash marks a path inside the scratch root: /data home becomes <root>/data home,
    // an absolute path with a space in it.
    if (dataHome && dataHome->startsWith(u'/'))
        dataHome = path(dataHome->mid(1));

    const ProcessRun run = launch(dataHome);

    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(memberCount(path(c.folder) + QStringLiteral("/data/Contact.db")), 0);
    // The program is started once, in the register folder, with no arguments.
    EXPECT_EQ(started(), QStringList{path(c.folder)});
}

INSTANTIATE_TEST_SUITE_P(
    DataHome, LauncherFolder,
    ::testing::Values(FolderCase{"Unset", std::nullopt, QStringLiteral("home/.local/share/member-register")},
                      FolderCase{"Empty", QString(), QStringLiteral("home/.local/share/member-register")},
                      // Relative paths are invalid there; the default holds.
                      FolderCase{"Relative", QStringLiteral("elsewhere"), QStringLiteral("home/.local/share/member-register")},
                      FolderCase{"Absolute", QStringLiteral("/data home"), QStringLiteral("data home/member-register")}),
    [](const auto &info) { return std::string(info.param.name); });

// What may already be in the register folder; the launcher leaves each alone.
enum class Existing { RegisterWithAMember, NotARegister, LinkToAnUnpluggedStick, ServerNamedBesideIt };

// Gives each case a readable test name; the final return is reached only for values outside the
// enum.
std::string name(Existing existing)
{
    switch (existing) {
    case Existing::RegisterWithAMember: return "RegisterWithAMember";
    case Existing::NotARegister: return "NotARegister";
    case Existing::LinkToAnUnpluggedStick: return "LinkToAnUnpluggedStick";
    case Existing::ServerNamedBesideIt: return "ServerNamedBesideIt";
    }
    return {};
}
void PrintTo(Existing existing, std::ostream *os) { *os << name(existing); }

class LauncherExisting : public Launcher, public ::testing::WithParamInterface<Existing> {
protected:
    QString folder() const { return path(QStringLiteral("share/member-register")); }
    QString registerPath() const { return folder() + QStringLiteral("/data/Contact.db"); }

    // Sets up one existing state, then deletes the started record so only the launch under test is
    // counted.
    void putInPlace(Existing existing)
    {
        QDir().mkpath(folder() + QStringLiteral("/data"));
        switch (existing) {
        case Existing::RegisterWithAMember: {
            // The launcher makes the register, then one row is inserted directly, giving a real
            // register with one member.
            ASSERT_EQ(launch(path(QStringLiteral("share"))).exitCode, 0);
            sqlite3 *db = nullptr;
            ASSERT_EQ(sqlite3_open(registerPath().toUtf8().constData(), &db), SQLITE_OK);
            EXPECT_EQ(sqlite3_exec(db, "insert into Contact(姓名) values ('张三')", nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
            break;
        }
        case Existing::NotARegister:
            writeFile(registerPath(), "kept by the user, whatever it is");
            break;
        case Existing::LinkToAnUnpluggedStick:
            // The link points into a stick folder that never exists; the test later checks that
            // the launcher did not create it.
            ASSERT_TRUE(QFile::link(path(QStringLiteral("stick/Contact.db")), registerPath()));
            break;
        case Existing::ServerNamedBesideIt: // and no register file, which would go unused
            writeFile(folder() + QStringLiteral("/data/Contact.server"), "host=clubserver dbname=club\n");
            break;
        }
        QFile::remove(path(QStringLiteral("started")));
    }
};

TEST_P(LauncherExisting, LeavesItByteForByteAndStartsTheProgram)
{
    putInPlace(GetParam());
    const Snapshot before = snapshot(registerPath());
    // System entries are listed too, so a dangling link still appears; any file added to or
    // removed from data fails the comparison.
    const QStringList entriesBefore = QDir(folder() + QStringLiteral("/data")).entryList(QDir::AllEntries | QDir::System);

    const ProcessRun run = launch(path(QStringLiteral("share")));

    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Bytes, time and link state must all be unchanged; for the dangling link the hash is empty on
    // both sides.
    EXPECT_EQ(snapshot(registerPath()), before);
    EXPECT_EQ(QDir(folder() + QStringLiteral("/data")).entryList(QDir::AllEntries | QDir::System), entriesBefore);
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("stick"))));
    EXPECT_EQ(started(), QStringList{folder()});
}

INSTANTIATE_TEST_SUITE_P(Registers, LauncherExisting,
                         ::testing::Values(Existing::RegisterWithAMember, Existing::NotARegister,
                                           Existing::LinkToAnUnpluggedStick, Existing::ServerNamedBesideIt),
                         [](const auto &info) { return name(info.param); });

// A plain file named share blocks making the folder; the launcher must fail with an error naming
// the full folder path and never run the program.
TEST_F(Launcher, FolderThatCannotBeMadeIsReportedAndNothingStarts)
{
    writeFile(path(QStringLiteral("share")), "a file where the folder would be");

    const ProcessRun run = launch(path(QStringLiteral("share")));

    ASSERT_TRUE(run.finished);
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.err.find("cannot make the register folder " + str(path(QStringLiteral("share/member-register")))),
              std::string::npos) << run.err;
    EXPECT_TRUE(started().isEmpty());
}

// The launcher as the package installs it, beside the real programs.
TEST(InstalledLauncher, CreatesTheRegisterAndStartsTheInstalledProgram)
{
    // Runs the staged install from STAGED_BINDIR, not the scratch bin, so the real member-register
    // runs.
    QTemporaryDir dataHome;
    ASSERT_TRUE(dataHome.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome.path());

    // --version makes the program print and end at once, after the launcher's work.
    const ProcessRun run = runProcess(QStringLiteral(STAGED_BINDIR "/member-register-desktop"),
                                      {QStringLiteral("--version")}, dataHome.path(), env);

    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Exactly one line on standard output, carrying the version the test was built with.
    EXPECT_EQ(run.out, "member-register " MEMBER_REGISTER_VERSION "\n");
    // The launcher still made the empty register before the program printed and ended.
    EXPECT_EQ(memberCount(dataHome.filePath(QStringLiteral("member-register/data/Contact.db"))), 0);
}

} // namespace
