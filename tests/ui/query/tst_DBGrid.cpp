// The read-only grid over a small register: it shows the record set's rows,
// moves its cursor, follows moves made elsewhere and never changes data.
#include "StoredValues.h"
#include "ui/main/query/DBGrid.h"
#include "ui/main/query/RecordSetModel.h"

#include "store/Connection.h"
#include "store/DataLink.h"
#include "store/RecordSet.h"
#include "store/RegisterFile.h"
#include "store/sqlite/SqliteConnection.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>

// Each test gets a fresh register file from store::createRegister with three Contact rows, only
// the first with a photo, and a 600x300 grid bound through a data source to "select * from
// Contact".
class DBGridTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void showsFieldsAndCells();
    void hugeDeclaredSizesGiveWideButBoundedColumns();
    void keysAndClicksMoveTheRecordSet();
    void followsMovesMadeElsewhere();
    void neverChangesData();
    void escCancelsPendingChange();
    void leavingUntouchedNewRowDropsIt();
    void indicatorShowsState();
    void doubleClickAnywhereRunsHandler();

private:
    // Counts rows in the file itself rather than in the record set, so it shows whether anything
    // reached the database.
    int memberCount() const;
    // The cell's rectangle in viewport coordinates, used as the target of mouse clicks.
    QRect cellRect(int row, int column) const { return grid_->visualRect(grid_->model()->index(row, column)); }

    std::unique_ptr<QTemporaryDir> dir_;
    QString path_;
    std::unique_ptr<store::Connection> connection_;
    std::unique_ptr<store::RecordSet> set_;
    std::unique_ptr<store::DataSource> source_;
    std::unique_ptr<DBGrid> grid_;
};

void DBGridTest::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    path_ = dir_->filePath(QStringLiteral("Contact.db"));
    store::createRegister(path_);
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(path_).constData(), &db);
    // Only 张三 gets a photo blob; the other two rows leave 照片 NULL.
    sqlite3_exec(db,
                 "INSERT INTO Contact (姓名, QQ, 照片) VALUES ('张三', '100', x'FFD8FFD9');"
                 "INSERT INTO Contact (姓名, QQ) VALUES ('李四', '200'), ('王五', '300');",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
    connection_ = std::make_unique<store::Connection>(QStringLiteral("ADOConnection1"),
                                                      std::make_unique<store::sqlite::SqliteConnection>(path_));
    set_ = std::make_unique<store::RecordSet>(QStringLiteral("ADOQuery1"), *connection_);
    set_->addSql(QStringLiteral("select * from Contact"));
    set_->open();
    source_ = std::make_unique<store::DataSource>(QStringLiteral("DataSource1"));
    source_->setDataSet(set_.get());
    grid_ = std::make_unique<DBGrid>();
    grid_->resize(600, 300);
    grid_->bind(source_.get());
    grid_->show();
    QVERIFY(QTest::qWaitForWindowExposed(grid_.get()));
    // Key clicks in the tests go to the grid, and it needs focus to act on them.
    grid_->setFocus();
}

// Grid first, since it is bound to the source; the file's directory goes last.
void DBGridTest::cleanup()
{
    grid_.reset();
    source_.reset();
    set_.reset();
    connection_.reset();
    dir_.reset();
}

int DBGridTest::memberCount() const
{
    return storedValue(path_, QStringLiteral("SELECT count(*) FROM Contact")).toInt();
}

void DBGridTest::showsFieldsAndCells()
{
    QAbstractItemModel *model = grid_->model();
    // The register's Contact table gives 13 columns; column 1 is 姓名 and column 12 is 照片.
    QCOMPARE(model->columnCount(), 13);
    QCOMPARE(model->rowCount(), 3);
    QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("姓名"));
    QCOMPARE(model->index(1, 1).data().toString(), QStringLiteral("李四"));
    // The row with a stored photo shows "(BLOB)"; a NULL photo shows "(Blob)".
    QCOMPARE(model->index(0, 12).data().toString(), QStringLiteral("(BLOB)"));
    QCOMPARE(model->index(1, 12).data().toString(), QStringLiteral("(Blob)"));
    // The numeric ID cell aligns right and the text cell left, while titles always align left.
    QVERIFY(model->index(0, 0).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight);
    QVERIFY(model->index(0, 1).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignLeft);
    QVERIFY(grid_->horizontalHeader()->defaultAlignment() & Qt::AlignLeft);
    // Columns are at least as wide as their titles.
    const QFontMetrics metrics(grid_->horizontalHeader()->font());
    QVERIFY(grid_->columnWidth(1) >= metrics.horizontalAdvance(QStringLiteral("姓名")));
}

// A column is as wide as its declared size in average characters; a size
// of a thousand million does not overflow into a narrow or negative width.
void DBGridTest::hugeDeclaredSizesGiveWideButBoundedColumns()
{
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(path_).constData(), &db);
    // Columns a and b declare sizes near the top of the 32-bit range; c declares 20 and is the
    // normal case to compare with.
    sqlite3_exec(db, "CREATE TABLE W (k INTEGER PRIMARY KEY, a VARCHAR(2147483647), b VARCHAR(1000000000), c VARCHAR(20));"
                     "INSERT INTO W VALUES (1, 'x', 'y', 'z');",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
    set_->close();
    set_->clearSql();
    set_->addSql(QStringLiteral("select * from W"));
    set_->open();
    const int average = QFontMetrics(grid_->font()).averageCharWidth();
    // Column 3 is c: 20 average characters plus 4 pixels.
    QCOMPARE(grid_->columnWidth(3), 20 * average + 4);
    for (int column : {1, 2}) {
        // Each huge column is still wider than 100 characters and stays within 32767 pixels, the
        // bound that keeps it from overflowing.
        QVERIFY(grid_->columnWidth(column) > 100 * average);
        QVERIFY(grid_->columnWidth(column) <= 32767);
    }
    QCOMPARE(grid_->model()->index(0, 2).data().toString(), QStringLiteral("y"));
}

void DBGridTest::keysAndClicksMoveTheRecordSet()
{
    // Down moves from row 0 to 1, and Ctrl+End moves to the last row, 2.
    QTest::keyClick(grid_.get(), Qt::Key_Down);
    QCOMPARE(set_->currentRow(), 1);
    QTest::keyClick(grid_.get(), Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(set_->currentRow(), 2);
    // Clicking a cell moves both the record and the grid's current column.
    QTest::mouseClick(grid_->viewport(), Qt::LeftButton, {}, cellRect(0, 2).center());
    QCOMPARE(set_->currentRow(), 0);
    QCOMPARE(grid_->currentIndex().column(), 2);
    // A click on a title does not move the record.
    QTest::mouseClick(grid_->horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(20, 5));
    QCOMPARE(set_->currentRow(), 0);
}

void DBGridTest::followsMovesMadeElsewhere()
{
    set_->last();
    QCOMPARE(grid_->currentIndex().row(), 2);
    set_->first();
    QCOMPARE(grid_->currentIndex().row(), 0);
    set_->close();
    QCOMPARE(grid_->model()->rowCount(), 0);
    set_->open();
    QCOMPARE(grid_->model()->rowCount(), 3);
    // After a reopen the set is back on its first record, and the grid follows.
    QCOMPARE(grid_->currentIndex().row(), 0);
}

void DBGridTest::neverChangesData()
{
    // Keys that add, insert or delete rows in an editable grid change nothing here; Down past the
    // last row adds none.
    QTest::keyClick(grid_.get(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(grid_.get(), Qt::Key_Down); // past the last row: no new row
    QTest::keyClick(grid_.get(), Qt::Key_Insert);
    QTest::keyClick(grid_.get(), Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(set_->state(), store::DataSetState::Browse);
    QCOMPARE(grid_->model()->rowCount(), 3);

    // Typing opens a cell editor whose text cannot be changed.
    grid_->setCurrentIndex(grid_->model()->index(2, 1));
    // Return on row 2, column 1 opens the read-only editor over 王五.
    QTest::keyClick(grid_.get(), Qt::Key_Return);
    auto *editor = grid_->findChild<QLineEdit *>();
    QVERIFY(editor);
    QVERIFY(editor->isReadOnly());
    QCOMPARE(editor->text(), QStringLiteral("王五"));
    QTest::keyClicks(editor, QStringLiteral("xyz"));
    QCOMPARE(editor->text(), QStringLiteral("王五"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCOMPARE(set_->state(), store::DataSetState::Browse);
    QCOMPARE(memberCount(), 3);
}

// A change made through the record set shows in the grid at once; Esc in the grid cancels it, and
// the cell shows the stored value again.
void DBGridTest::escCancelsPendingChange()
{
    set_->edit();
    set_->fieldByName(QStringLiteral("姓名")).setAsString(QStringLiteral("改"));
    QCOMPARE(grid_->model()->index(0, 1).data().toString(), QStringLiteral("改"));
    QTest::keyClick(grid_.get(), Qt::Key_Escape);
    QCOMPARE(set_->state(), store::DataSetState::Browse);
    QCOMPARE(grid_->model()->index(0, 1).data().toString(), QStringLiteral("张三"));
}

void DBGridTest::leavingUntouchedNewRowDropsIt()
{
    // append adds a fourth row at index 3 and makes it current.
    set_->append();
    QCOMPARE(grid_->model()->rowCount(), 4);
    QCOMPARE(grid_->currentIndex().row(), 3);
    // Moving up from the untouched new row cancels the insert, so row 2 is current and nothing is
    // stored.
    QTest::keyClick(grid_.get(), Qt::Key_Up);
    QCOMPARE(set_->state(), store::DataSetState::Browse);
    QCOMPARE(grid_->model()->rowCount(), 3);
    QCOMPARE(set_->currentRow(), 2);
    QCOMPARE(grid_->currentIndex().row(), 2);
    QCOMPARE(memberCount(), 3);
}

void DBGridTest::indicatorShowsState()
{
    QAbstractItemModel *model = grid_->model();
    // Only the current row's title carries a mark, and RecordSetModel::indicatorMark gives the
    // mark for each state; the appended row at index 3 carries the insert mark.
    QCOMPARE(model->headerData(0, Qt::Vertical).toString(), RecordSetModel::indicatorMark(store::DataSetState::Browse));
    QCOMPARE(model->headerData(1, Qt::Vertical).toString(), QString());
    set_->edit();
    QCOMPARE(model->headerData(0, Qt::Vertical).toString(), RecordSetModel::indicatorMark(store::DataSetState::Edit));
    set_->append();
    QCOMPARE(model->headerData(3, Qt::Vertical).toString(), RecordSetModel::indicatorMark(store::DataSetState::Insert));
}

void DBGridTest::doubleClickAnywhereRunsHandler()
{
    int runs = 0;
    // The handler counts runs: a double click on a cell, on a title and on the empty area each
    // runs it once.
    grid_->onDblClick = [&runs] { ++runs; };
    // A real double click starts with a single click.
    QTest::mouseClick(grid_->viewport(), Qt::LeftButton, {}, cellRect(1, 1).center());
    QTest::mouseDClick(grid_->viewport(), Qt::LeftButton, {}, cellRect(1, 1).center());
    QCOMPARE(runs, 1);
    QCOMPARE(set_->currentRow(), 1); // the first click moved the record
    // A double click on a title runs the handler but leaves the record on row 1.
    QTest::mouseDClick(grid_->horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(20, 5));
    QCOMPARE(runs, 2);
    QCOMPARE(set_->currentRow(), 1);
    QTest::mouseDClick(grid_->viewport(), Qt::LeftButton, {}, QPoint(590, 280)); // empty area
    QCOMPARE(runs, 3);
}

QTEST_MAIN(DBGridTest)
#include "tst_DBGrid.moc"
