// The tools menu's backup and import through the file choosers: what a backup
// file holds and when it is written or left alone, what an import shows, that
// changes to imported rows never reach the register, and how both commands
// fail.
#include "ProgramUnderTest.h"
#include "StoredValues.h"
#include "store/Connection.h"
#include "store/RecordSet.h"
#include "store/xml/RecordSetFile.h"
#include "ui/main/WorkProgress.h"
#include "ui/main/query/DBGrid.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>
#endif

using store::DataSetState;

namespace {

const QString kBackupFilters = QStringLiteral("数据库备份文件(*.xml)");

// The bytes of a file, or nullopt when it cannot be read.
std::optional<QByteArray> bytesOf(const QString &path)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return std::nullopt;
    return in.readAll();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
}

// Catches the progress dialog as it shows.
struct ProgressWatch : QObject {
    struct Seen {
        QString label;
        Qt::WindowModality modality;
        bool cancelButton;
    };
    QList<Seen> seen;

    ProgressWatch() { qApp->installEventFilter(this); }
    ~ProgressWatch() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            if (auto *dialog = qobject_cast<QProgressDialog *>(watched))
                seen.append({dialog->labelText(), dialog->windowModality(),
                             dialog->findChild<QPushButton *>() != nullptr});
        return false;
    }
};

} // namespace

class BackupImportTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setApplicationName(QStringLiteral("通讯录管理")); }
    void cleanup()
    {
        program_.reset();
        WorkProgress::setShowAfter(std::chrono::milliseconds(500));
    }

    void backupAfterQueryHoldsTheMatchingRows();
    void backupWritesXmlWhateverTheName_data();
    void backupWritesXmlWhateverTheName();
    void backupPostsAChangedEditFirst();
    void backupDropsAnUnchangedEdit();
    void backupStopsWhenTheEditCannotBePosted();
    void failedWriteKeepsThePreviousBackup();
    void backupToANameThatCannotBeAFile_data();
    void backupToANameThatCannotBeAFile();
    void backupOverAReadOnlyFileIsRefused();
    void backupOfAClosedRecordSetWritesNothing();
    void importShowsTheFileAndLeavesCountsAlone();
    void editsOfImportedRowsStayInMemory();
    void backupAfterImportWritesTheImportedRows();
    void secondImportReplacesTheFirst();
    void importDropsAPendingEdit();
    void unreadableImportLeavesRecordSetClosed_data();
    void unreadableImportLeavesRecordSetClosed();
    void importOfOtherColumnsReportsWhatThePagesMiss();
    void importConnectsToTheRegisterFirst();
    void cancelledDialogChangesNothing_data();
    void cancelledDialogChangesNothing();
    void longWorkShowsModalProgress();
    void progressOfAmountsBeyondInt();

private:
    void start(const QStringList &members)
    {
        program_ = std::make_unique<ProgramUnderTest>();
        QVERIFY(program_->folder.createRegister(members));
        program_->start();
        QVERIFY(program_->showActive());
    }
    QString db() const { return program_->folder.registerPath(); }
    QString file(const QString &name) const { return program_->folder.path() + QLatin1Char('/') + name; }
    template <typename T = QWidget>
    T *find(const char *name) const { return program_->find<T>(name); }
    void run(const char *item) { find<QAction>(item)->trigger(); }
    void click(const char *button) { QTest::mouseClick(find<QPushButton>(button), Qt::LeftButton); }
    // Backs up to `path` through the save chooser.
    void backup(const QString &path)
    {
        program_->dialogs.chooseNext(path);
        run("N15");
    }
    void import(const QString &path)
    {
        program_->dialogs.chooseNext(path);
        run("N16");
    }
    void query(const QString &field, const QString &value)
    {
        find<QComboBox>("CBBQueryField")->setEditText(field);
        find<QLineEdit>("EditFiledValue")->setText(value);
        click("BtnQuery");
    }
    // Types over a bound edit's text, Chinese through the input method; the
    // text is not yet in the field.
    void typeInto(const char *edit, const QString &text)
    {
        auto *box = find<QLineEdit>(edit);
        box->setFocus();
        box->selectAll();
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QCoreApplication::sendEvent(box, &commit);
    }
    QString shown(const char *edit) const { return find<QLineEdit>(edit)->text(); }
    QStringList errors() const { return program_->dialogs.texts(FakeDialogs::Kind::Error); }
    store::RecordSet &set() const { return program_->dataModule->ADOQuery1; }
    QStringList storedNames() const
    {
        return storedRows(db(), QStringLiteral("SELECT 姓名 FROM Contact ORDER BY ID"));
    }
    // The names the record set shows, first to last, leaving the cursor on the last row.
    QStringList shownNames()
    {
        QStringList names;
        auto *grid = find<DBGrid>("DBGrid1");
        for (int row = 0; row < grid->model()->rowCount(); ++row)
            names << set().rowValue(row, set().fieldByName(QStringLiteral("姓名"))).toString();
        return names;
    }
    // The names a backup file holds, read back as an import reads it.
    static QStringList namesInFile(const QString &path)
    {
        const auto rows = store::xml::readRecordSetFile(path);
        int column = -1;
        for (size_t c = 0; c < rows->columns().size(); ++c)
            if (rows->columns()[c].name == QStringLiteral("姓名"))
                column = int(c);
        QStringList names;
        for (int row = 0; column >= 0 && row < rows->rowCount(); ++row)
            names << rows->value(row, column).toString();
        return names;
    }
    // Files in the scratch folder besides the register's folder.
    QStringList folderFiles() const
    {
        return QDir(program_->folder.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    std::unique_ptr<ProgramUnderTest> program_;
};

// A backup writes the record set as it is, so after a query only the rows
// found; the current row stays where it was.
void BackupImportTest::backupAfterQueryHoldsTheMatchingRows()
{
    start({"张三", "李四", "张五", "王六", "小张"});
    query(QStringLiteral("姓名"), QStringLiteral("张"));
    QCOMPARE(set().recordCount(), 3);
    click("BtnNext");
    QCOMPARE(shown("DBEdit2"), QStringLiteral("张五"));

    backup(file(QStringLiteral("found.xml")));
    QCOMPARE(errors(), QStringList());
    QCOMPARE(program_->dialogs.fileRequests.size(), 1);
    const Dialogs::FileRequest &request = program_->dialogs.fileRequests.first();
    QVERIFY(request.save);
    QCOMPARE(request.nameFilters, kBackupFilters);
    QCOMPARE(request.defaultSuffix, QStringLiteral("xml"));
    QCOMPARE(namesInFile(file(QStringLiteral("found.xml"))), (QStringList{"张三", "张五", "小张"}));
    QCOMPARE(set().state(), DataSetState::Browse);
    QCOMPARE(set().currentRow(), 1);
    QCOMPARE(shown("DBEdit2"), QStringLiteral("张五"));
    // The chosen name is where the chooser starts next time.
    backup(file(QStringLiteral("again.xml")));
    QCOMPARE(program_->dialogs.fileRequests.last().startName, file(QStringLiteral("found.xml")));
}

// An existing file is replaced without a question; the content is XML under
// any extension, and no temporary file is left beside it.
void BackupImportTest::backupWritesXmlWhateverTheName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("before"); // empty: no such file yet
    QTest::newRow("new .xml") << "backup.xml" << QByteArray();
    QTest::newRow("over an old backup") << "backup.xml" << QByteArray("<xml>an older backup</xml>");
    QTest::newRow("over a larger file") << "backup.xml" << QByteArray(200000, 'x');
    QTest::newRow("other extension") << "backup.txt" << QByteArray();
    QTest::newRow("upper-case extension") << "BACKUP.XML" << QByteArray("old");
    QTest::newRow("no extension") << "backup" << QByteArray();
}

void BackupImportTest::backupWritesXmlWhateverTheName()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, before);
    start({"张三", "李四"});
    const QString target = file(name);
    if (!before.isEmpty())
        QVERIFY(writeFile(target, before));
    backup(target);
    QCOMPARE(errors(), QStringList());
    const std::optional<QByteArray> written = bytesOf(target);
    QVERIFY(written);
    QVERIFY2(written->startsWith("<xml "), written->left(40).constData());
    QCOMPARE(namesInFile(target), (QStringList{"张三", "李四"}));
    QCOMPARE(folderFiles(), QStringList{name});
}

// A changed edit is posted first, so the register and the file both hold the
// typed text, which was still in the edit box when the command ran.
void BackupImportTest::backupPostsAChangedEditFirst()
{
    start({"张三", "李四"});
    click("BtnNext");
    typeInto("DBEdit2", QStringLiteral("Lisi"));
    QCOMPARE(set().state(), DataSetState::Edit);

    backup(file(QStringLiteral("b.xml")));
    QCOMPARE(errors(), QStringList());
    QCOMPARE(set().state(), DataSetState::Browse);
    QCOMPARE(storedNames(), (QStringList{"张三", "Lisi"}));
    QCOMPARE(namesInFile(file(QStringLiteral("b.xml"))), (QStringList{"张三", "Lisi"}));
    QCOMPARE(shown("DBEdit2"), QStringLiteral("Lisi"));
}

// A new row nothing was typed into is dropped, and not written anywhere.
void BackupImportTest::backupDropsAnUnchangedEdit()
{
    start({"张三"});
    click("BtnAdd");
    QCOMPARE(set().state(), DataSetState::Insert);
    backup(file(QStringLiteral("b.xml")));
    QCOMPARE(errors(), QStringList());
    QCOMPARE(set().state(), DataSetState::Browse);
    QCOMPARE(set().recordCount(), 1);
    QCOMPARE(storedNames(), QStringList{"张三"});
    QCOMPARE(namesInFile(file(QStringLiteral("b.xml"))), QStringList{"张三"});
}

// The register refuses the change: the error is shown, the edit goes on with
// its text, and the previous backup of that name is untouched.
void BackupImportTest::backupStopsWhenTheEditCannotBePosted()
{
    program_ = std::make_unique<ProgramUnderTest>();
    QVERIFY(program_->folder.createTable(QStringLiteral(
        "ID INTEGER PRIMARY KEY AUTOINCREMENT, 姓名 VARCHAR(50) NOT NULL, 性别 VARCHAR(4), 生日 VARCHAR(20), "
        "住址 VARCHAR(100), 家庭电话 VARCHAR(30), 工作单位 VARCHAR(100), 移动电话 VARCHAR(30), 电子邮件 VARCHAR(100), "
        "QQ VARCHAR(20), 昵称 VARCHAR(50), 邮政编码 VARCHAR(10), 照片 LONGBINARY")));
    QVERIFY(writeBytes(db(), QStringLiteral("INSERT INTO Contact (姓名, 照片) VALUES ('张三', ?)"), std::nullopt));
    program_->start();
    QVERIFY(program_->showActive());
    const QString target = file(QStringLiteral("b.xml"));
    QVERIFY(writeFile(target, "previous backup"));

    click("BtnAdd");
    typeInto("DBEdit3", QStringLiteral("男")); // a new member without the required name
    backup(target);
    QCOMPARE(errors(), QStringList{"NOT NULL constraint failed: Contact.姓名."});
    QCOMPARE(set().state(), DataSetState::Insert);
    QCOMPARE(shown("DBEdit3"), QStringLiteral("男"));
    QCOMPARE(bytesOf(target), QByteArray("previous backup"));
    QCOMPARE(folderFiles(), QStringList{"b.xml"});
}

// The file cannot be written to its end: the error is shown and the backup of
// that name from before is still there byte for byte, with nothing beside it.
void BackupImportTest::failedWriteKeepsThePreviousBackup()
{
#ifdef Q_OS_UNIX
    // Forty members make a backup larger than the limit below.
    QStringList members;
    for (int i = 1; i <= 40; ++i)
        members << QStringLiteral("会员%1").arg(i);
    start(members);
    const QString target = file(QStringLiteral("b.xml"));
    const QByteArray previous("<xml>the backup of last week</xml>");
    QVERIFY(writeFile(target, previous));

    // A file-size limit stands for a full disk: writes past 1 KiB fail.
    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 1024;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    backup(target);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    QCOMPARE(errors().size(), 1);
    QVERIFY2(errors().first().startsWith(QStringLiteral("Cannot write file \"%1\". ").arg(target)),
             qPrintable(errors().first()));
    QCOMPARE(bytesOf(target), previous);
    QCOMPARE(folderFiles(), QStringList{"b.xml"});
    QCOMPARE(set().state(), DataSetState::Browse);
    QCOMPARE(shown("DBEdit2"), QStringLiteral("会员1"));

    // With room again the same backup succeeds.
    backup(target);
    QCOMPARE(errors().size(), 1);
    QCOMPARE(namesInFile(target), members);
#else
    QSKIP("the file-size limit that stands for a full disk is POSIX");
#endif
}

// A name that cannot be a file: the error names it, and nothing is made.
void BackupImportTest::backupToANameThatCannotBeAFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("in a missing folder") << "no-such-folder/b.xml";
    QTest::newRow("a folder") << "folder.xml";
}

void BackupImportTest::backupToANameThatCannotBeAFile()
{
    QFETCH(QString, name);
    start({"张三"});
    QVERIFY(QDir().mkpath(file(QStringLiteral("folder.xml"))));
    const QString target = file(name);
    backup(target);
    QCOMPARE(errors().size(), 1);
    QVERIFY2(errors().first().startsWith(QStringLiteral("Cannot create file \"%1\". ").arg(target)),
             qPrintable(errors().first()));
    QVERIFY(!QFileInfo(target).isFile());
    QVERIFY(!QDir(file(QStringLiteral("no-such-folder"))).exists());
    QCOMPARE(folderFiles(), QStringList());
    QVERIFY(QDir(file(QStringLiteral("folder.xml"))).isEmpty());
}

// A backup the user made read-only stays: the new one is not renamed over it.
void BackupImportTest::backupOverAReadOnlyFileIsRefused()
{
#ifdef Q_OS_UNIX
    if (geteuid() == 0)
        QSKIP("root may write any file");
#endif
    start({"张三"});
    const QString target = file(QStringLiteral("kept.xml"));
    QVERIFY(writeFile(target, "kept"));
    QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    backup(target);
    QCOMPARE(errors(), QStringList{QStringLiteral("Cannot create file \"%1\". Permission denied.").arg(target)});
    QCOMPARE(bytesOf(target), QByteArray("kept"));
    QCOMPARE(folderFiles(), QStringList{"kept.xml"});
}

// After a failed import the record set is closed: the chooser still shows,
// then the closed-record-set error stops the backup before any file is made.
void BackupImportTest::backupOfAClosedRecordSetWritesNothing()
{
    start({"张三"});
    import(file(QStringLiteral("missing.xml")));
    QCOMPARE(errors().size(), 1);
    QVERIFY(!set().isOpen());
    backup(file(QStringLiteral("b.xml")));
    QCOMPARE(program_->dialogs.fileRequests.size(), 2);
    QCOMPARE(errors().size(), 2);
    QCOMPARE(errors().last(), QStringLiteral("ADOQuery1: Cannot perform this operation on a closed dataset."));
    QVERIFY(!QFile::exists(file(QStringLiteral("b.xml"))));
}

// An import shows the file's rows on every page at once, first row current;
// the field list and both counts keep what they showed.
void BackupImportTest::importShowsTheFileAndLeavesCountsAlone()
{
    start({"张三", "李四", "张五", "王六"});
    query(QStringLiteral("姓名"), QStringLiteral("张"));
    const QString saved = file(QStringLiteral("two.xml"));
    backup(saved);
    click("BtnAll");
    click("BtnLast");
    const QStringList fieldList = [this] {
        QStringList items;
        auto *list = find<QComboBox>("CBBQueryField");
        for (int i = 0; i < list->count(); ++i)
            items << list->itemText(i);
        return items;
    }();

    import(saved);
    QCOMPARE(errors(), QStringList());
    const Dialogs::FileRequest &request = program_->dialogs.fileRequests.last();
    QVERIFY(!request.save);
    QCOMPARE(request.nameFilters, kBackupFilters);
    QCOMPARE(set().state(), DataSetState::Browse);
    QCOMPARE(set().currentRow(), 0);
    QVERIFY(set().bof());
    QCOMPARE(shown("DBEdit2"), QStringLiteral("张三"));
    QCOMPARE(find<QLabel>("DBText1")->text(), QStringLiteral("1"));
    QCOMPARE(find<DBGrid>("DBGrid1")->model()->rowCount(), 2);
    QCOMPARE(shownNames(), (QStringList{"张三", "张五"}));
    QCOMPARE(find<QLabel>("Label15")->text(), QStringLiteral("4"));
    QCOMPARE(find<QLabel>("Label17")->text(), QStringLiteral("2"));
    auto *list = find<QComboBox>("CBBQueryField");
    QCOMPARE(list->count(), fieldList.size());
    for (int i = 0; i < list->count(); ++i)
        QCOMPARE(list->itemText(i), fieldList[i]);
}

// Edit, append, post and delete work on the imported rows with the usual
// rules and never reach the register; "显示所有" returns to it, and from then
// on changes are written again.
void BackupImportTest::editsOfImportedRowsStayInMemory()
{
    start({"张三", "李四", "王五"});
    const QString saved = file(QStringLiteral("all.xml"));
    backup(saved);
    import(saved);
    QCOMPARE(errors(), QStringList());

    click("BtnNext");
    click("BtnEdit");
    typeInto("DBEdit2", QStringLiteral("李四改"));
    click("BtnSave");
    QCOMPARE(shown("DBEdit2"), QStringLiteral("李四改"));
    click("BtnAdd");
    typeInto("DBEdit2", QStringLiteral("新人"));
    click("BtnFirst"); // leaving the new row posts it
    program_->dialogs.answerNext(true);
    click("BtnDelete");
    QCOMPARE(errors(), QStringList());
    QCOMPARE(shownNames(), (QStringList{"李四改", "王五", "新人"}));
    QCOMPARE(storedNames(), (QStringList{"张三", "李四", "王五"}));

    run("N10");
    QCOMPARE(errors(), QStringList());
    QCOMPARE(shownNames(), (QStringList{"张三", "李四", "王五"}));
    QCOMPARE(shown("DBEdit2"), QStringLiteral("张三"));
    typeInto("DBEdit2", QStringLiteral("张三丰"));
    click("BtnSave");
    QCOMPARE(storedNames(), (QStringList{"张三丰", "李四", "王五"}));
    // The file itself is only read by an import.
    QCOMPARE(namesInFile(saved), (QStringList{"张三", "李四", "王五"}));
}

// A backup of imported rows writes them in their current form.
void BackupImportTest::backupAfterImportWritesTheImportedRows()
{
    start({"张三", "李四", "王五"});
    const QString first = file(QStringLiteral("first.xml"));
    backup(first);
    import(first);
    typeInto("DBEdit2", QStringLiteral("张三改"));
    click("BtnSave");
    click("BtnNext");
    program_->dialogs.answerNext(true);
    click("BtnDelete");
    click("BtnAdd");
    typeInto("DBEdit2", QStringLiteral("新人"));

    const QString second = file(QStringLiteral("second.xml"));
    backup(second); // posts the new row first
    QCOMPARE(errors(), QStringList());
    QCOMPARE(namesInFile(second), (QStringList{"张三改", "王五", "新人"}));
    QCOMPARE(storedNames(), (QStringList{"张三", "李四", "王五"}));
    // And that file imports as it was written.
    import(second);
    QCOMPARE(errors(), QStringList());
    QCOMPARE(shownNames(), (QStringList{"张三改", "王五", "新人"}));
}

void BackupImportTest::secondImportReplacesTheFirst()
{
    start({"张三", "李四", "王五"});
    const QString all = file(QStringLiteral("all.xml"));
    backup(all);
    query(QStringLiteral("姓名"), QStringLiteral("王"));
    const QString one = file(QStringLiteral("one.xml"));
    backup(one);
    click("BtnAll");

    import(all);
    QCOMPARE(shownNames(), (QStringList{"张三", "李四", "王五"}));
    click("BtnLast");
    import(one);
    QCOMPARE(errors(), QStringList());
    QCOMPARE(shownNames(), QStringList{"王五"});
    QCOMPARE(set().currentRow(), 0);
    QCOMPARE(shown("DBEdit2"), QStringLiteral("王五"));
}

// A pending change is dropped without a question, here and in the register.
void BackupImportTest::importDropsAPendingEdit()
{
    start({"张三", "李四"});
    const QString saved = file(QStringLiteral("all.xml"));
    backup(saved);
    typeInto("DBEdit2", QStringLiteral("改了"));
    QCOMPARE(set().state(), DataSetState::Edit);
    import(saved);
    QCOMPARE(errors(), QStringList());
    QCOMPARE(program_->dialogs.count(FakeDialogs::Kind::Warning), 0);
    QCOMPARE(set().state(), DataSetState::Browse);
    QCOMPARE(shown("DBEdit2"), QStringLiteral("张三"));
    QCOMPARE(storedNames(), (QStringList{"张三", "李四"}));
}

// A file that is no backup: one error box, the record set closed with empty
// pages until "显示所有" brings the register back.
void BackupImportTest::unreadableImportLeavesRecordSetClosed_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content"); // written from a backup when "half"
    QTest::newRow("missing") << "missing.xml" << QByteArray();
    QTest::newRow("empty") << "empty.xml" << QByteArray("empty");
    QTest::newRow("not XML") << "text.xml" << QByteArray("姓名,性别\n张三,男\n");
    QTest::newRow("XML but no record set") << "page.xml" << QByteArray("<html><body>hello</body></html>");
    QTest::newRow("truncated backup") << "cut.xml" << QByteArray("half");
    QTest::newRow("a folder") << "folder.xml" << QByteArray("folder");
}

void BackupImportTest::unreadableImportLeavesRecordSetClosed()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    start({"张三", "李四"});
    const QString path = file(name);
    if (content == "half") {
        backup(path);
        const QByteArray whole = *bytesOf(path);
        QVERIFY(writeFile(path, whole.left(whole.size() / 2)));
    } else if (content == "empty") {
        QVERIFY(writeFile(path, QByteArray()));
    } else if (content == "folder") {
        QVERIFY(QDir().mkpath(path));
    } else if (!content.isEmpty()) {
        QVERIFY(writeFile(path, content));
    }
    typeInto("DBEdit2", QStringLiteral("改了"));

    import(path);
    QCOMPARE(errors().size(), 1);
    QVERIFY2(!errors().first().isEmpty(), "the error says something");
    QVERIFY(!set().isOpen());
    QCOMPARE(shown("DBEdit2"), QString());
    QCOMPARE(find<DBGrid>("DBGrid1")->model()->rowCount(), 0);
    click("BtnNext");
    QCOMPARE(errors().last(), QStringLiteral("ADOQuery1: Cannot perform this operation on a closed dataset."));

    click("BtnAll");
    QCOMPARE(errors().size(), 2);
    QCOMPARE(shownNames(), (QStringList{"张三", "李四"}));
    QCOMPARE(storedNames(), (QStringList{"张三", "李四"}));
}

// A file of another table imports; the pages then report the columns they
// miss with their own errors.
void BackupImportTest::importOfOtherColumnsReportsWhatThePagesMiss()
{
    program_ = std::make_unique<ProgramUnderTest>();
    QVERIFY(program_->folder.createTable(
        QStringLiteral("ID INTEGER PRIMARY KEY AUTOINCREMENT, 姓名 VARCHAR(50), 备注 VARCHAR(50)")));
    QVERIFY(writeBytes(db(), QStringLiteral("INSERT INTO Contact (姓名, 备注) VALUES ('甲', ?)"), std::nullopt));
    QVERIFY(writeBytes(db(), QStringLiteral("INSERT INTO Contact (姓名, 备注) VALUES ('乙', ?)"), std::nullopt));
    program_->start();
    QVERIFY(program_->showActive());
    const int atStart = int(errors().size());
    QVERIFY(atStart > 0); // this register already lacks the columns
    const QString other = file(QStringLiteral("other.xml"));
    backup(other);
    QCOMPARE(errors().size(), atStart);

    import(other);
    QCOMPARE(errors().size(), atStart + 1);
    QVERIFY2(errors().last().contains(QStringLiteral("Field '")) && errors().last().contains(QStringLiteral("not found")),
             qPrintable(errors().last()));
    QVERIFY(set().isOpen());
    QCOMPARE(set().recordCount(), 2);
    QCOMPARE(shown("DBEdit2"), QStringLiteral("甲"));
    click("BtnNext"); // the photo box looks for its column at every data change
    QCOMPARE(errors().last(), QStringLiteral("ADOQuery1: Field '照片' not found."));
}

// Like every open of the record set, an import first connects to the
// register when the connection is down, and fails as that does.
void BackupImportTest::importConnectsToTheRegisterFirst()
{
    start({"张三", "李四"});
    const QString saved = file(QStringLiteral("all.xml"));
    backup(saved);
    // The program starts again, without its register.
    program_->window.reset();
    program_->dataModule.reset();
    const QString away = file(QStringLiteral("away.db"));
    QVERIFY(QFile::rename(db(), away));
    program_->dialogs.boxes.clear();
    program_->start();
    const QStringList atStart = errors();
    QVERIFY(!atStart.isEmpty());
    QVERIFY(!set().connection().isOpen());

    import(saved);
    QCOMPARE(errors().size(), atStart.size() + 1);
    QCOMPARE(errors().last(), atStart.first());
    QVERIFY(!set().isOpen());

    QVERIFY(QFile::rename(away, db()));
    import(saved);
    QCOMPARE(errors().size(), atStart.size() + 1);
    QVERIFY(set().connection().isOpen());
    QCOMPARE(shownNames(), (QStringList{"张三", "李四"}));
}

// Cancelling either chooser leaves everything as it was, an edit in progress
// included.
void BackupImportTest::cancelledDialogChangesNothing_data()
{
    QTest::addColumn<QString>("item");
    QTest::newRow("backup") << "N15";
    QTest::newRow("import") << "N16";
}

void BackupImportTest::cancelledDialogChangesNothing()
{
    QFETCH(QString, item);
    start({"张三", "李四"});
    click("BtnNext");
    typeInto("DBEdit2", QStringLiteral("李四改"));
    auto *edit = find<QLineEdit>("DBEdit2");
    program_->dialogs.chooseNext(std::nullopt);
    run(item.toLatin1().constData());
    QCOMPARE(program_->dialogs.fileRequests.size(), 1);
    QCOMPARE(errors(), QStringList());
    QCOMPARE(set().state(), DataSetState::Edit);
    QCOMPARE(set().currentRow(), 1);
    QCOMPARE(edit->text(), QStringLiteral("李四改"));
    QCOMPARE(storedNames(), (QStringList{"张三", "李四"}));
    QCOMPARE(folderFiles(), QStringList());
    // The edit goes on and saves as usual.
    click("BtnSave");
    QCOMPARE(storedNames(), (QStringList{"张三", "李四改"}));
}

// Work that runs long shows a modal dialog without a cancel button that
// names the command; here "long" is made to mean any time at all.
void BackupImportTest::longWorkShowsModalProgress()
{
    // Enough members for both directions to report how far they are.
    program_ = std::make_unique<ProgramUnderTest>();
    QVERIFY(program_->folder.createRegister());
    QVERIFY(writeBytes(db(),
                       QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
                                      "INSERT INTO Contact (姓名, 照片) SELECT '会员' || i, ? FROM n"),
                       std::nullopt));
    // The window stays hidden: the progress dialog lets events through, and
    // a shown window would start loading its help page meanwhile.
    program_->start();
    WorkProgress::setShowAfter(std::chrono::milliseconds(0));
    ProgressWatch watch;
    const QString saved = file(QStringLiteral("b.xml"));
    backup(saved);
    import(saved);
    QCOMPARE(errors(), QStringList());
    QCOMPARE(watch.seen.size(), 2);
    QCOMPARE(watch.seen[0].label, QStringLiteral("正在备份…"));
    QCOMPARE(watch.seen[1].label, QStringLiteral("正在导入…"));
    for (const ProgressWatch::Seen &seen : watch.seen) {
        QCOMPARE(seen.modality, Qt::ApplicationModal);
        QVERIFY(!seen.cancelButton);
    }
    QVERIFY(program_->window->findChildren<QProgressDialog *>().isEmpty());
    QCOMPARE(set().recordCount(), 200);
    QCOMPARE(shown("DBEdit2"), QStringLiteral("会员1"));
}

// Amounts are bytes and may pass what an int holds; an unknown total shows a
// busy bar.
void BackupImportTest::progressOfAmountsBeyondInt()
{
    QWidget window;
    WorkProgress::setShowAfter(std::chrono::milliseconds(0));
    WorkProgress progress(&window, QStringLiteral("正在导入…"));
    progress.report(3'000'000'000LL, 0);
    auto *dialog = window.findChild<QProgressDialog *>();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->maximum(), 0);
    progress.report(3'000'000'000LL, 12'000'000'000LL);
    QCOMPARE(dialog->value() * 4, dialog->maximum());
    progress.report(12'000'000'000LL, 12'000'000'000LL);
    QCOMPARE(dialog->value(), dialog->maximum());
    QVERIFY(dialog->isVisible());
}

QTEST_MAIN(BackupImportTest)
#include "tst_BackupImport.moc"
