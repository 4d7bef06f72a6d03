/*
 * Test helpers that read saved record sets from bytes or files into FileResult objects, write any
 * result back into bytes, and turn columns and rows into text so that tests compare plain strings.
 * Reading goes through the store::xml readers and a downcast that keeps only a FileResult. Writing
 * goes into an in-memory buffer. rowsText lists live rows by status first, then deleted rows; for
 * modified rows it shows only the columns whose original value differs from the current one.
 */
#include "XmlTestSupport.h"

#include "store/Errors.h"
#include "store/xml/RecordSetFile.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <functional>

namespace xmltest {

std::string fixtureTestName(const char *file)
{
    std::string name = file;
    // Cuts at the first dot, so "raw-tab-cr-lf-in-values.xml" gives "raw-tab-cr-lf-in-values". A
    // name with no dot stays whole, because find returns npos. Dashes then become underscores,
    // since gtest parameter names may hold only letters, digits and underscores.
    name = name.substr(0, name.find('.'));
    for (char &ch : name)
        if (ch == '-')
            ch = '_';
    return name;
}

using store::xml::FileResult;

QString fixturesDir()
{
    const QString dir = QStringLiteral(SHARED_FIXTURES_DIR "/ado-xml");
    // An empty string means the fixtures are absent; the tests check isEmpty and skip.
    return QFile::exists(dir) ? dir : QString();
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened gives empty bytes rather than an error.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

namespace {

std::unique_ptr<FileResult> asFileResult(std::unique_ptr<store::ProviderResult> result)
{
    // If the reader returned another kind of result, `result` still owns it and deletes it on
    // return.
    auto *file = dynamic_cast<FileResult *>(result.get());
    if (!file)
        return nullptr;
    // release comes only after the cast succeeded, so ownership moves to the new pointer and the
    // object is neither freed twice nor leaked.
    result.release();
    return std::unique_ptr<FileResult>(file);
}

QString kindText(store::FieldKind kind)
{
    using store::FieldKind;
    switch (kind) {
    case FieldKind::WideString: return QStringLiteral("WideString");
    case FieldKind::Memo: return QStringLiteral("Memo");
    case FieldKind::Blob: return QStringLiteral("Blob");
    case FieldKind::AutoInc: return QStringLiteral("AutoInc");
    case FieldKind::Integer: return QStringLiteral("Integer");
    case FieldKind::SmallInt: return QStringLiteral("SmallInt");
    case FieldKind::Word: return QStringLiteral("Word");
    case FieldKind::LargeInt: return QStringLiteral("LargeInt");
    case FieldKind::Float: return QStringLiteral("Float");
    case FieldKind::Bcd: return QStringLiteral("Bcd");
    case FieldKind::Boolean: return QStringLiteral("Boolean");
    case FieldKind::DateTime: return QStringLiteral("DateTime");
    case FieldKind::Guid: return QStringLiteral("Guid");
    }
    // Reached only for a kind value outside the listed enumerators.
    return QStringLiteral("?");
}

} // namespace

std::unique_ptr<FileResult> readBytes(const QByteArray &document)
{
    // QBuffer needs a non-const array, so it reads a local copy that outlives the read.
    QByteArray copy = document;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return asFileResult(store::xml::readRecordSet(buffer));
}

std::unique_ptr<FileResult> readFile(const QString &path)
{
    return asFileResult(store::xml::readRecordSetFile(path));
}

QByteArray written(const store::ProviderResult &result)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    store::xml::writeResult(result, buffer);
    return bytes;
}

QString readError(const QByteArray &document)
{
    try {
        // Only store::Error is caught; other exceptions propagate, and a clean read gives an empty
        // string.
        readBytes(document);
    } catch (const store::Error &e) {
        return e.message();
    }
    return QString();
}

QString valueText(const QVariant &value)
{
    // An invalid variant shows as NULL, kept apart from an empty string, which shows as ''.
    if (!value.isValid())
        return QStringLiteral("NULL");
    switch (value.typeId()) {
    case QMetaType::QByteArray:
        return QStringLiteral("0x") + QString::fromLatin1(value.toByteArray().toHex());
    case QMetaType::QString: {
        QString s = value.toString();
        s.replace(QLatin1Char('\t'), QLatin1String("\\t"))
            .replace(QLatin1Char('\r'), QLatin1String("\\r"))
            .replace(QLatin1Char('\n'), QLatin1String("\\n"));
        return QLatin1Char('\'') + s + QLatin1Char('\'');
    }
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    case QMetaType::Double:
        // Fifteen significant digits, so 0.1 shows as "0.1" without trailing noise digits.
        return QString::number(value.toDouble(), 'g', 15);
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return value.toString();
    }
}

QStringList columnsText(const store::ProviderResult &result)
{
    QStringList out;
    for (const store::ColumnInfo &c : result.columns()) {
        QString text = c.name + QLatin1Char(' ') + kindText(c.kind);
        // Size only when positive: "ID Integer" but "NAME WideString(40)". Bcd columns add
        // precision and scale, as in "(10,3)".
        if (c.size > 0)
            text += QStringLiteral("(%1)").arg(c.size);
        if (c.kind == store::FieldKind::Bcd)
            text += QStringLiteral("(%1,%2)").arg(c.precision).arg(c.scale);
        if (c.rowIdentifier)
            text += QStringLiteral(" hidden");
        out << text;
    }
    return out;
}

QStringList rowsText(const FileResult &result, const QStringList &focus)
{
    const auto &columns = result.columns();
    using Get = std::function<QVariant(int)>;
    // Skips columns outside a non-empty focus. Given differentFrom, it also skips columns whose
    // text matches that getter's text, so " | was" lists only changed columns. Values that format
    // alike count as unchanged.
    auto cells = [&](const Get &get, const Get *differentFrom) {
        QStringList parts;
        for (size_t c = 0; c < columns.size(); ++c) {
            if (!focus.isEmpty() && !focus.contains(columns[c].name))
                continue;
            const QVariant v = get(int(c));
            if (differentFrom && valueText(v) == valueText((*differentFrom)(int(c))))
                continue;
            parts << columns[c].name + QLatin1Char('=') + valueText(v);
        }
        return parts.join(QLatin1Char(' '));
    };
    QStringList out;
    for (int row = 0; row < result.rowCount(); ++row) {
        // Both getters capture `row` by reference and are used only within this iteration.
        const Get current = [&](int c) { return result.value(row, c); };
        const Get original = [&](int c) { return result.originalValue(row, c); };
        switch (result.status(row)) {
        case FileResult::Status::Unmodified:
            out << QStringLiteral("Unmodified ") + cells(current, nullptr);
            break;
        case FileResult::Status::New:
            out << QStringLiteral("New ") + cells(current, nullptr);
            break;
        case FileResult::Status::Modified:
            out << QStringLiteral("Modified ") + cells(current, nullptr) + QStringLiteral(" | was ")
                       + cells(original, &current);
            break;
        case FileResult::Status::Deleted:
            // Deleted rows are not listed here; the loop below lists them after all live rows,
            // whatever their position.
            break;
        }
    }
    for (int row = 0; row < result.deletedCount(); ++row)
        out << QStringLiteral("Deleted ") + cells([&](int c) { return result.deletedValue(row, c); }, nullptr);
    return out;
}

} // namespace xmltest
