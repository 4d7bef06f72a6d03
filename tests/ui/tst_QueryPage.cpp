// The query page at work in the main window: the query and its counts, show
// all, the Enter key, the field list's typing help, and the grid's ties to the
// rest of the window.
#include "ProgramUnderTest.h"
#include "ui/main/query/DBGrid.h"

#include "store/DataLink.h"
#include "store/RecordSet.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

namespace {

// Drives the query page of a running main window: init gives each test a fresh ProgramUnderTest
// whose register holds these six members, and cleanup destroys it. query() types a field and a
// value and clicks BtnQuery, and results are read from ADOQuery1's command text, Label17 (found),
// Label15 (total), the grid and the dialog boxes. Two names start with 张 and one has an
// apostrophe, to test quoting.
const QStringList kMembers{"张三", "李四", "王五", "张小明", "O'Brien", "赵六"};

// Counts the times the record set opens (each sends one data change with no
// field while nothing else moves).
struct OpenCounter {
    // The handler is set before setDataSet, so the change sent by linking is counted too and must
    // be reset by the caller.
    explicit OpenCounter(store::RecordSet &set)
    {
        source.onDataChange = [this](store::Field *) { ++changes; };
        source.setDataSet(&set);
    }
    store::DataSource source{QStringLiteral("counter")};
    int changes = 0;
};

} // namespace

class QueryPageTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setApplicationName(QStringLiteral("通讯录管理")); }
    void init();
    void cleanup() { program_.reset(); }

    void queryFindsMembersAndCounts_data();
    void queryFindsMembersAndCounts();
    void unlistedFieldChangesNothing();
    void showAllKeepsCounts();
    void enterInValueBoxRunsQueryOnce();
    void fieldListCompletesTypedPrefix();
    void doubleClickReturnsToEditPageWithThatMember();
    void gridFollowsEditPage();
    void queryDropsPendingEdit();

private:
    QComboBox *field() const { return program_->find<QComboBox>("CBBQueryField"); }
    QLineEdit *value() const { return program_->find<QLineEdit>("EditFiledValue"); }
    QString label(const char *name) const { return program_->find<QLabel>(name)->text(); }
    // The data module's record set, the one the query page and grid work on.
    store::RecordSet &set() const { return program_->dataModule->ADOQuery1; }
    void query(const QString &fieldText, const QString &valueText)
    {
        field()->setEditText(fieldText);
        value()->setText(valueText);
        program_->find<QPushButton>("BtnQuery")->click();
    }

    // Held by pointer so each test builds a new program and cleanup can destroy it.
    std::unique_ptr<ProgramUnderTest> program_;
};

void QueryPageTest::init()
{
    program_ = std::make_unique<ProgramUnderTest>();
    // The register must exist before start so the data module opens it; showActive is checked
    // because the key and focus tests need an active window.
    QVERIFY(program_->folder.createRegister(kMembers));
    program_->start();
    QVERIFY(program_->showActive());
}

void QueryPageTest::queryFindsMembersAndCounts_data()
{
    QTest::addColumn<QString>("fieldText");
    QTest::addColumn<QString>("valueText");
    QTest::addColumn<QString>("found");
    QTest::addColumn<QString>("commandText");

    // Blanks around both texts are trimmed; the command doubles each % and the apostrophe, and 2
    // are found (张三 and 张小明).
    QTest::newRow("name with blanks around") << " 姓名 " << "  张 " << "2"
                                             << "select * from Contact where 姓名 like '%%张%%'\r\n";
    // An empty value gives like '%%%%', which matches all six.
    QTest::newRow("empty value finds all") << "姓名" << "" << "6"
                                           << "select * from Contact where 姓名 like '%%%%'\r\n";
    QTest::newRow("apostrophe in the value") << "姓名" << "O'Brien" << "1"
                                             << "select * from Contact where 姓名 like '%%O''Brien%%'\r\n";
    QTest::newRow("nothing found") << "姓名" << "钱" << "0" << "select * from Contact where 姓名 like '%%钱%%'\r\n";
}

void QueryPageTest::queryFindsMembersAndCounts()
{
    QFETCH(QString, fieldText);
    QFETCH(QString, valueText);
    QFETCH(QString, found);
    QFETCH(QString, commandText);

    query(fieldText, valueText);
    QCOMPARE(program_->dialogs.boxes.size(), 0);
    QCOMPARE(set().commandText(), commandText);
    QCOMPARE(label("Label17"), found);
    // The total stays 6 whatever the query found.
    QCOMPARE(label("Label15"), QStringLiteral("6"));
    QCOMPARE(program_->find<DBGrid>("DBGrid1")->model()->rowCount(), found.toInt());
}

void QueryPageTest::unlistedFieldChangesNothing()
{
    query(QStringLiteral("姓名"), QStringLiteral("张"));
    const QString before = set().commandText();
    // A field text with SQL after a name, an empty one, and 照片 are each refused: one error naming
    // 查询字段, the set stays open with its old command, and the found count stays 2.
    for (const QString &text : {QStringLiteral("姓名 like '%' or 1=1 --"), QString(), QStringLiteral("照片")}) {
        program_->dialogs.boxes.clear();
        query(text, QStringLiteral("x"));
        QCOMPARE(program_->dialogs.count(FakeDialogs::Kind::Error), 1);
        QVERIFY(program_->dialogs.boxes.at(0).text.contains(QStringLiteral("查询字段")));
        QVERIFY(set().isOpen());
        QCOMPARE(set().commandText(), before);
        QCOMPARE(label("Label17"), QStringLiteral("2"));
    }
}

void QueryPageTest::showAllKeepsCounts()
{
    query(QStringLiteral("姓名"), QStringLiteral("张"));
    // Show all reloads all six rows, yet Label17 keeps the last query's 2.
    program_->find<QPushButton>("BtnShowAll")->click();
    QCOMPARE(set().recordCount(), 6);
    QCOMPARE(set().commandText(), QStringLiteral("select * from Contact\r\n"));
    QCOMPARE(label("Label17"), QStringLiteral("2"));
    QCOMPARE(label("Label15"), QStringLiteral("6"));
    // Adding a member changes neither count.
    set().append();
    set().fieldByName(QStringLiteral("姓名")).setAsString(QStringLiteral("新人"));
    set().post();
    // Appending through the record set updates neither label.
    QCOMPARE(label("Label15"), QStringLiteral("6"));
    QCOMPARE(label("Label17"), QStringLiteral("2"));
}

void QueryPageTest::enterInValueBoxRunsQueryOnce()
{
    // Page 1 is shown so the key events reach visible widgets.
    program_->window->showPage(1);
    OpenCounter counter(set());
    counter.changes = 0; // linking sent one
    field()->setEditText(QStringLiteral("姓名"));
    value()->setFocus();
    // Typing alone never queries; only Return does, and Bri then matches O'Brien.
    QTest::keyClicks(value(), QStringLiteral("Bri"));
    QCOMPARE(counter.changes, 0);
    QTest::keyClick(value(), Qt::Key_Return);
    QCOMPARE(counter.changes, 1);
    QCOMPARE(label("Label17"), QStringLiteral("1"));
    // Enter in the field list does not query.
    field()->setFocus();
    QTest::keyClick(field(), Qt::Key_Return);
    QCOMPARE(counter.changes, 1);
}

void QueryPageTest::fieldListCompletesTypedPrefix()
{
    program_->window->showPage(1);
    // Completion happens in the combo box's own line edit.
    QLineEdit *box = field()->lineEdit();
    box->setFocus();
    box->clear();
    // Q completes to QQ with the added second Q selected, so further typing replaces it.
    QTest::keyClick(box, Qt::Key_Q);
    QCOMPARE(box->text(), QStringLiteral("QQ"));
    QCOMPARE(box->selectedText(), QStringLiteral("Q"));
    // Backspace deletes the selected completion and leaves the typed Q.
    QTest::keyClick(box, Qt::Key_Backspace); // removes the completion, completes nothing
    QCOMPARE(box->text(), QStringLiteral("Q"));
    box->clear();
    // Chinese comes from the input method.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("电"));
    QCoreApplication::sendEvent(box, &commit);
    QCOMPARE(box->text(), QStringLiteral("电子邮件"));
    QCOMPARE(box->selectedText(), QStringLiteral("子邮件"));
}

void QueryPageTest::doubleClickReturnsToEditPageWithThatMember()
{
    program_->window->showPage(1);
    auto *grid = program_->find<DBGrid>("DBGrid1");
    grid->setFocus();
    // Row 2 is the third member in register order, 王五.
    const QPoint cell = grid->visualRect(grid->model()->index(2, 1)).center();
    // A single click first makes the row current, then the double click switches to page 0, puts
    // focus on BtnExit and shows that member in DBEdit2.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell);
    QCOMPARE(program_->find<QTabWidget>("PageControl1")->currentIndex(), 0);
    QCOMPARE(QApplication::focusWidget(), program_->find<QWidget>("BtnExit"));
    QCOMPARE(program_->find<QLineEdit>("DBEdit2")->text(), QStringLiteral("王五"));
}

void QueryPageTest::gridFollowsEditPage()
{
    auto *grid = program_->find<DBGrid>("DBGrid1");
    // Two steps from the first record move the grid to row 2, and BtnFirst brings it back to row
    // 0.
    program_->find<QPushButton>("BtnNext")->click();
    program_->find<QPushButton>("BtnNext")->click();
    QCOMPARE(grid->currentIndex().row(), 2);
    program_->find<QPushButton>("BtnFirst")->click();
    QCOMPARE(grid->currentIndex().row(), 0);
}

void QueryPageTest::queryDropsPendingEdit()
{
    set().edit();
    set().fieldByName(QStringLiteral("姓名")).setAsString(QStringLiteral("未保存"));
    // A query with an edit pending raises no prompt; the edit is dropped, the set is back in
    // Browse and the first name reads 张三 again.
    query(QStringLiteral("姓名"), QString());
    QCOMPARE(program_->dialogs.boxes.size(), 0);
    QCOMPARE(set().state(), store::DataSetState::Browse);
    QCOMPARE(set().fieldByName(QStringLiteral("姓名")).displayText(), QStringLiteral("张三"));
}

QTEST_MAIN(QueryPageTest)
#include "tst_QueryPage.moc"
