// The command line of both programs, run as a user would run them: help and
// version answer without a screen and touch nothing; anything else the
// programs do not take is refused with a clear message and exit code 2.
#include "ProcessRun.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <regex>

namespace {

struct Case {
    const char *name;
    const char *program; // file path of a built program
    QStringList arguments;
    bool screen;         // false: any attempt to start the window system fails
    int exitCode;
    std::string out; // regular expressions searched in what the program printed
    std::string err;
};

void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

QProcessEnvironment environment(bool screen)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), screen ? QStringLiteral("offscreen") : QStringLiteral("xcb"));
    return env;
}

class CommandLineTest : public ::testing::TestWithParam<Case> {};

TEST_P(CommandLineTest, AnswersOrRefusesAndTouchesNothing)
{
    const Case &c = GetParam();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());

    const ProcessRun run = runProcess(QString::fromUtf8(c.program), c.arguments, folder.path(), environment(c.screen));

    ASSERT_TRUE(run.finished) << run.err;
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_TRUE(std::regex_search(run.out, std::regex(c.out))) << run.out;
    EXPECT_TRUE(std::regex_search(run.err, std::regex(c.err))) << run.err;
    EXPECT_TRUE(QDir(folder.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        << "the program left files in its working folder";
}

const std::string kVersion = MEMBER_REGISTER_VERSION;

const Case kCases[] = {
    {"MemberRegisterHelp", MEMBER_REGISTER, {"--help"}, false, 0, "^Usage: \\S*member-register \\[options\\]\n[\\s\\S]*-v, --version", "^$"},
    {"MemberRegisterShortHelp", MEMBER_REGISTER, {"-h"}, false, 0, "^Usage: ", "^$"},
    {"MemberRegisterVersion", MEMBER_REGISTER, {"--version"}, false, 0, "^member-register " + kVersion + "\n$", "^$"},
    {"QtOptionsBeforeVersion", MEMBER_REGISTER, {"-platform", "offscreen", "-v"}, false, 0, "^member-register ", "^$"},
    {"MemberRegisterUnknownOption", MEMBER_REGISTER, {"--bogus"}, true, 2, "^$",
     "member-register: Unknown option 'bogus'\\.\nTry 'member-register --help' for more information\\.\n$"},
    {"MemberRegisterBundledLetters", MEMBER_REGISTER, {"-hv"}, true, 2, "^$", "Unknown option 'hv'"},
    {"MemberRegisterTakesNoArguments", MEMBER_REGISTER, {"data/Contact.db"}, true, 2, "^$",
     "member-register: Unexpected argument 'data/Contact\\.db'\\."},
    {"CreateRegisterHelp", CREATE_REGISTER, {"--help"}, false, 0, "^Usage: \\S*create-register \\[options\\] \\[path\\]\n",
     "^$"},
    {"CreateRegisterVersion", CREATE_REGISTER, {"-v"}, false, 0, "^create-register " + kVersion + "\n$", "^$"},
    {"CreateRegisterUnknownOptionIsNoPath", CREATE_REGISTER, {"--bogus"}, false, 2, "^$",
     "create-register: Unknown option 'bogus'\\.\nTry 'create-register --help'"},
    {"CreateRegisterOnePathOnly", CREATE_REGISTER, {"a.db", "b.db"}, false, 2, "^$",
     "create-register: Unexpected argument 'b\\.db'\\."},
};

INSTANTIATE_TEST_SUITE_P(Programs, CommandLineTest, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
