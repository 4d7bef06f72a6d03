// The fatal error box's text and the readable type names in it.
#include "app/FatalError.h"
#include "app/TypeName.h"
#include "store/Errors.h"

#include <QtTest>
#include <new>
#include <stdexcept>

// Compares whole fatal-box texts row by row, so any change of head, stop or line ends shows, and
// checks that readableTypeName gives source-style names for standard, own and dynamic types.
class FatalErrorTest : public QObject {
    Q_OBJECT

private slots:
    void composedText_data();
    void composedText();
    void cutAt1023Characters();
    void typeNamesAreReadable_data();
    void typeNamesAreReadable();
};

void FatalErrorTest::composedText_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<quintptr>("address");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("text");

    // Every row with address 0 expects this same head: type, module, address as eight hex digits,
    // then CRLF.
    const QString head = QStringLiteral("Exception std::runtime_error in module member-register at 00000000.\r\n");
    QTest::newRow("stop added") << "std::runtime_error" << quintptr(0) << "Class not registered"
                                << head + "Class not registered.\r\n";
    QTest::newRow("ends in a stop") << "std::runtime_error" << quintptr(0) << "Done." << head + "Done.\r\n";
    // Unlike the general error box, anything but a final "." gets one.
    QTest::newRow("parenthesis gets a stop too") << "std::runtime_error" << quintptr(0) << "(x)" << head + "(x).\r\n";
    QTest::newRow("Chinese message") << "std::runtime_error" << quintptr(0) << "无法创建控件" << head + "无法创建控件.\r\n";
    // An empty message gets no stop, so the body is only the line end.
    QTest::newRow("empty message") << "std::runtime_error" << quintptr(0) << "" << head + "\r\n";
    QTest::newRow("percent signs stay as they are") << "std::runtime_error" << quintptr(0) << "bad %1 and %2"
                                                    << head + "bad %1 and %2.\r\n";
    // 0x40a1f0 is padded to eight digits with upper-case letters: 0040A1F0.
    QTest::newRow("address in eight upper-case digits")
        << "store::ProviderError" << quintptr(0x40a1f0) << "x"
        << "Exception store::ProviderError in module member-register at 0040A1F0.\r\nx.\r\n";
}

void FatalErrorTest::composedText()
{
    QFETCH(QString, type);
    QFETCH(quintptr, address);
    QFETCH(QString, message);
    QFETCH(QString, text);
    QCOMPARE(fatalErrorText(type, QStringLiteral("member-register"), address, message), text);
}

void FatalErrorTest::cutAt1023Characters()
{
    // A 2000-character message pushes the text far past the limit, so the result must be cut to
    // exactly 1023 characters, keeping the head and losing the final stop and CRLF.
    const QString text = fatalErrorText(QStringLiteral("T"), QStringLiteral("m"), 0, QString(2000, u'x'));
    QCOMPARE(text.size(), 1023);
    QVERIFY(text.startsWith(QStringLiteral("Exception T in module m at 00000000.\r\nxxx")));
    QVERIFY(text.endsWith(u'x'));
}

void FatalErrorTest::typeNamesAreReadable_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("standard") << readableTypeName(typeid(std::runtime_error)) << "std::runtime_error";
    QTest::newRow("ours") << readableTypeName(typeid(store::ProviderError)) << "store::ProviderError";
    QTest::newRow("allocation") << readableTypeName(typeid(std::bad_alloc)) << "std::bad_alloc";
    // The exception is caught as std::exception, so typeid of the reference must yield the thrown
    // derived class, not the base.
    QTest::newRow("dynamic type of a reference") << [] {
        try {
            throw store::ConversionError(QStringLiteral("x"));
        } catch (const std::exception &e) {
            return readableTypeName(typeid(e));
        }
    }() << "store::ConversionError";
}

void FatalErrorTest::typeNamesAreReadable()
{
#if !__has_include(<cxxabi.h>)
    // The names are still computed in the _data rows; only their comparison is skipped.
    QSKIP("the compiler's own type names are used here");
#endif
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(name, expected);
}

QTEST_MAIN(FatalErrorTest)
#include "tst_FatalError.moc"
