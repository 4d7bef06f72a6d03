// The whole run through runProgram: start-up order, the three error boxes of a
// missing register, every way of ending, and failures that end start-up.
#include "FakeDialogs.h"
#include "LoopbackHttp.h"
#include "ScratchFolder.h"
#include "app/Startup.h"
#include "store/Errors.h"
#include "store/MyDataModule.h"
#include "ui/about/AboutBox.h"
#include "ui/main/Form1.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>
#include <new>
#include <stdexcept>

namespace {

// The shown total and the stored count after each ending are checked against this list's size.
const QStringList kMembers{"张三", "李四", "王五"};

// Runs `work` once the message loop runs.
template <typename F>
void whenRunning(F work)
{
    // A zero-delay single shot fires only once the event loop handles events, so work queued from
    // a hook runs after start-up has entered its loop.
    QTimer::singleShot(0, qApp, work);
}

template <typename T>
T *child(const TopLevelObjects &objects, const char *name)
{
    // Searches all descendants of the main window by object name; gives null when none of type T
    // has that name.
    return objects.mainWindow->findChild<T *>(QString::fromLatin1(name));
}

// Ways of ending the program; each row of the ending test picks one, passed through the data table
// as int.
enum class Ending { ExitButton, MenuItem, HiddenQuitButton, HiddenQuitButtonByEnter, CloseBox };
// NotStd throws an int, whose fatal text has type int and an empty message.
enum class Failure { Runtime, Provider, OutOfMemory, NotStd };

} // namespace

class StartupTest : public QObject {
    Q_OBJECT

private slots:
    void startsInOrderAndEndsWithZero();
    void missingRegisterShowsThreeBoxesThenTheWindow();
    void everyEndingGivesZeroAndDropsThePendingMember_data();
    void everyEndingGivesZeroAndDropsThePendingMember();
    void failureDuringStartUpIsFatal_data();
    void failureDuringStartUpIsFatal();

private:
    OfflineHelp offlineHelp_; // the help page asks no outside host
};

// Records what each start-up step can see, then ends with the exit button; the recorded lines
// prove the data module opens before the window exists, the About box is made hidden after the
// window, and showing comes last.
void StartupTest::startsInOrderAndEndsWithZero()
{
    ScratchFolder folder;
    QVERIFY(folder.createRegister(kMembers));
    FakeDialogs dialogs;

    QStringList seen;
    QStringList destroyed;
    StartupHooks hooks;
    hooks.afterStep = [&](StartupStep step, const TopLevelObjects &objects) {
        switch (step) {
        case StartupStep::DataModuleCreated:
            seen << QStringLiteral("data module %1 window %2")
                        .arg(objects.dataModule->ADOQuery1.isOpen() ? "open" : "closed",
                             objects.mainWindow ? "made" : "none");
            break;
        case StartupStep::MainWindowCreated:
            seen << QStringLiteral("window visible %1 total %2 about %3")
                        .arg(objects.mainWindow->isVisible())
                        .arg(child<QLabel>(objects, "Label15")->text())
                        .arg(objects.aboutBox ? "made" : "none");
            break;
        case StartupStep::AboutBoxCreated:
            seen << QStringLiteral("about visible %1").arg(objects.aboutBox->isVisible());
            // Connected at this step because it is the first where both objects exist.
            QObject::connect(objects.aboutBox, &QObject::destroyed, [&] { destroyed << "AboutBox"; });
            QObject::connect(objects.mainWindow, &QObject::destroyed, [&] { destroyed << "Form1"; });
            break;
        case StartupStep::MainWindowShown:
            seen << QStringLiteral("shown %1 at %2,%3 %4x%5 page %6 list %7 about visible %8")
                        .arg(objects.mainWindow->isVisible())
                        .arg(objects.mainWindow->frameGeometry().x())
                        .arg(objects.mainWindow->frameGeometry().y())
                        .arg(objects.mainWindow->frameGeometry().width())
                        .arg(objects.mainWindow->frameGeometry().height())
                        .arg(child<QTabWidget>(objects, "PageControl1")->currentIndex())
                        .arg(child<QComboBox>(objects, "CBBQueryField")->currentText())
                        .arg(objects.aboutBox->isVisible());
            // Application name and style are recorded too, so setting them is part of what
            // start-up is checked for.
            seen << QApplication::applicationName() + ' ' + QApplication::style()->name();
            // Queued, so the click lands once the event loop runs rather than inside the hook.
            whenRunning([objects] { QTest::mouseClick(child<QPushButton>(objects, "BtnExit"), Qt::LeftButton); });
            break;
        }
    };

    QCOMPARE(runProgram(*qApp, hooks), 0);
    QCOMPARE(seen, (QStringList{
                       "data module open window none",
                       "window visible 0 total 3 about none",
                       "about visible 0",
                       "shown 1 at 421,176 727x522 page 0 list ID about visible 0",
                       "通讯录管理 windows",
                   }));
    // The About box must be destroyed before the main window.
    QCOMPARE(destroyed, (QStringList{"AboutBox", "Form1"}));
    QVERIFY(dialogs.boxes.isEmpty());
}

// With no register file, start-up must still reach a visible window after three error boxes under
// the program's caption, with an empty field list, and must not create the file.
void StartupTest::missingRegisterShowsThreeBoxesThenTheWindow()
{
    ScratchFolder folder; // no data/Contact.db
    FakeDialogs dialogs;
    QStringList boxesBeforeShown;
    QString list, total;
    bool shown = false;
    StartupHooks hooks;
    hooks.afterStep = [&](StartupStep step, const TopLevelObjects &objects) {
        // Counting at both steps splits the three boxes between building the data module and the
        // rest of start-up.
        if (step == StartupStep::DataModuleCreated)
            boxesBeforeShown << QString::number(dialogs.boxes.size());
        if (step != StartupStep::MainWindowShown)
            return;
        boxesBeforeShown << QString::number(dialogs.boxes.size());
        shown = objects.mainWindow->isVisible();
        list = child<QComboBox>(objects, "CBBQueryField")->currentText();
        total = child<QLabel>(objects, "Label15")->text();
        // Queued so the close happens inside the running loop and ends it.
        whenRunning([objects] { objects.mainWindow->close(); });
    };

    QCOMPARE(runProgram(*qApp, hooks), 0);
    // Connecting and opening while the data module is built, then opening again in FormCreate.
    QCOMPARE(boxesBeforeShown, (QStringList{"2", "3"}));
    QCOMPARE(dialogs.count(FakeDialogs::Kind::Error), 3);
    for (const FakeDialogs::Box &box : dialogs.boxes) {
        QCOMPARE(box.caption, QStringLiteral("通讯录管理"));
        QVERIFY(!box.text.isEmpty());
    }
    QVERIFY(shown);
    QCOMPARE(list, QString());
    QCOMPARE(total, QStringLiteral("99999999"));
    // A failed open must not leave a register file behind.
    QVERIFY(!QFileInfo::exists(folder.registerPath()));
}

void StartupTest::everyEndingGivesZeroAndDropsThePendingMember_data()
{
    QTest::addColumn<int>("ending");
    QTest::newRow("退出系统 button") << int(Ending::ExitButton);
    QTest::newRow("退出系统 menu item") << int(Ending::MenuItem);
    QTest::newRow("hidden 退出系统 after 记录查询, by Space") << int(Ending::HiddenQuitButton);
    QTest::newRow("hidden 退出系统 after 记录查询, by Enter") << int(Ending::HiddenQuitButtonByEnter);
    QTest::newRow("close box") << int(Ending::CloseBox);
}

// For each ending, a new member is appended and named but never posted; after exit the register
// must still hold exactly the three members and no box may have appeared.
void StartupTest::everyEndingGivesZeroAndDropsThePendingMember()
{
    QFETCH(int, ending);
    ScratchFolder folder;
    QVERIFY(folder.createRegister(kMembers));
    FakeDialogs dialogs;

    QString focusBeforeSpace;
    StartupHooks hooks;
    hooks.afterStep = [&](StartupStep step, const TopLevelObjects &objects) {
        if (step != StartupStep::MainWindowShown)
            return;
        whenRunning([&, objects] {
            // A new member typed in but not saved.
            store::RecordSet &records = objects.dataModule->ADOQuery1;
            records.append();
            records.fieldByName(QStringLiteral("姓名")).setAsString(QStringLiteral("赵六"));
            switch (Ending(ending)) {
            case Ending::ExitButton:
                QTest::mouseClick(child<QPushButton>(objects, "BtnExit"), Qt::LeftButton);
                break;
            case Ending::MenuItem:
                child<QAction>(objects, "N11")->trigger();
                break;
            case Ending::HiddenQuitButton:
            case Ending::HiddenQuitButtonByEnter: {
                // Focus moves only in an active window, so activation is awaited before focusing.
                objects.mainWindow->activateWindow();
                if (!QTest::qWaitForWindowActive(objects.mainWindow))
                    break;
                // Focus starts in DBEdit3; triggering N13 must move it to BtnQuit, which is
                // checked after the run.
                child<QWidget>(objects, "DBEdit3")->setFocus();
                child<QAction>(objects, "N13")->trigger();
                QWidget *focused = QApplication::focusWidget();
                focusBeforeSpace = focused ? focused->objectName() : QString();
                // Space and Enter rows together prove the focused quit button answers to either
                // key.
                QTest::keyClick(focused, Ending(ending) == Ending::HiddenQuitButton ? Qt::Key_Space : Qt::Key_Return);
                break;
            }
            case Ending::CloseBox:
                objects.mainWindow->close();
                break;
            }
        });
    };

    QCOMPARE(runProgram(*qApp, hooks), 0);
    // Only the hidden-button rows record focus, so only they are checked.
    if (Ending(ending) == Ending::HiddenQuitButton || Ending(ending) == Ending::HiddenQuitButtonByEnter)
        QCOMPARE(focusBeforeSpace, QStringLiteral("BtnQuit"));
    // The appended 赵六 is dropped: the stored count stays at the three members put in place.
    QCOMPARE(folder.storedMemberCount(), kMembers.size());
    QVERIFY(dialogs.boxes.isEmpty());
}

// Each row throws at one start-up step; %1 in the expected text is filled with the test binary's
// file name.
void StartupTest::failureDuringStartUpIsFatal_data()
{
    QTest::addColumn<int>("failAfter");
    QTest::addColumn<int>("failure");
    QTest::addColumn<QString>("expected");

    QTest::newRow("a control cannot be created")
        << int(StartupStep::MainWindowCreated) << int(Failure::Runtime)
        << "Exception std::runtime_error in module %1 at 00000000.\r\nClass not registered.\r\n";
    QTest::newRow("provider error right after the data module")
        << int(StartupStep::DataModuleCreated) << int(Failure::Provider)
        << "Exception store::ProviderError in module %1 at 00000000.\r\n找不到组件.\r\n";
    QTest::newRow("out of memory for the About box")
        << int(StartupStep::AboutBoxCreated) << int(Failure::OutOfMemory)
        << "Exception std::bad_alloc in module %1 at 00000000.\r\nstd::bad_alloc.\r\n";
    QTest::newRow("not a std::exception while showing")
        << int(StartupStep::MainWindowShown) << int(Failure::NotStd)
        << "Exception int in module %1 at 00000000.\r\n\r\n";
}

void StartupTest::failureDuringStartUpIsFatal()
{
    QFETCH(int, failAfter);
    QFETCH(int, failure);
    QFETCH(QString, expected);

    ScratchFolder folder;
    QVERIFY(folder.createRegister(kMembers));
    FakeDialogs dialogs;
    bool shownAndRunning = false;
    StartupHooks hooks;
    hooks.afterStep = [&](StartupStep step, const TopLevelObjects &) {
        // Throws at exactly the chosen step, so no later step runs and shownAndRunning stays false
        // for every row.
        if (int(step) == failAfter) {
            switch (Failure(failure)) {
            case Failure::Runtime:
                throw std::runtime_error("Class not registered");
            case Failure::Provider:
                throw store::ProviderError(QStringLiteral("找不到组件"));
            case Failure::OutOfMemory:
                throw std::bad_alloc();
            case Failure::NotStd:
                throw 7;
            }
        }
        if (step == StartupStep::MainWindowShown) {
            shownAndRunning = true;
            // A run that gets this far ends with 0, which then fails the expected 1.
            whenRunning([] { QCoreApplication::exit(0); });
        }
    };

    // A start-up failure must make runProgram return 1 with exactly one fatal box and no other.
    QCOMPARE(runProgram(*qApp, hooks), 1);
    QVERIFY(!shownAndRunning);
    // The module is the running executable's file name without its folder.
    const QString module = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    QCOMPARE(dialogs.texts(FakeDialogs::Kind::Fatal), QStringList{expected.arg(module)});
    QCOMPARE(dialogs.boxes.size(), 1);
}

QTEST_MAIN(StartupTest)
#include "tst_Startup.moc"
