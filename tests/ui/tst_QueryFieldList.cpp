// What the main window's creation puts on the query page: the field list and
// the total count, also when the register cannot be opened.
#include "ProgramUnderTest.h"
#include "store/RegisterFile.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

// Checks, with Qt Test, what the query page holds right after the main window is built: every item
// of the CBBQueryField list and its selection, the Label15 and Label17 texts, and how many error
// boxes came up. Each data row prepares the register folder in its own way before or after
// createDataModule, then builds the window through the same ProgramUnderTest. A second test starts
// with no register, creates one later and shows that search by column name then works although the
// list stays empty.
enum class Setup { Register, CustomTable, Missing, AppearsAfterDataModule };

// Every column a register made by createRegister should list, in the order the list must show
// them.
const QStringList kMemberColumns{"ID",   "姓名", "性别", "生日", "住址", "家庭电话",
                                 "工作单位", "移动电话", "电子邮件", "QQ", "昵称", "邮政编码"};

} // namespace

class QueryFieldListTest : public QObject {
    Q_OBJECT

private slots:
    // Set first because every dialog's caption is compared with this name further down.
    void initTestCase() { QApplication::setApplicationName(QStringLiteral("通讯录管理")); }
    void filledWhenTheWindowIsCreated_data();
    void filledWhenTheWindowIsCreated();
    void aRegisterThatAppearsLaterCanBeSearched();
};

void QueryFieldListTest::filledWhenTheWindowIsCreated_data()
{
    // Setup travels as an int and is cast back in the test body.
    QTest::addColumn<int>("setup");
    QTest::addColumn<QStringList>("members");
    QTest::addColumn<QString>("columns");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QString>("total");
    QTest::addColumn<int>("errorBoxes");

    // columns stays empty here, since only createTable reads it.
    QTest::newRow("register of three") << int(Setup::Register) << QStringList{"张三", "李四", "王五"} << QString()
                                       << kMemberColumns << "3" << 0;
    // An empty register still lists every column; only the total drops to 0.
    QTest::newRow("empty register") << int(Setup::Register) << QStringList{} << QString() << kMemberColumns << "0" << 0;
    // Only the column named exactly 照片 is left out.
    QTest::newRow("photo-like names stay")
        << int(Setup::CustomTable) << QStringList{}
        << "ID INTEGER PRIMARY KEY AUTOINCREMENT, 照片 LONGBINARY, 照片说明 VARCHAR(20), 姓名 VARCHAR(50), "
           "性别 VARCHAR(4), 生日 VARCHAR(20), 住址 VARCHAR(100), 家庭电话 VARCHAR(30), 工作单位 VARCHAR(100), "
           "移动电话 VARCHAR(30), 电子邮件 VARCHAR(100), QQ VARCHAR(20), 昵称 VARCHAR(50), 邮政编码 VARCHAR(10), "
           "旧照片 VARCHAR(20)"
        << QStringList{"ID",   "照片说明", "姓名", "性别", "生日", "住址",     "家庭电话", "工作单位",
                       "移动电话", "电子邮件", "QQ",   "昵称", "邮政编码", "旧照片"}
        << "0" << 0;
    // Connect, open while building the data module, open again in FormCreate.
    QTest::newRow("no register") << int(Setup::Missing) << QStringList{} << QString() << QStringList{} << "99999999" << 3;
    // The window opens the record set when the data module could not.
    QTest::newRow("register appears after the data module")
        << int(Setup::AppearsAfterDataModule) << QStringList{} << QString() << kMemberColumns << "0" << 2;
}

void QueryFieldListTest::filledWhenTheWindowIsCreated()
{
    QFETCH(int, setup);
    QFETCH(QStringList, members);
    QFETCH(QString, columns);
    QFETCH(QStringList, listed);
    QFETCH(QString, total);
    QFETCH(int, errorBoxes);

    // Steps run in a fixed order: for Register and CustomTable the table exists before the data
    // module opens, while AppearsAfterDataModule creates it between the data module and the
    // window.
    ProgramUnderTest program;
    if (Setup(setup) == Setup::Register)
        QVERIFY(program.folder.createRegister(members));
    if (Setup(setup) == Setup::CustomTable)
        QVERIFY(program.folder.createTable(columns));
    program.createDataModule();
    if (Setup(setup) == Setup::AppearsAfterDataModule)
        QVERIFY(program.folder.createRegister());
    program.createWindow();

    // All item texts are gathered so that order and count are compared at once.
    auto *list = program.find<QComboBox>("CBBQueryField");
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->itemText(i);
    QCOMPARE(items, listed);
    // With no items the index is -1 and listed.value(0) gives an empty string, so the same two
    // checks cover both cases.
    QCOMPARE(list->currentIndex(), listed.isEmpty() ? -1 : 0);
    QCOMPARE(list->currentText(), listed.value(0));
    QCOMPARE(program.find<QLabel>("Label15")->text(), total);
    // Label17 reads 99999999 in every row, whatever the register holds.
    QCOMPARE(program.find<QLabel>("Label17")->text(), QStringLiteral("99999999"));

    QCOMPARE(program.dialogs.count(FakeDialogs::Kind::Error), errorBoxes);
    // Every box, not just the errors, must carry the application name and some text.
    for (const FakeDialogs::Box &box : program.dialogs.boxes) {
        QCOMPARE(box.caption, QStringLiteral("通讯录管理"));
        QVERIFY(!box.text.isEmpty());
    }
}

// The list stays as start-up left it (empty), but the columns of the register
// that is now open are real columns and can be searched by name.
void QueryFieldListTest::aRegisterThatAppearsLaterCanBeSearched()
{
    ProgramUnderTest program;
    program.start();
    // No register at start-up leaves the list empty.
    QCOMPARE(program.find<QComboBox>("CBBQueryField")->count(), 0);
    QVERIFY(program.folder.createRegister({QStringLiteral("张三"), QStringLiteral("李四")}));
    // Boxes from the failed opens at start-up are dropped, so the check below counts only what
    // BtnShowAll raised.
    program.dialogs.boxes.clear();
    program.find<QPushButton>("BtnShowAll")->click();
    QCOMPARE(program.dialogs.boxes.size(), 0);

    // qq differs in case from the listed QQ yet raises no error; with an empty value it finds 0
    // members, while 姓名 with 张 finds 1.
    for (const QString &name : {QStringLiteral("姓名"), QStringLiteral("qq")}) {
        program.find<QComboBox>("CBBQueryField")->setEditText(name);
        program.find<QLineEdit>("EditFiledValue")->setText(name == QStringLiteral("qq") ? QString() : QStringLiteral("张"));
        program.find<QPushButton>("BtnQuery")->click();
        QCOMPARE(program.dialogs.texts(FakeDialogs::Kind::Error), QStringList{});
        QCOMPARE(program.find<QLabel>("Label17")->text(), name == QStringLiteral("qq") ? QStringLiteral("0") : QStringLiteral("1"));
    }
    // Still no way around the check.
    program.find<QComboBox>("CBBQueryField")->setEditText(QStringLiteral("1=1 or 姓名"));
    // Text that only contains a column name is still refused with exactly one error box.
    program.find<QPushButton>("BtnQuery")->click();
    QCOMPARE(program.dialogs.count(FakeDialogs::Kind::Error), 1);
}

QTEST_MAIN(QueryFieldListTest)
#include "tst_QueryFieldList.moc"
