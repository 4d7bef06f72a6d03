// The general error box: its text rule, the command guard, and the real
// message boxes behind the Dialogs seam.
#include "FakeDialogs.h"
#include "store/Errors.h"
#include "ui/main/Dialogs.h"
#include "ui/main/ErrorBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <stdexcept>

class ErrorBoxTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setApplicationName(QStringLiteral("通讯录管理")); }

    void fullStopRule_data();
    void fullStopRule();
    void guardShowsWhatACommandRaises_data();
    void guardShowsWhatACommandRaises();
    void guardLetsACommandThatSucceedsAlone();
    void errorBoxIsCriticalWithOkAndPlainText();
    void warningAnswersOkOnEnterAndCancelOnEscape_data();
    void warningAnswersOkOnEnterAndCancelOnEscape();
    void fatalBoxIsCaptionedApplicationError();
};

// Going by these rows, a full stop is added when the last UTF-16 unit sorts above '.' (0x2E). For
// example, '/' (0x2F) and ':' get one, while '-' (0x2D), ')', '!', a blank and '\n' sort below it
// and are left as they are.
void ErrorBoxTest::fullStopRule_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");

    QTest::newRow("letters get a stop") << "abc" << "abc.";
    QTest::newRow("ends in a stop") << "a." << "a.";
    QTest::newRow("closing parenthesis") << "x)" << "x)";
    QTest::newRow("exclamation mark") << "x!" << "x!";
    QTest::newRow("Chinese character") << "无法打开数据库文件" << "无法打开数据库文件.";
    // An empty message has no last character, so it stays empty.
    QTest::newRow("empty stays empty") << "" << "";
    QTest::newRow("digit") << "code 14" << "code 14.";
    QTest::newRow("colon sorts above the stop") << "Field:" << "Field:.";
    QTest::newRow("slash sorts above the stop") << "data/" << "data/.";
    QTest::newRow("blank") << "x " << "x ";
    QTest::newRow("hyphen") << "x-" << "x-";
    QTest::newRow("line break") << "x\r\n" << "x\r\n";
    // 𠀀 is a surrogate pair whose last unit, a low surrogate, sorts above '.', so a stop is added.
    QTest::newRow("character outside the basic plane") << QString::fromUtf8("名𠀀") << QString::fromUtf8("名𠀀.");
}

void ErrorBoxTest::fullStopRule()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(errorBoxText(message), shown);
}

void ErrorBoxTest::guardShowsWhatACommandRaises_data()
{
    // kind chooses which throw the command makes; shown is the list of error texts expected.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("shown");

    // The store's errors carry their text as Unicode; others as UTF-8 what().
    QTest::newRow("record set error") << 0 << QStringList{"ADOQuery1: Dataset not in edit or insert mode."};
    QTest::newRow("provider error in Chinese") << 1 << QStringList{"找不到文件."};
    QTest::newRow("standard exception") << 2 << QStringList{"bad thing."};
    QTest::newRow("silent abort shows nothing") << 3 << QStringList{};
    // Throwing an int, which has no what(), gives the fixed text "Unknown exception.".
    QTest::newRow("not a std::exception") << 4 << QStringList{"Unknown exception."};
}

void ErrorBoxTest::guardShowsWhatACommandRaises()
{
    QFETCH(int, kind);
    QFETCH(QStringList, shown);

    // The boxes that guarded shows are recorded here, although dialogs is never passed to it.
    FakeDialogs dialogs;
    bool rest = false;
    // guarded returns false when the command throws.
    const bool ok = guarded([&] {
        switch (kind) {
        case 0:
            throw store::DatabaseError(QStringLiteral("ADOQuery1: Dataset not in edit or insert mode"));
        case 1:
            throw store::ProviderError(QStringLiteral("找不到文件"));
        case 2:
            throw std::runtime_error("bad thing");
        case 3:
            throw store::Abort();
        default:
            throw 42;
        }
        rest = true;
    });
    QVERIFY(!ok);
    // rest stays false, which proves the throw ended the command before the following line could
    // run.
    QVERIFY(!rest);
    QCOMPARE(dialogs.texts(FakeDialogs::Kind::Error), shown);
    for (const FakeDialogs::Box &box : dialogs.boxes)
        QCOMPARE(box.caption, QStringLiteral("通讯录管理"));
}

void ErrorBoxTest::guardLetsACommandThatSucceedsAlone()
{
    FakeDialogs dialogs;
    int runs = 0;
    // A command that does not throw runs exactly once, guarded returns true, and no box is shown.
    QVERIFY(guarded([&] { ++runs; }));
    QCOMPARE(runs, 1);
    QVERIFY(dialogs.boxes.isEmpty());
}

namespace {

// Runs `look` on the message box that `show` opens, once it is up.
template <typename Show, typename Look>
auto whileBoxShows(Show show, Look look)
{
    // The zero-delay timer runs look only once the event loop turns. That happens inside the modal
    // loop of the box that show opens, so the box is up by then.
    QTimer::singleShot(0, qApp, [look] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY2(box, "no message box is showing");
        look(box);
    });
    // show blocks until its box closes, so look must close it, here with Return, or this never
    // returns.
    return show();
}

} // namespace

void ErrorBoxTest::errorBoxIsCriticalWithOkAndPlainText()
{
    QString caption, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    Qt::TextFormat format = Qt::AutoText;
    QList<QAbstractButton *> buttons;
    // The text contains tags so the check below can tell plain text from rich text.
    whileBoxShows([] { Dialogs::current().error(QStringLiteral("通讯录管理"), QStringLiteral("<b>select</b> failed.")); return 0; },
                  [&](QMessageBox *box) {
                      caption = box->windowTitle();
                      text = box->text();
                      icon = box->icon();
                      format = box->textFormat();
                      buttons = box->buttons();
                      QTest::keyClick(box, Qt::Key_Return);
                  });
    QCOMPARE(caption, QStringLiteral("通讯录管理"));
    QCOMPARE(text, QStringLiteral("<b>select</b> failed."));
    // With plain text format the tags are shown literally rather than as markup.
    QCOMPARE(format, Qt::PlainText);
    QCOMPARE(icon, QMessageBox::Critical);
    QCOMPARE(buttons.size(), 1);
}

void ErrorBoxTest::warningAnswersOkOnEnterAndCancelOnEscape_data()
{
    // The key is stored as an int and cast back to Qt::Key when used.
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("answer");
    QTest::newRow("Enter chooses OK") << int(Qt::Key_Return) << true;
    QTest::newRow("Esc chooses Cancel") << int(Qt::Key_Escape) << false;
}

void ErrorBoxTest::warningAnswersOkOnEnterAndCancelOnEscape()
{
    QFETCH(int, key);
    QFETCH(bool, answer);

    QString caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttonTexts;
    const bool ok = whileBoxShows([] { return Dialogs::current().confirmWarning(QStringLiteral("你确信要删除记录?")); },
                                  [&](QMessageBox *box) {
                                      caption = box->windowTitle();
                                      icon = box->icon();
                                      for (QAbstractButton *b : box->buttons())
                                          buttonTexts.append(box->standardButton(b) == QMessageBox::Ok ? "OK" : "Cancel");
                                      QTest::keyClick(box, Qt::Key(key));
                                  });
    QCOMPARE(ok, answer);
    // Unlike the error box, the warning is captioned "Warning" rather than with the application
    // name.
    QCOMPARE(caption, QStringLiteral("Warning"));
    QCOMPARE(icon, QMessageBox::Warning);
    buttonTexts.sort();
    QCOMPARE(buttonTexts, (QStringList{"Cancel", "OK"}));
}

void ErrorBoxTest::fatalBoxIsCaptionedApplicationError()
{
    QString caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    whileBoxShows([] { Dialogs::current().fatal(QStringLiteral("Exception x in module y at 00000000.\r\nz.\r\n")); return 0; },
                  [&](QMessageBox *box) {
                      caption = box->windowTitle();
                      icon = box->icon();
                      // The fatal box has no parent widget.
                      QVERIFY(!box->parentWidget());
                      QTest::keyClick(box, Qt::Key_Return);
                  });
    QCOMPARE(caption, QStringLiteral("Application Error"));
    QCOMPARE(icon, QMessageBox::Critical);
}

QTEST_MAIN(ErrorBoxTest)
#include "tst_ErrorBox.moc"
