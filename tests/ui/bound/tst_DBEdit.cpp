// Bound edits over a small register with text, integer, 16-bit and
// auto-increment columns.
#include "StoredValues.h"
#include "ui/main/bound/DBEdit.h"
#include "ui/main/bound/DBText.h"

#include "store/Connection.h"
#include "store/DataLink.h"
#include "store/Errors.h"
#include "store/RecordSet.h"
#include "store/sqlite/SqliteConnection.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QMenu>
#include <QTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>

namespace {

// Runs SQL straight through sqlite3 on the file at path, outside the store layer, so table setup
// and out-of-band changes never pass through the record set under test.
void exec(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    QVERIFY(sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK);
    char *error = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
    // On failure sqlite3_exec fills error with its message, which QVERIFY2 prints as the failure
    // text.
    QVERIFY2(rc == SQLITE_OK, error);
    sqlite3_close(db);
}

} // namespace

// Each test gets a fresh database from init: a table T with two rows, and a window holding one
// DBEdit per column, a DBText on ID and a button that can take focus. cleanup tears all of it down
// again.
class DBEditTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void showsCurrentRecordAndFollowsMoves();
    void typingStartsEditAndEscReloads();
    void undoAfterPostStartsEdit();
    void lengthLimitFollowsReopenedColumn();
    void longerStoredTextIsShownWholeAndKept();
    void contextMenuCommandsStartTheEdit_data();
    void contextMenuCommandsStartTheEdit();
    void characterFilterDropsWhatTheKindRefuses();
    void leavingWritesBackAndPostStores();
    void invalidTextIsRefusedAndKept();
    void readOnlyColumnStaysBrowsing();
    void numericTextAlignsRightUnlessFocused();
    void dbTextShowsIdAndEmptiesWhenClosed();

private:
    // Finds an edit by the object name init gives it, "edit_" followed by the column name as
    // written in the loop, for example "edit_ID"; an unknown name gives null.
    DBEdit *edit(const char *name) { return window_->findChild<DBEdit *>(QString::fromLatin1(name)); }

    // Holds t.db; it is reset last in cleanup so the file outlives the connection that has it
    // open.
    std::unique_ptr<QTemporaryDir> dir_;
    QString path_;
    std::unique_ptr<store::Connection> connection_;
    std::unique_ptr<store::RecordSet> set_;
    std::unique_ptr<store::DataSource> source_;
    // Owns the edits, the DBText and the button as Qt children, so button_ and idText_ below are
    // plain non-owning pointers.
    std::unique_ptr<QWidget> window_;
    QPushButton *button_ = nullptr;
    DBText *idText_ = nullptr;
};

void DBEditTest::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    path_ = dir_->filePath(QStringLiteral("t.db"));
    // AUTOINCREMENT numbers the rows 1 for Ann and 2 for Bob, which the WHERE ID=1 checks rely on.
    // VARCHAR(10) gives the 10-character typing limit, and SMALLINT gives the -32768 to 32767
    // range checked later.
    exec(path_, "CREATE TABLE T (ID INTEGER PRIMARY KEY AUTOINCREMENT, name VARCHAR(10), age INTEGER, small SMALLINT);"
                "INSERT INTO T (name, age, small) VALUES ('Ann', 30, 1), ('Bob', 40, 2);");
    connection_ = std::make_unique<store::Connection>(QStringLiteral("ADOConnection1"),
                                                      std::make_unique<store::sqlite::SqliteConnection>(path_));
    set_ = std::make_unique<store::RecordSet>(QStringLiteral("ADOQuery1"), *connection_);
    set_->addSql(QStringLiteral("select * from T"));
    // The set is opened before the data source and the edits are bound, so each edit first reads
    // the current record, Ann, when it is bound.
    set_->open();
    source_ = std::make_unique<store::DataSource>(QStringLiteral("DataSource1"));
    source_->setDataSet(set_.get());

    window_ = std::make_unique<QWidget>();
    int top = 0;
    // Edits are stacked 24 pixels apart, each 21 high; after the loop top is 4 * 24 = 96, where
    // the button goes.
    for (const char *column : {"name", "age", "small", "ID"}) {
        auto *e = new DBEdit(window_.get());
        e->setObjectName(QStringLiteral("edit_") + QString::fromLatin1(column));
        e->setGeometry(0, top, 120, 21);
        e->bind(source_.get(), QString::fromLatin1(column));
        top += 24;
    }
    idText_ = new DBText(window_.get());
    idText_->setObjectName(QStringLiteral("DBText1"));
    idText_->bind(source_.get(), QStringLiteral("ID"));
    button_ = new QPushButton(QStringLiteral("ok"), window_.get());
    button_->move(0, top);
    // Keyboard focus needs a shown, exposed and active window; the tests then poll for it with
    // QTRY_VERIFY because focus arrives through the event loop.
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    window_->activateWindow();
}

// Teardown runs in the reverse order of creation: widgets that are bound to the source go first,
// then the source, the set, its connection and last the directory holding the file.
void DBEditTest::cleanup()
{
    window_.reset();
    source_.reset();
    set_.reset();
    connection_.reset();
    dir_.reset();
}

void DBEditTest::showsCurrentRecordAndFollowsMoves()
{
    // Right after binding, the edits show record 1.
    QCOMPARE(edit("edit_name")->text(), QStringLiteral("Ann"));
    QCOMPARE(edit("edit_name")->cursorPosition(), 0); // a long text shows its start
    QCOMPARE(edit("edit_age")->text(), QStringLiteral("30"));
    set_->next();
    QCOMPARE(edit("edit_name")->text(), QStringLiteral("Bob"));
    // Closing leaves no record to show, so the edit is emptied and refuses typing.
    set_->close();
    QCOMPARE(edit("edit_name")->text(), QString());
    QVERIFY(edit("edit_name")->isReadOnly());
}

void DBEditTest::typingStartsEditAndEscReloads()
{
    DBEdit *name = edit("edit_name");
    name->setFocus();
    QTRY_VERIFY(name->hasFocus());
    // Position 3 is the end of "Ann", so the unshifted key appends a lowercase x.
    name->setCursorPosition(3);
    QTest::keyClick(name, Qt::Key_X);
    QCOMPARE(set_->state(), store::DataSetState::Edit);
    QCOMPARE(name->text(), QStringLiteral("Annx"));
    QTest::keyClick(name, Qt::Key_Escape);
    QCOMPARE(name->text(), QStringLiteral("Ann"));
    // Esc reloads the field value and selects all of it, so the next key press replaces the whole
    // text.
    QCOMPARE(name->selectedText(), QStringLiteral("Ann"));
    QCOMPARE(set_->state(), store::DataSetState::Edit); // Esc leaves the state alone
    set_->next();                                        // nothing changed: the edit is dropped
    QCOMPARE(storedValue(path_, QStringLiteral("SELECT name FROM T WHERE ID=1")), QStringLiteral("Ann"));
}

void DBEditTest::undoAfterPostStartsEdit()
{
    DBEdit *name = edit("edit_name");
    name->setFocus();
    QTRY_VERIFY(name->hasFocus());
    // Typing y gives "Anny", which the post then stores.
    name->setCursorPosition(3);
    QTest::keyClick(name, Qt::Key_Y);
    set_->post();
    QCOMPARE(set_->state(), store::DataSetState::Browse);
    // The edit still remembers the typing; undoing it is a change like any other.
    QTest::keySequence(name, QKeySequence::Undo);
    QCOMPARE(set_->state(), store::DataSetState::Edit);
    QCOMPARE(name->text(), QStringLiteral("Ann"));
    set_->post();
    QCOMPARE(storedValue(path_, QStringLiteral("SELECT name FROM T WHERE ID=1")), QStringLiteral("Ann"));
}

void DBEditTest::lengthLimitFollowsReopenedColumn()
{
    DBEdit *name = edit("edit_name");
    QCOMPARE(name->maxLength(), 10);
    name->setFocus();
    QTRY_VERIFY(name->hasFocus());
    name->selectAll();
    // Twelve letters go in over the selection; the last two are refused by the limit of 10.
    QTest::keyClicks(name, QStringLiteral("abcdefghijkl"));
    QCOMPARE(name->text(), QStringLiteral("abcdefghij"));
    set_->close();
    set_->clearSql();
    set_->addSql(QStringLiteral("select * from T"));
    set_->open();
    // Closing, replacing the SQL and reopening gives the edit its column again, and the limit is
    // read anew from it.
    QCOMPARE(name->maxLength(), 10);
}

// SQLite does not hold a text to its declared size, and other programs store
// longer ones. The size limits typing; what is stored is shown and kept whole.
void DBEditTest::longerStoredTextIsShownWholeAndKept()
{
    // Fourteen characters, four more than the declared size of 10.
    exec(path_, "UPDATE T SET name = '12345678901234' WHERE ID = 1");
    set_->close();
    set_->open();
    DBEdit *name = edit("edit_name");
    QCOMPARE(name->text(), QStringLiteral("12345678901234"));
    name->setFocus();
    QTRY_VERIFY(name->hasFocus());
    QCOMPARE(name->text(), QStringLiteral("12345678901234"));
    // With the cursor at the end, the 14-character text already fills the edit's limit.
    name->end(false);
    QTest::keyClick(name, Qt::Key_5); // no room to type more
    QCOMPARE(name->text(), QStringLiteral("12345678901234"));
    // Typing in the age column starts the edit, so the post below runs and must write the long
    // name back unchanged.
    QTest::keyClick(edit("edit_age"), Qt::Key_1); // another field changes
    set_->post();
    QCOMPARE(storedValue(path_, QStringLiteral("SELECT name FROM T WHERE ID=1")), QStringLiteral("12345678901234"));
    // Row 2 holds "Bob", three characters, so the column's size of 10 applies again.
    set_->next(); // a value within the size gets the size as its limit again
    QCOMPARE(name->maxLength(), 10);
}

void DBEditTest::contextMenuCommandsStartTheEdit_data()
{
    QTest::addColumn<QString>("command"); // as the menu shows it
    QTest::addColumn<QString>("after");
    // Starting from a stored "Annx": undo takes back the x, giving "Ann"; the redo row undoes
    // first and stores "Ann", so redo gives "Annx". Cut and delete empty the selected text, and
    // paste replaces it with the clipboard text "Zoe".
    QTest::newRow("undo") << QLineEdit::tr("&Undo") << "Ann";
    QTest::newRow("redo") << QLineEdit::tr("&Redo") << "Annx";
    QTest::newRow("cut") << QLineEdit::tr("Cu&t") << "";
    QTest::newRow("paste") << QLineEdit::tr("&Paste") << "Zoe";
    QTest::newRow("delete") << QLineEdit::tr("Delete") << "";
}

// In browse state every command of the edit's own menu that changes the text
// first starts the edit, as typing does; the others change nothing.
void DBEditTest::contextMenuCommandsStartTheEdit()
{
    QFETCH(QString, command);
    QFETCH(QString, after);
    // Undo and redo act on the edit's history, not on a selection, so only the other commands get
    // the whole text selected first.
    const bool history = command == QLineEdit::tr("&Undo") || command == QLineEdit::tr("&Redo");
    DBEdit *name = edit("edit_name");
    name->setFocus();
    QTRY_VERIFY(name->hasFocus());
    // Something to undo and to redo, then back in browse state.
    name->end(false);
    // End plus X makes "Annx". For the redo row, the undo right away restores "Ann" before the
    // post stores it, which leaves a redo pending.
    QTest::keyClick(name, Qt::Key_X);
    if (command == QLineEdit::tr("&Redo"))
        QTest::keySequence(name, QKeySequence::Undo);
    set_->post();
    QCOMPARE(set_->state(), store::DataSetState::Browse);
    QGuiApplication::clipboard()->setText(QStringLiteral("Zoe"));
    if (!history)
        name->selectAll();

    QStringList offered;
    // The menu runs its own event loop inside sendEvent, so a zero-delay timer fires inside that
    // loop. It collects every non-separator text, cutting off any shortcut part after the tab,
    // triggers the matching command and closes the menu so that sendEvent returns.
    QTimer::singleShot(0, this, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        for (QAction *action : menu->actions()) {
            const QString text = action->text().section(QLatin1Char('\t'), 0, 0);
            if (!action->isSeparator())
                offered << text;
            if (text == command)
                action->trigger();
        }
        menu->close();
    });
    // A keyboard-reason event at point (5, 5) of the edit opens the edit's own menu, as the menu
    // key would.
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5), name->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(name, &event);

    // Every command there is either one of those above or leaves the text alone.
    const QStringList known{QLineEdit::tr("&Undo"),  QLineEdit::tr("&Redo"),  QLineEdit::tr("Cu&t"),
                            QLineEdit::tr("&Copy"),  QLineEdit::tr("&Paste"), QLineEdit::tr("Delete"),
                            QLineEdit::tr("Select All")};
    // Runs after sendEvent has returned, so offered holds everything the menu listed.
    QVERIFY2(offered.contains(command), qPrintable(offered.join(QLatin1Char(' '))));
    for (const QString &other : offered)
        QVERIFY2(known.contains(other), qPrintable(other));
    QCOMPARE(name->text(), after);
    QCOMPARE(set_->state(), store::DataSetState::Edit);
    // Copies the shown text into the field. coalesce in the check below turns a NULL stored for an
    // empty text into '', so it can be compared with the empty after of the cut and delete rows.
    name->commitText(); // writing back needs edit state
    set_->post();
    QCOMPARE(storedValue(path_, QStringLiteral("SELECT coalesce(name, '') FROM T WHERE ID=1")), after);
}

void DBEditTest::characterFilterDropsWhatTheKindRefuses()
{
    DBEdit *age = edit("edit_age");
    age->setFocus();
    QTRY_VERIFY(age->hasFocus());
    // Position 2 is after "30"; the integer column refuses the letter.
    age->setCursorPosition(2);
    QTest::keyClick(age, Qt::Key_A);
    QCOMPARE(age->text(), QStringLiteral("30"));
    QCOMPARE(set_->state(), store::DataSetState::Browse); // a refused key starts nothing
    QTest::keyClick(age, Qt::Key_5);
    QCOMPARE(age->text(), QStringLiteral("305"));
    QCOMPARE(set_->state(), store::DataSetState::Edit);
}

void DBEditTest::leavingWritesBackAndPostStores()
{
    DBEdit *name = edit("edit_name");
    name->setFocus();
    QTRY_VERIFY(name->hasFocus());
    name->selectAll();
    // Chinese text arrives from the desktop's input method, not as key presses.
    QInputMethodEvent compose(QStringLiteral("zhangsan"), {});
    QCoreApplication::sendEvent(name, &compose);
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("张三"));
    QCoreApplication::sendEvent(name, &commit);
    QCOMPARE(name->text(), QStringLiteral("张三"));
    QCOMPARE(set_->state(), store::DataSetState::Edit);
    // The typed text stays in the edit until focus leaves it.
    QCOMPARE(set_->fieldByName(QStringLiteral("name")).value().toString(), QStringLiteral("Ann")); // not yet written
    button_->setFocus();
    QTRY_VERIFY(button_->hasFocus());
    // Looks the field up as "NAME", while the column is declared "name", and still finds it.
    QCOMPARE(set_->fieldByName(QStringLiteral("NAME")).value().toString(), QStringLiteral("张三"));
    set_->post();
    QCOMPARE(storedValue(path_, QStringLiteral("SELECT name FROM T WHERE ID=1")), QStringLiteral("张三"));
}

void DBEditTest::invalidTextIsRefusedAndKept()
{
    DBEdit *small = edit("edit_small");
    small->setFocus();
    QTRY_VERIFY(small->hasFocus());
    small->selectAll();
    // "1-" has a digit but cannot be read as an integer, so the conversion fails.
    QTest::keyClicks(small, QStringLiteral("1-"));
    try {
        small->commitText();
        QFAIL("an invalid integer was written");
    } catch (const store::ConversionError &e) {
        QCOMPARE(e.message(), QStringLiteral("'1-' is not a valid integer value for field 'small'"));
    }
    small->selectAll();
    // 70000 is larger than 32767, the SMALLINT maximum named in the message.
    QTest::keyClicks(small, QStringLiteral("70000"));
    try {
        small->commitText();
        QFAIL("a value out of range was written");
    } catch (const store::ConversionError &e) {
        QCOMPARE(e.message(),
                 QStringLiteral("70000 is not a valid value for field 'small'. The allowed range is -32768 to 32767"));
    }
    QCOMPARE(small->text(), QStringLiteral("70000")); // the typed text stays for correcting
    // The post gathers the same text and fails the same way, keeping edit state.
    QVERIFY_THROWS_EXCEPTION(store::ConversionError, set_->post());
    QCOMPARE(set_->state(), store::DataSetState::Edit);
    small->selectAll();
    QTest::keyClicks(small, QStringLiteral("7"));
    // "7" replaces the whole text, so the post converts and stores it.
    set_->post();
    QCOMPARE(storedValue(path_, QStringLiteral("SELECT small FROM T WHERE ID=1")), QStringLiteral("7"));
}

void DBEditTest::readOnlyColumnStaysBrowsing()
{
    DBEdit *id = edit("edit_ID");
    id->setFocus();
    QTRY_VERIFY(id->hasFocus());
    // The auto-increment ID column takes no typing, so the key is dropped and no edit starts.
    QTest::keyClick(id, Qt::Key_5);
    QCOMPARE(id->text(), QStringLiteral("1"));
    QCOMPARE(set_->state(), store::DataSetState::Browse);
}

void DBEditTest::numericTextAlignsRightUnlessFocused()
{
    DBEdit *age = edit("edit_age");
    // An unfocused number column is right-aligned and text stays left-aligned; focus turns the
    // number left, where typing happens.
    QVERIFY(age->alignment() & Qt::AlignRight);
    QVERIFY(edit("edit_name")->alignment() & Qt::AlignLeft);
    age->setFocus();
    QTRY_VERIFY(age->hasFocus());
    QVERIFY(age->alignment() & Qt::AlignLeft);
}

void DBEditTest::dbTextShowsIdAndEmptiesWhenClosed()
{
    // The DBText follows the ID of the current record: 1, then 2 after last(). A record added by
    // append has no ID yet and shows empty, as a closed set does.
    QCOMPARE(idText_->text(), QStringLiteral("1"));
    set_->last();
    QCOMPARE(idText_->text(), QStringLiteral("2"));
    set_->append();
    QCOMPARE(idText_->text(), QString());
    set_->close();
    QCOMPARE(idText_->text(), QString());
}

QTEST_MAIN(DBEditTest)
#include "tst_DBEdit.moc"
