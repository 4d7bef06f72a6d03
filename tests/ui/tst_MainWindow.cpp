// The main window as built from its stored layout: caption, place, colours,
// pages, the main menu with its pictures, and the About box.
#include "ProgramUnderTest.h"
#include "ui/about/AboutBox.h"
#include "ui/main/Artwork.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before every test function, so each program starts under this application name.
    void initTestCase() { QApplication::setApplicationName(QStringLiteral("通讯录管理")); }

    void appearsAtItsDesignedFrame();
    void pagesAndTheirCaptions_data();
    void pagesAndTheirCaptions();
    void formColourOnSurfacesWindowColourInEdits();
    void menuEntries();
    void menuItems_data();
    void menuItems();
    void boundEditsCarryTheirCaptions_data();
    void boundEditsCarryTheirCaptions();
    void quitButtonIsCoveredButStillTheFirstTabStop();
    void aboutBoxClosesOnOk();
    void goesDownFromAnyPageWithTheFocusOnIt_data();
    void goesDownFromAnyPageWithTheFocusOnIt();
};

void MainWindowTest::appearsAtItsDesignedFrame()
{
    ProgramUnderTest program;
    // A register is made because start expects one here; some later tests start without it.
    QVERIFY(program.folder.createRegister());
    program.start();
    Form1 &window = *program.window;
    QCOMPARE(window.windowTitle(), QStringLiteral("青苗会员积分登记管理软件V9.0（自由软件）"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The offscreen platform draws no frame, so the outer rectangle is the window's.
    QCOMPARE(window.frameGeometry(), QRect(421, 176, 727, 522));
    QCOMPARE(window.font().pixelSize(), 11);
    QCOMPARE(window.font().families().value(0), QStringLiteral("MS Sans Serif"));
    // The page control fills the client area below the menu.
    auto *pages = program.find<QTabWidget>("PageControl1");
    // Same width as the window and the same bottom edge, so the page control reaches both sides
    // and the bottom.
    QCOMPARE(pages->geometry().width(), window.width());
    QCOMPARE(pages->geometry().bottom(), window.rect().bottom());
}

void MainWindowTest::pagesAndTheirCaptions_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("caption");
    // The pages' names do not follow their places.
    QTest::newRow("0") << 0 << "TabSheet2" << "会员编辑";
    QTest::newRow("1") << 1 << "TabSheet1" << "会员查询";
    QTest::newRow("2") << 2 << "TabSheet3" << "软件使用帮助";
}

void MainWindowTest::pagesAndTheirCaptions()
{
    QFETCH(int, index);
    QFETCH(QString, page);
    QFETCH(QString, caption);
    ProgramUnderTest program;
    program.start();
    auto *pages = program.find<QTabWidget>("PageControl1");
    // Three pages, with the first one shown at start.
    QCOMPARE(pages->count(), 3);
    QCOMPARE(pages->currentIndex(), 0);
    QCOMPARE(pages->widget(index)->objectName(), page);
    QCOMPARE(pages->tabText(index), caption);
}

void MainWindowTest::formColourOnSurfacesWindowColourInEdits()
{
    ProgramUnderTest program;
    program.start();
    // The form colour that surfaces and labels take.
    const QColor lilac(251, 247, 255);
    for (const char *name : {"TabSheet2", "TabSheet1", "GroupBox3", "GroupBox5", "Label2", "Label15"})
        QCOMPARE(program.find<QWidget>(name)->palette().color(QPalette::Window), lilac);
    // Group boxes paint their surface: that is what hides BtnQuit.
    QVERIFY(program.find<QGroupBox>("GroupBox5")->autoFillBackground());
    // Edits, the field list and the grid keep the application's base colour, so only surfaces take
    // the form colour.
    for (const char *name : {"DBEdit2", "CBBQueryField", "EditFiledValue", "DBGrid1"})
        QCOMPARE(program.find<QWidget>(name)->palette().color(QPalette::Base),
                 QApplication::palette().color(QPalette::Base));
}

void MainWindowTest::menuEntries()
{
    ProgramUnderTest program;
    program.start();
    auto *menuBar = program.find<QMenuBar>("MainMenu1");
    QVERIFY(menuBar);
    QCOMPARE(program.window->menuBar(), menuBar);
    QStringList entries;
    // Every top-level entry must open a submenu and carry no picture; the submenu's object name is
    // joined to the caption so both are checked in one comparison.
    for (QAction *entry : menuBar->actions()) {
        QVERIFY(entry->menu());
        QVERIFY(entry->icon().isNull());
        entries << entry->menu()->objectName() + ' ' + entry->text();
    }
    QCOMPARE(entries, (QStringList{"N1 文件", "N2 编辑", "N14 工具"}));
}

void MainWindowTest::menuItems_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("image");

    // The last column is an index into the image list; 8 and 9 are not used by the items listed
    // here.
    QTest::newRow("N12") << "N1" << 0 << "N12" << "记录编辑" << 0;
    QTest::newRow("N13") << "N1" << 1 << "N13" << "记录查询" << 1;
    QTest::newRow("N11") << "N1" << 2 << "N11" << "退出系统" << 2;
    QTest::newRow("N6") << "N2" << 0 << "N6" << "添加记录" << 3;
    QTest::newRow("N7") << "N2" << 1 << "N7" << "删除记录" << 4;
    QTest::newRow("N8") << "N2" << 2 << "N8" << "修改记录" << 5;
    QTest::newRow("N9") << "N2" << 3 << "N9" << "保存修改" << 6;
    QTest::newRow("N10") << "N2" << 4 << "N10" << "显示所有" << 7;
    QTest::newRow("N15") << "N14" << 0 << "N15" << "数据备份" << 10;
    QTest::newRow("N16") << "N14" << 1 << "N16" << "数据导入" << 11;
}

void MainWindowTest::menuItems()
{
    QFETCH(QString, menu);
    QFETCH(int, position);
    QFETCH(QString, item);
    QFETCH(QString, caption);
    QFETCH(int, image);

    ProgramUnderTest program;
    program.start();
    auto *entry = program.window->findChild<QMenu *>(menu);
    QVERIFY(entry);
    // QList::value gives a null pointer for a position past the end, so a shorter menu fails the
    // check below instead of crashing.
    QAction *action = entry->actions().value(position);
    QVERIFY(action);
    QCOMPARE(action->objectName(), item);
    QCOMPARE(action->text(), caption);
    // No shortcut keys and no accelerator letters anywhere in the menu.
    QVERIFY(action->shortcuts().isEmpty());
    QVERIFY(!action->text().contains(u'&'));
    QVERIFY(!entry->title().contains(u'&'));
    // The picture is the image list's picture of that index.
    QVERIFY(!action->icon().isNull());
    // Both pictures are drawn at 16 x 16 and converted to one format, so the comparison looks at
    // pixels and not at storage format.
    const QImage shown = action->icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage expected = ImageList().icon(image).pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
    // Without this, two null images would compare equal and an index with no picture would pass.
    QVERIFY(!expected.isNull());
    QCOMPARE(shown, expected);
}

void MainWindowTest::boundEditsCarryTheirCaptions_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("edit");

    // The third row reads "积分" but shows the nickname (DBEdit8).
    const char *rows[][3] = {
        {"Label2", "姓名", "DBEdit2"},     {"Label3", "性别", "DBEdit3"},     {"Label8", "积分", "DBEdit8"},
        {"Label4", "生日", "DBEdit4"},     {"Label10", "电子邮件", "DBEdit10"}, {"Label6", "家庭电话", "DBEdit6"},
        {"Label18", "邮政编码", "DBEdit12"}, {"Label11", "QQ", "DBEdit11"},     {"Label5", "住址", "DBEdit5"},
        {"Label7", "工作单位", "DBEdit7"},  {"Label9", "移动电话", "DBEdit9"},
    };
    // The label's name is used as the row name.
    for (const auto &row : rows)
        QTest::newRow(row[0]) << QString::fromUtf8(row[0]) << QString::fromUtf8(row[1]) << QString::fromUtf8(row[2]);
}

void MainWindowTest::boundEditsCarryTheirCaptions()
{
    QFETCH(QString, label);
    QFETCH(QString, caption);
    QFETCH(QString, edit);
    ProgramUnderTest program;
    program.start();
    auto *text = program.window->findChild<QLabel *>(label);
    QVERIFY(text);
    QCOMPARE(text->text(), caption);
    // The buddy links each label to its edit, and the class name shows the edit is a DBEdit.
    QVERIFY(text->buddy());
    QCOMPARE(text->buddy()->objectName(), edit);
    QCOMPARE(text->buddy()->metaObject()->className(), "DBEdit");
}

void MainWindowTest::quitButtonIsCoveredButStillTheFirstTabStop()
{
    ProgramUnderTest program;
    program.start();
    auto *page = program.find<QWidget>("TabSheet1");
    auto *quit = program.find<QPushButton>("BtnQuit");
    auto *cover = program.find<QGroupBox>("GroupBox5");
    QCOMPARE(quit->parentWidget(), page);
    QVERIFY(!quit->isHidden());
    // Whatever lies at the button's centre belongs to the group box above it.
    QWidget *top = page->childAt(quit->geometry().center());
    // childAt returns the deepest widget at the point, so anything inside the group box counts as
    // covering.
    QVERIFY(top == cover || cover->isAncestorOf(top));
    // Covered but still reachable by Tab; the page switching test shows it is the query page's
    // first stop.
    QVERIFY(quit->focusPolicy() & Qt::TabFocus);
}

void MainWindowTest::aboutBoxClosesOnOk()
{
    // Built on its own, without a program, and hidden until shown.
    AboutBox about;
    QVERIFY(!about.isVisible());
    QCOMPARE(about.windowTitle(), QStringLiteral("About"));
    QCOMPARE(about.size(), QSize(298, 213));
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    auto *ok = about.findChild<QPushButton *>(QStringLiteral("OKButton"));
    QVERIFY(ok->isDefault());
    QTest::mouseClick(ok, Qt::LeftButton);
    // OK both hides the box and sets the dialog's result to Accepted.
    QVERIFY(!about.isVisible());
    QCOMPARE(about.result(), int(QDialog::Accepted));
}

void MainWindowTest::goesDownFromAnyPageWithTheFocusOnIt_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("focused");
    QTest::newRow("edit page, edit in edit state") << 0 << "DBEdit2";
    QTest::newRow("query page, value box") << 1 << "EditFiledValue";
    QTest::newRow("query page, grid") << 1 << "DBGrid1";
    // An empty name leaves the focus where it is, on the tab strip.
    QTest::newRow("help page") << 2 << "";
}

// Destroying the window sends its widgets focus, hide and destroy events; no
// helper of the pages may act on a widget, or on `ui`, that is already gone.
// The sanitizer build (the README's test command) reports any such access.
void MainWindowTest::goesDownFromAnyPageWithTheFocusOnIt()
{
    QFETCH(int, page);
    QFETCH(QString, focused);
    ProgramUnderTest program;
    QVERIFY(program.folder.createRegister({QStringLiteral("张三")}));
    program.start();
    QVERIFY(program.showActive());
    // showPage returns false when the page is already shown, so page 0 passes either way.
    QVERIFY(program.window->showPage(page) || page == 0);
    if (!focused.isEmpty()) {
        auto *control = program.find<QWidget>(focused.toLatin1().constData());
        control->setFocus();
        QTRY_VERIFY(control->hasFocus());
        // Typing a key leaves the control with a change, so teardown starts from an edited control
        // that still holds the focus.
        QTest::keyClick(control, Qt::Key_X);
    }
    // Destroying the window here, with the focus still inside a page, is the case the comment
    // above describes.
    program.window.reset();
    QVERIFY(!program.window);
}

QTEST_MAIN(MainWindowTest)
#include "tst_MainWindow.moc"
