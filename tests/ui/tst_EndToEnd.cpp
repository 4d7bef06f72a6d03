// A new user's first session, through the widgets only: an empty register,
// members added with Chinese text, saved, walked, edited, deleted, searched,
// and the double click back to the edit page; the register file is checked
// at the end.
#include "ProgramUnderTest.h"
#include "StoredValues.h"
#include "ui/main/query/DBGrid.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

namespace {

// The rows of Contact as name|sex|mobile, in ID order.
QStringList storedMembers(const QString &path)
{
    return storedRows(path, QStringLiteral("SELECT 姓名, 性别, 移动电话 FROM Contact ORDER BY ID"));
}

} // namespace

class EndToEndTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setApplicationName(QStringLiteral("通讯录管理")); }
    void firstSession();

private:
    template <typename T = QWidget>
    T *find(const char *name) const { return program_.find<T>(name); }
    void click(const char *button) { QTest::mouseClick(find<QPushButton>(button), Qt::LeftButton); }
    // Chinese arrives through the desktop's input method.
    void typeChinese(const char *editName, const QString &text)
    {
        auto *edit = find<QLineEdit>(editName);
        QTest::mouseClick(edit, Qt::LeftButton);
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QCoreApplication::sendEvent(edit, &commit);
    }
    void typeKeys(const char *editName, const QString &text)
    {
        auto *edit = find<QLineEdit>(editName);
        QTest::mouseClick(edit, Qt::LeftButton);
        QTest::keyClicks(edit, text);
    }
    QString shown(const char *editName) const { return find<QLineEdit>(editName)->text(); }

    ProgramUnderTest program_;
};

void EndToEndTest::firstSession()
{
    QVERIFY(program_.folder.createRegister());
    program_.start();
    QVERIFY(program_.showActive());
    QCOMPARE(find<QLabel>("Label15")->text(), QStringLiteral("0"));

    // Two members added and saved.
    click("BtnAdd");
    typeChinese("DBEdit2", QStringLiteral("张三"));
    typeChinese("DBEdit3", QStringLiteral("男"));
    typeKeys("DBEdit9", QStringLiteral("13800000000"));
    click("BtnSave");
    QCOMPARE(find<QLabel>("DBText1")->text(), QStringLiteral("1"));
    click("BtnAdd");
    typeChinese("DBEdit2", QStringLiteral("李四"));
    typeChinese("DBEdit3", QStringLiteral("女"));
    find<QAction>("N9")->trigger(); // saved from the menu, the focus still in the edit
    QCOMPARE(storedMembers(program_.folder.registerPath()),
             (QStringList{QStringLiteral("张三|男|13800000000"), QStringLiteral("李四|女|")}));

    // Walked through, the first one edited by typing over it.
    click("BtnFirst");
    QCOMPARE(shown("DBEdit2"), QStringLiteral("张三"));
    click("BtnNext");
    QCOMPARE(shown("DBEdit2"), QStringLiteral("李四"));
    click("BtnPrior");
    click("BtnEdit");
    auto *mobile = find<QLineEdit>("DBEdit9");
    QTest::mouseClick(mobile, Qt::LeftButton);
    mobile->selectAll();
    QTest::keyClicks(mobile, QStringLiteral("13911112222"));
    click("BtnNext"); // moving on saves the change
    QCOMPARE(shown("DBEdit2"), QStringLiteral("李四"));

    // A third one added and deleted again after the question.
    click("BtnAdd");
    typeChinese("DBEdit2", QStringLiteral("王五"));
    click("BtnSave");
    program_.dialogs.answerNext(true);
    click("BtnDelete");
    QCOMPARE(shown("DBEdit2"), QStringLiteral("李四"));

    // Searched on the query page, then back by a double click.
    find<QAction>("N13")->trigger();
    QCOMPARE(find<QTabWidget>("PageControl1")->currentIndex(), 1);
    auto *field = find<QComboBox>("CBBQueryField");
    field->setCurrentIndex(field->findText(QStringLiteral("移动电话")));
    typeKeys("EditFiledValue", QStringLiteral("1391"));
    QTest::keyClick(find<QLineEdit>("EditFiledValue"), Qt::Key_Return);
    QCOMPARE(find<QLabel>("Label17")->text(), QStringLiteral("1"));
    auto *grid = find<DBGrid>("DBGrid1");
    const QPoint cell = grid->visualRect(grid->model()->index(0, 1)).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell);
    QCOMPARE(find<QTabWidget>("PageControl1")->currentIndex(), 0);
    QCOMPARE(shown("DBEdit2"), QStringLiteral("张三"));
    QCOMPARE(QApplication::focusWidget(), find("BtnExit"));

    QCOMPARE(program_.dialogs.count(FakeDialogs::Kind::Error), 0);
    QCOMPARE(storedMembers(program_.folder.registerPath()),
             (QStringList{QStringLiteral("张三|男|13911112222"), QStringLiteral("李四|女|")}));
}

QTEST_MAIN(EndToEndTest)
#include "tst_EndToEnd.moc"
