// The reader of record set files ("数据导入"), given any bytes as the file a
// user picks. Beyond not crashing: a file it cannot show is a store::Error and
// nothing else; every value of a file it reads can be fetched; and the record
// set written back ("数据备份") reads again as the same columns and rows.
#include "store/Errors.h"
#include "store/Provider.h"
#include "store/xml/RecordSetFile.h"

#include <QBuffer>
#include <QDateTime>
#include <QStringList>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void broken(const char *what, const QString &detail = {})
{
    std::fprintf(stderr, "broken promise: %s\n%s\n", what, detail.toUtf8().constData());
    std::abort();
}

// Far below the program's own limit, so that a run stays quick; the limit
// itself is what is tried, not the memory of the machine.
store::xml::ReadLimits limits()
{
    store::xml::ReadLimits l;
    l.valueBytes = qint64(1) << 20;
    return l;
}

std::unique_ptr<store::ProviderResult> read(const QByteArray &bytes)
{
    QByteArray copy = bytes;
    QBuffer in(&copy);
    in.open(QIODevice::ReadOnly);
    return store::xml::readRecordSet(in, {}, limits());
}

QString cellText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QStringLiteral("NULL");
    switch (value.typeId()) {
    case QMetaType::QByteArray:
        return QStringLiteral("0x") + QString::fromLatin1(value.toByteArray().toHex());
    case QMetaType::Double: {
        const double d = value.toDouble();
        return std::isnan(d) ? QStringLiteral("nan") : QString::number(d, 'g', 17);
    }
    case QMetaType::QDateTime:
        return value.toDateTime().toString(Qt::ISODateWithMs);
    default:
        return QString::fromLatin1(value.typeName()) + QLatin1Char(':') + value.toString();
    }
}

// Every column and every cell, as text.
QStringList contents(const store::ProviderResult &result)
{
    QStringList lines;
    for (const store::ColumnInfo &c : result.columns())
        lines << QStringLiteral("%1 %2 %3").arg(c.name).arg(int(c.kind)).arg(c.size);
    for (int row = 0; row < result.rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < int(result.columns().size()); ++column) {
            const QVariant value = result.value(row, column);
            if (result.isNull(row, column) != (!value.isValid() || value.isNull()))
                broken("isNull disagrees with the value");
            cells << cellText(value);
        }
        lines << cells.join(QLatin1Char('|'));
    }
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    std::unique_ptr<store::ProviderResult> result;
    try {
        result = read(bytes);
    } catch (const store::Error &) {
        return 0; // shown in the error box; nothing was imported
    }
    const QStringList first = contents(*result);

    QByteArray written;
    QBuffer out(&written);
    out.open(QIODevice::WriteOnly);
    try {
        store::xml::writeResult(*result, out);
    } catch (const store::Error &e) {
        broken("a record set that was read cannot be written", e.message());
    }
    std::unique_ptr<store::ProviderResult> again;
    try {
        again = read(written);
    } catch (const store::Error &e) {
        broken("a written record set cannot be read", e.message() + QLatin1Char('\n') + QString::fromUtf8(written));
    }
    const QStringList second = contents(*again);
    if (first != second)
        broken("the record set written back reads differently",
               first.join(QLatin1Char('\n')) + QStringLiteral("\n---\n") + second.join(QLatin1Char('\n')));
    return 0;
}
