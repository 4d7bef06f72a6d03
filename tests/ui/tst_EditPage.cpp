// The member edit page in the main window: its tab order, the record
// commands with the delete question, and the bound edits at work.
#include "ProgramUnderTest.h"
#include "StoredValues.h"
#include "ui/main/bound/DBEdit.h"

#include "store/RecordSet.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>


class EditPageTest : public QObject {
    Q_OBJECT

private slots:
    // Each test expects box captions to equal this application name, so it is set once before any
    // test runs.
    void initTestCase() { QApplication::setApplicationName(QStringLiteral("通讯录管理")); }
    // QtTest runs cleanup after every test function and every data row, so each test starts with a
    // new program and folder.
    void cleanup() { program_.reset(); }

    void tabWalksThePageInItsOrder();
    void deleteAsksFirst_data();
    void deleteAsksFirst();
    void pointsRowEditsNickname();
    void typingThenEscThenSavePostsUnchanged();
    void menuSaveGathersFocusedEdit();
    void buttonClickWritesFocusedEditFirst();
    void invalidTextKeepsFocusAndReports();
    void lengthLimitFollowsReopen();
    void dbTextShowsId();
    void missingColumnNamesTheControl();

private:
    // When columns is empty, the register is created holding the given members; otherwise a table
    // is made from the column definition text, and members is not used.
    void start(const QStringList &members, const QString &columns = {})
    {
        program_ = std::make_unique<ProgramUnderTest>();
        if (columns.isEmpty())
            QVERIFY(program_->folder.createRegister(members));
        else
            QVERIFY(program_->folder.createTable(columns));
        // The program has to be started and its window active before find can reach its widgets or
        // keys can reach them.
        program_->start();
        QVERIFY(program_->showActive());
    }
    template <typename T = QWidget>
    T *find(const char *name) const { return program_->find<T>(name); }
    store::RecordSet &set() const { return program_->dataModule->ADOQuery1; }
    // A real mouse click moves focus to the button, which makes the focused edit lose focus first;
    // QPushButton::click() does not do this.
    void click(const char *button) { QTest::mouseClick(find<QPushButton>(button), Qt::LeftButton); }

    std::unique_ptr<ProgramUnderTest> program_;
};

void EditPageTest::tabWalksThePageInItsOrder()
{
    start({"张三"});
    // The expected focus chain, starting at BtnExit. BtnSendMail sits between DBEdit10 and
    // DBEdit11, and DBEdit8 comes after DBEdit11.
    const QStringList order{"BtnExit", "BtnLast", "BtnNext",  "BtnPrior",  "BtnFirst",    "BtnAll",
                            "BtnSave", "BtnEdit", "BtnDelete", "BtnAdd",   "DBEdit2",     "DBEdit3",
                            "DBEdit4", "DBEdit5", "DBEdit6",  "DBEdit7",   "DBEdit9",     "DBEdit10",
                            "BtnSendMail", "DBEdit11", "DBEdit8", "DBEdit12"};
    find("BtnExit")->setFocus(Qt::TabFocusReason);
    // QTRY_COMPARE polls until focus settles, because setting it on a window that is still
    // activating may not take effect at once.
    QTRY_COMPARE(QApplication::focusWidget(), find("BtnExit"));
    // Index 0 is the starting widget, so 21 Tab presses walk the 22 names.
    for (int i = 1; i < order.size(); ++i) {
        // The key goes to whatever holds focus now, so each step follows the chain from where the
        // last one landed.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), order.at(i));
    }
}

void EditPageTest::deleteAsksFirst_data()
{
    // Columns: the stored members, whether BtnAdd is pressed before deleting, the fake answer to
    // the question, the stored count afterwards, and the expected error text (empty means no error
    // box).
    QTest::addColumn<QStringList>("members");
    QTest::addColumn<bool>("appendFirst");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<int>("left");
    QTest::addColumn<QString>("error");

    QTest::newRow("cancel keeps the member") << QStringList{"张三", "李四"} << false << false << 2 << QString();
    QTest::newRow("ok deletes") << QStringList{"张三", "李四"} << false << true << 1 << QString();
    // On an empty register the question is still asked; after OK the delete fails with one error
    // box, and the count stays 0.
    QTest::newRow("ok on empty register")
        << QStringList{} << false << true << 0
        << QStringLiteral("ADOQuery1: Cannot perform this operation on an empty dataset.");
    // After BtnAdd, the delete removes only the unsaved row, so the one stored member remains.
    QTest::newRow("ok after add drops the new row") << QStringList{"张三"} << true << true << 1 << QString();
}

void EditPageTest::deleteAsksFirst()
{
    QFETCH(QStringList, members);
    QFETCH(bool, appendFirst);
    QFETCH(bool, answer);
    QFETCH(int, left);
    QFETCH(QString, error);

    start(members);
    if (appendFirst)
        click("BtnAdd");
    // The answer is queued before the click, because the fake dialog takes it when the question is
    // shown.
    program_->dialogs.answerNext(answer);
    click("BtnDelete");
    QCOMPARE(program_->dialogs.texts(FakeDialogs::Kind::Warning), QStringList{QStringLiteral("你确信要删除记录?")});
    QCOMPARE(program_->dialogs.texts(FakeDialogs::Kind::Error), error.isEmpty() ? QStringList{} : QStringList{error});
    QCOMPARE(program_->folder.storedMemberCount(), left);
    // Every row, including the failed delete and the one after an append, leaves the set browsing.
    QCOMPARE(set().state(), store::DataSetState::Browse);

    // The menu item runs the same command.
    program_->dialogs.boxes.clear();
    find<QAction>("N7")->trigger();
    QCOMPARE(program_->dialogs.count(FakeDialogs::Kind::Warning), 1);
    QCOMPARE(program_->folder.storedMemberCount(), left); // no answer given: Cancel
}

void EditPageTest::pointsRowEditsNickname()
{
    start({"张三"});
    // The label reads 积分, but its buddy edit is bound to the 昵称 field, so text typed on that row
    // is stored as 昵称.
    QCOMPARE(find<QLabel>("Label8")->text(), QStringLiteral("积分"));
    QCOMPARE(find<QLabel>("Label8")->buddy(), find("DBEdit8"));
    QCOMPARE(find<DBEdit>("DBEdit8")->field()->name(), QStringLiteral("昵称"));
    click("BtnEdit");
    auto *edit = find<QLineEdit>("DBEdit8");
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("120"));
    click("BtnSave");
    QCOMPARE(storedValue(program_->folder.registerPath(), QStringLiteral("SELECT 昵称 FROM Contact")), QStringLiteral("120"));
}

void EditPageTest::typingThenEscThenSavePostsUnchanged()
{
    start({"张三"});
    auto *edit = find<QLineEdit>("DBEdit2");
    edit->setFocus();
    // Position 2 is after both characters of 张三, so the typed 'a' gives 张三a.
    edit->setCursorPosition(2);
    QTest::keyClick(edit, Qt::Key_A);
    // The first keystroke alone moves the set from Browse to Edit; BtnEdit was not pressed.
    QCOMPARE(set().state(), store::DataSetState::Edit);
    QCOMPARE(edit->text(), QStringLiteral("张三a"));
    QTest::keyClick(edit, Qt::Key_Escape);
    // Esc restores the field's value in the edit but leaves the set in Edit.
    QCOMPARE(edit->text(), QStringLiteral("张三"));
    QCOMPARE(set().state(), store::DataSetState::Edit);
    QCOMPARE(QApplication::focusWidget(), edit); // Esc goes no further
    click("BtnSave");
    // Saving an unchanged row posts it with no dialog.
    QCOMPARE(program_->dialogs.boxes.size(), 0);
    QCOMPARE(set().state(), store::DataSetState::Browse);
    QCOMPARE(storedValue(program_->folder.registerPath(), QStringLiteral("SELECT 姓名 FROM Contact")), QStringLiteral("张三"));
}

void EditPageTest::menuSaveGathersFocusedEdit()
{
    start({"张三"});
    auto *edit = find<QLineEdit>("DBEdit6");
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("010-1234"));
    // N9 saves without moving focus, yet the text still in the focused edit reaches the stored
    // row.
    find<QAction>("N9")->trigger();
    QCOMPARE(QApplication::focusWidget(), edit); // a menu command leaves the focus alone
    QCOMPARE(storedValue(program_->folder.registerPath(), QStringLiteral("SELECT 家庭电话 FROM Contact")),
             QStringLiteral("010-1234"));
}

void EditPageTest::buttonClickWritesFocusedEditFirst()
{
    start({"张三", "李四"});
    auto *edit = find<QLineEdit>("DBEdit3");
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("M"));
    click("BtnNext"); // leaves the edit (writing it), then posts and moves
    QCOMPARE(find<QLineEdit>("DBEdit2")->text(), QStringLiteral("李四"));
    // The WHERE clause picks the first member, the one that was left by moving to the next record.
    QCOMPARE(storedValue(program_->folder.registerPath(), QStringLiteral("SELECT 性别 FROM Contact WHERE 姓名='张三'")),
             QStringLiteral("M"));
}

void EditPageTest::invalidTextKeepsFocusAndReports()
{
    // A register whose post code is a number: letters are refused by the
    // filter, a lone sign by the conversion.
    start({}, QStringLiteral("ID INTEGER PRIMARY KEY AUTOINCREMENT, 姓名 VARCHAR(50), 性别 VARCHAR(4), 生日 VARCHAR(20), "
                             "住址 VARCHAR(100), 家庭电话 VARCHAR(30), 工作单位 VARCHAR(100), 移动电话 VARCHAR(30), "
                             "电子邮件 VARCHAR(100), QQ VARCHAR(20), 昵称 VARCHAR(50), 邮政编码 INTEGER, 照片 LONGBINARY"));
    set().append();
    auto *edit = find<QLineEdit>("DBEdit12");
    edit->setFocus();
    // The filter drops 'a', while '1' and '-' are accepted into the text.
    QTest::keyClicks(edit, QStringLiteral("a1-"));
    QCOMPARE(edit->text(), QStringLiteral("1-"));
    click("BtnSave");
    // The error may be shown after queued events, so QTRY waits for it.
    QTRY_COMPARE(program_->dialogs.count(FakeDialogs::Kind::Error), 1);
    QCOMPARE(program_->dialogs.texts(FakeDialogs::Kind::Error).at(0),
             QStringLiteral("'1-' is not a valid integer value for field '邮政编码'")); // "'" takes no full stop
    QTRY_COMPARE(QApplication::focusWidget(), edit);
    // The whole rejected text is selected in the edit that gets focus back.
    QCOMPARE(edit->selectedText(), QStringLiteral("1-"));
    QCOMPARE(set().state(), store::DataSetState::Insert);
    // The failed post keeps the row in Insert and stores nothing.
    QCOMPARE(program_->folder.storedMemberCount(), 0);
}

void EditPageTest::lengthLimitFollowsReopen()
{
    start({"张三"});
    auto *postCode = find<QLineEdit>("DBEdit12");
    QCOMPARE(postCode->maxLength(), 10);
    find<QComboBox>("CBBQueryField")->setEditText(QStringLiteral("姓名"));
    // click() here runs the query without moving focus; this query reopens the record set.
    find<QPushButton>("BtnQuery")->click();
    // The limit of 10 holds after the set is reopened.
    QCOMPARE(postCode->maxLength(), 10);
    click("BtnAll");
    postCode->setFocus();
    // Twelve digits are typed, but only the first 10 are kept.
    QTest::keyClicks(postCode, QStringLiteral("123456789012"));
    QCOMPARE(postCode->text().size(), 10);
}

void EditPageTest::dbTextShowsId()
{
    start({"张三", "李四"});
    auto *id = find<QLabel>("DBText1");
    QCOMPARE(id->text(), QStringLiteral("1"));
    click("BtnLast");
    QCOMPARE(id->text(), QStringLiteral("2"));
    click("BtnAdd");
    // The appended row has no ID until it is posted, so the label is empty.
    QCOMPARE(id->text(), QString());
}

void EditPageTest::missingColumnNamesTheControl()
{
    start({}, QStringLiteral("ID INTEGER PRIMARY KEY AUTOINCREMENT, 姓名 VARCHAR(50), 性别 VARCHAR(4), 生日 VARCHAR(20), "
                             "住址 VARCHAR(100), 家庭电话 VARCHAR(30), 工作单位 VARCHAR(100), 移动电话 VARCHAR(30), "
                             "电子邮件 VARCHAR(100), 昵称 VARCHAR(50), 邮政编码 VARCHAR(10), 照片 LONGBINARY"));
    // The table has no QQ column, so exactly one error is raised at start. It names the bound
    // control DBEdit11 and the field it asks for.
    QCOMPARE(program_->dialogs.texts(FakeDialogs::Kind::Error),
             QStringList{QStringLiteral("DBEdit11: Field 'QQ' not found.")});
    QVERIFY(find<QLineEdit>("DBEdit11")->text().isEmpty());
}

// QTEST_MAIN builds the QApplication and runs the slots; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(EditPageTest)
#include "tst_EditPage.moc"
