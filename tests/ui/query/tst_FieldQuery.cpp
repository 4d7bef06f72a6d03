// The statement the query page builds from the field box and the value box.
#include "ui/main/query/FieldQuery.h"

#include "store/CommandText.h"
#include "store/Errors.h"

#include <QTest>

// Calls ui::buildFieldQuery against a fixed list of accepted field names; no database or widgets
// are involved, so no application object is needed.
class FieldQueryTest : public QObject {
    Q_OBJECT

private slots:
    void statement_data();
    void statement();
    void refusesUnlistedField_data();
    void refusesUnlistedField();

private:
    // The fields the query page accepts; 照片 is left out, so the builder refuses it.
    const QStringList listed{QStringLiteral("ID"), QStringLiteral("姓名"), QStringLiteral("QQ"),
                             QStringLiteral("电子邮件")};
};

void FieldQueryTest::statement_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected"); // as the provider receives it, after the parameter scan

    const QString head = QStringLiteral("select * from Contact where ");
    // Field "  姓名\t" is trimmed to 姓名 and value " 张 \r\n" to 张. The value goes between % signs,
    // which appear as %% in these expectations.
    QTest::newRow("blanks trimmed") << QStringLiteral("  姓名\t") << QStringLiteral(" 张 \r\n")
                                    << head + QStringLiteral("姓名 like '%%张%%'");
    QTest::newRow("empty value") << QStringLiteral("姓名") << QString() << head + QStringLiteral("姓名 like '%%%%'");
    // U+3000 is not removed by the trimming, so it stays in the pattern.
    QTest::newRow("full-width blank stays") << QStringLiteral("姓名") << QStringLiteral("\u3000张")
                                            << head + QStringLiteral("姓名 like '%%\u3000张%%'");
    // "qq" is accepted although the list has "QQ", and it is kept as typed.
    QTest::newRow("field in other case") << QStringLiteral("qq") << QStringLiteral("123")
                                         << head + QStringLiteral("qq like '%%123%%'");
    QTest::newRow("apostrophe doubled") << QStringLiteral("姓名") << QStringLiteral("O'Brien")
                                        << head + QStringLiteral("姓名 like '%%O''Brien%%'");
    QTest::newRow("colon kept") << QStringLiteral("电子邮件") << QStringLiteral("a:b")
                                << head + QStringLiteral("电子邮件 like '%%a:b%%'");
    QTest::newRow("colon after a double quote kept") << QStringLiteral("姓名") << QStringLiteral("x\"y:z")
                                                     << head + QStringLiteral("姓名 like '%%x\"y:z%%'");
    // The apostrophe is doubled, so the whole text stays inside one quoted value.
    QTest::newRow("injection stays a value") << QStringLiteral("姓名") << QStringLiteral("' or 1=1 --")
                                             << head + QStringLiteral("姓名 like '%%'' or 1=1 --%%'");
}

void FieldQueryTest::statement()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, expected);
    const QString built = ui::buildFieldQuery(field, value, listed);
    // joinStatementLines ends the single line with CRLF, which is why "\r\n" is appended to the
    // expected text.
    QCOMPARE(store::scanParameters(store::joinStatementLines({built})), expected + QStringLiteral("\r\n"));
}

void FieldQueryTest::refusesUnlistedField_data()
{
    QTest::addColumn<QString>("field");
    // An empty field text is refused like any other text that is not on the list.
    QTest::newRow("empty") << QString();
    QTest::newRow("injection") << QStringLiteral("姓名 like '%' or 1=1 --");
    QTest::newRow("photo column") << QStringLiteral("照片");
    QTest::newRow("other table") << QStringLiteral("sqlite_master");
}

void FieldQueryTest::refusesUnlistedField()
{
    QFETCH(QString, field);
    try {
        ui::buildFieldQuery(field, QStringLiteral("x"), listed);
        QFAIL("an unlisted field text was accepted");
    } catch (const store::Error &e) {
        // The error message must name the trimmed field text and the query-field label 查询字段.
        QVERIFY(e.message().contains(field.trimmed()));
        QVERIFY(e.message().contains(QStringLiteral("查询字段")));
    }
}

QTEST_APPLESS_MAIN(FieldQueryTest)
#include "tst_FieldQuery.moc"
