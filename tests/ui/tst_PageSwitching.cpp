// Changing the shown page: tab clicks, Ctrl+Tab, commands; where the focus
// goes; and a focused control that refuses to be left.
#include "ProgramUnderTest.h"
#include "store/Errors.h"
#include "ui/main/PageSwitcher.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

namespace {

// How a page change is asked for.
enum class Way { Command, CtrlTab, TabClick };

// The name of the control that has the focus (the combo box for its text box).
QString focusName()
{
    // Walks up from the focused widget to the first ancestor with a name not starting with Qt's
    // internal "qt_", so a combo box's inner text box reports the combo's name; with nothing
    // focused the result is empty.
    for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (!w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_")))
            return w->objectName();
    return QString();
}

} // namespace

class PageSwitchingTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setApplicationName(QStringLiteral("通讯录管理")); }
    // Each test gets a new program with one member, shown and active, and cleanup destroys it so
    // no state carries over.
    void init();
    void cleanup() { program.reset(); }

    void firstActivationFocusesTheTabStrip();
    void ctrlTabWrapsAroundThePages_data();
    void ctrlTabWrapsAroundThePages();
    void focusOnAPageMovesToTheNewPagesFirstTabStop_data();
    void focusOnAPageMovesToTheNewPagesFirstTabStop();
    void gridKeepsCtrlTab();
    void askingForTheShownPageChangesNothing();
    void controlThatCannotBeLeftKeepsThePage_data();
    void controlThatCannotBeLeftKeepsThePage();
    void tabStripFocusSkipsTheLeaveCheck();
    void tabWalksEachPageInItsOrder_data();
    void tabWalksEachPageInItsOrder();

private:
    QTabWidget *pages() const { return program->find<QTabWidget>("PageControl1"); }
    void ask(Way way, int index);

    std::unique_ptr<ProgramUnderTest> program;
};

void PageSwitchingTest::init()
{
    program = std::make_unique<ProgramUnderTest>();
    QVERIFY(program->folder.createRegister({QStringLiteral("张三")}));
    program->start();
    QVERIFY(program->dialogs.boxes.isEmpty());
    QVERIFY(program->showActive());
}

void PageSwitchingTest::ask(Way way, int index)
{
    switch (way) {
    case Way::Command:
        // Page 1 is asked for through menu item N13; any other page through showPage.
        if (index == 1)
            program->find<QAction>("N13")->trigger();
        else
            program->window->showPage(index);
        break;
    case Way::CtrlTab:
        // One step forward, or back for the page before.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab,
                        index == (pages()->currentIndex() + 1) % 3 ? Qt::ControlModifier
                                                                    : Qt::ControlModifier | Qt::ShiftModifier);
        break;
    case Way::TabClick: {
        QTabBar *bar = pages()->tabBar();
        // Clicks the centre of the target tab.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
        break;
    }
    }
}

void PageSwitchingTest::firstActivationFocusesTheTabStrip()
{
    // After init shows and activates the window, the focus is on the tab strip.
    QCOMPARE(QApplication::focusWidget(), pages()->tabBar());
}

void PageSwitchingTest::ctrlTabWrapsAroundThePages_data()
{
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QList<int>>("shown");
    // Starting from page 0, forward gives 1, 2 and then wraps to 0; backward gives 2, 1, 0.
    QTest::newRow("Ctrl+Tab") << int(Qt::ControlModifier) << QList<int>{1, 2, 0};
    QTest::newRow("Ctrl+Shift+Tab") << int(Qt::ControlModifier | Qt::ShiftModifier) << QList<int>{2, 1, 0};
}

void PageSwitchingTest::ctrlTabWrapsAroundThePages()
{
    QFETCH(int, modifiers);
    QFETCH(QList<int>, shown);
    QTabBar *bar = pages()->tabBar();
    for (int expected : shown) {
        QTest::keyClick(bar, Qt::Key_Tab, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(pages()->currentIndex(), expected);
        QCOMPARE(bar->currentIndex(), expected);
        // With the strip focused, the focus stays on the strip after each switch.
        QCOMPARE(QApplication::focusWidget(), bar);
    }
}

void PageSwitchingTest::focusOnAPageMovesToTheNewPagesFirstTabStop_data()
{
    QTest::addColumn<int>("way");
    QTest::addColumn<QString>("focusedBefore");
    QTest::addColumn<int>("target");
    QTest::addColumn<QString>("focusedAfter");

    // Leaving the edit page, the focus goes to BtnQuit, the query page's first tab stop even
    // though it is covered.
    QTest::newRow("记录查询 from a field") << int(Way::Command) << "DBEdit2" << 1 << "BtnQuit";
    QTest::newRow("grid's page change back") << int(Way::Command) << "DBGrid1" << 0 << "BtnExit";
    QTest::newRow("command from the query box") << int(Way::Command) << "EditFiledValue" << 0 << "BtnExit";
    QTest::newRow("Ctrl+Tab from a button") << int(Way::CtrlTab) << "BtnSave" << 1 << "BtnQuit";
    QTest::newRow("Ctrl+Shift+Tab from the field list") << int(Way::CtrlTab) << "CBBQueryField" << 0 << "BtnExit";
    QTest::newRow("tab click from a field") << int(Way::TabClick) << "DBEdit7" << 1 << "BtnQuit";
    // When the strip had the focus, it keeps it after the switch.
    QTest::newRow("command from the tab strip") << int(Way::Command) << "" << 1 << "";
    QTest::newRow("tab click from the tab strip") << int(Way::TabClick) << "" << 1 << "";
}

void PageSwitchingTest::focusOnAPageMovesToTheNewPagesFirstTabStop()
{
    QFETCH(int, way);
    QFETCH(QString, focusedBefore);
    QFETCH(int, target);
    QFETCH(QString, focusedAfter);

    QWidget *strip = pages()->tabBar();
    // An empty name means the tab strip.
    QWidget *start = focusedBefore.isEmpty() ? strip : program->window->findChild<QWidget *>(focusedBefore);
    QVERIFY(start);
    // Start on the page that holds the control.
    for (int i = 0; i < pages()->count(); ++i)
        if (pages()->widget(i)->isAncestorOf(start))
            program->window->showPage(i);
    start->setFocus();
    QCOMPARE(QApplication::focusWidget(), start);

    ask(Way(way), target);
    QCOMPARE(pages()->currentIndex(), target);
    if (focusedAfter.isEmpty())
        QCOMPARE(QApplication::focusWidget(), strip);
    else
        QCOMPARE(focusName(), focusedAfter);
    QVERIFY(program->dialogs.boxes.isEmpty());
}

void PageSwitchingTest::gridKeepsCtrlTab()
{
    program->window->showPage(1);
    QWidget *grid = program->find<QWidget>("DBGrid1");
    grid->setFocus();
    // The grid keeps Ctrl+Tab and Ctrl+Shift+Tab for itself: the page does not change and the grid
    // keeps the focus.
    for (Qt::KeyboardModifiers modifiers : {Qt::KeyboardModifiers(Qt::ControlModifier), Qt::ControlModifier | Qt::ShiftModifier}) {
        QTest::keyClick(grid, Qt::Key_Tab, modifiers);
        QCOMPARE(pages()->currentIndex(), 1);
        QCOMPARE(QApplication::focusWidget(), grid);
    }
}

void PageSwitchingTest::askingForTheShownPageChangesNothing()
{
    QWidget *edit = program->find<QWidget>("DBEdit3");
    edit->setFocus();
    // showPage refuses both the page already shown and index 7, which is out of range; neither
    // changes the page or moves the focus.
    QVERIFY(!program->window->showPage(0));
    QVERIFY(!program->window->showPage(7));
    QCOMPARE(pages()->currentIndex(), 0);
    QCOMPARE(QApplication::focusWidget(), edit);
}

void PageSwitchingTest::controlThatCannotBeLeftKeepsThePage_data()
{
    QTest::addColumn<int>("way");
    QTest::newRow("command") << int(Way::Command);
    QTest::newRow("Ctrl+Tab") << int(Way::CtrlTab);
    QTest::newRow("tab click") << int(Way::TabClick);
}

void PageSwitchingTest::controlThatCannotBeLeftKeepsThePage()
{
    QFETCH(int, way);
    QWidget *edit = program->find<QWidget>("DBEdit4");
    int checks = 0;
    // The check counts its calls, must receive the focused edit, and always refuses by throwing a
    // conversion error.
    program->window->pageSwitcher().setLeaveCheck([&](QWidget *focused) {
        ++checks;
        QCOMPARE(focused, edit);
        throw store::ConversionError(QStringLiteral("'31.2.' is not a valid date"));
    });
    edit->setFocus();
    QTRY_VERIFY(edit->hasFocus());
    auto *line = qobject_cast<QLineEdit *>(edit);
    line->setText(QStringLiteral("31.2."));
    // Nothing is selected before the request, so a selection afterwards can only come from the
    // refusal.
    line->setCursorPosition(1); // nothing selected

    ask(Way(way), 1);
    // Called exactly once, whichever way the change was asked for, and the page and the tab strip
    // both stay on page 0.
    QCOMPARE(checks, 1);
    QCOMPARE(pages()->currentIndex(), 0);
    QCOMPARE(pages()->tabBar()->currentIndex(), 0);
    QCOMPARE(QApplication::focusWidget(), edit);
    QCOMPARE(line->selectedText(), QStringLiteral("31.2.")); // selected for correcting
    // The box shows the exception's text with a full stop added.
    QCOMPARE(program->dialogs.texts(FakeDialogs::Kind::Error), QStringList{"'31.2.' is not a valid date."});
}

void PageSwitchingTest::tabStripFocusSkipsTheLeaveCheck()
{
    // Would refuse any change, but the strip has the focus, so the check is never run: the page
    // changes and no box appears.
    program->window->pageSwitcher().setLeaveCheck([](QWidget *) { throw store::ConversionError(QStringLiteral("x")); });
    QTest::keyClick(pages()->tabBar(), Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(pages()->currentIndex(), 1);
    QVERIFY(program->dialogs.boxes.isEmpty());
}

void PageSwitchingTest::tabWalksEachPageInItsOrder_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QStringList>("order");
    // Not the order of the rows on screen: this is the order the keyboard takes.
    QTest::newRow("edit page") << 0
                               << QStringList{"BtnExit",  "BtnLast",  "BtnNext",   "BtnPrior",    "BtnFirst", "BtnAll",
                                              "BtnSave",  "BtnEdit",  "BtnDelete", "BtnAdd",      "DBEdit2",  "DBEdit3",
                                              "DBEdit4",  "DBEdit5",  "DBEdit6",   "DBEdit7",     "DBEdit9",  "DBEdit10",
                                              "BtnSendMail", "DBEdit11", "DBEdit8",  "DBEdit12"};
    QTest::newRow("query page") << 1
                                << QStringList{"BtnQuit", "CBBQueryField", "EditFiledValue", "BtnQuery", "BtnShowAll",
                                               "DBGrid1"};
}

void PageSwitchingTest::tabWalksEachPageInItsOrder()
{
    QFETCH(int, page);
    QFETCH(QStringList, order);
    program->window->showPage(page);
    // showPage from the strip leaves the focus on the strip, so the first Tab enters the page at
    // its first stop.
    QCOMPARE(QApplication::focusWidget(), pages()->tabBar());
    QStringList walked;
    // One Tab per expected name, recording where the focus lands each time.
    for (int i = 0; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        walked << focusName();
    }
    QCOMPARE(walked, order);
}

QTEST_MAIN(PageSwitchingTest)
#include "tst_PageSwitching.moc"
