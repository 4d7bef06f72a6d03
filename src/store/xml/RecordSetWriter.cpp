// Writing a record set in ADO's XML persistence format, the way ADO itself
// writes it: UTF-8, CR LF line breaks, TAB indentation, single quotes, long
// start tags and binary values wrapped where ADO wraps them.

#include "../Errors.h"
#include "../RecordSet.h"
#include "FileResult.h"
#include "HexCoding.h"
#include "Namespaces.h"
#include "RecordSetFile.h"

#include <QIODevice>
#include <QSet>

namespace store::xml {

namespace {

// ADO starts a new line before the next attribute once a line holds this many
// characters, not counting its indentation (the TABs, and the space that
// starts a continued tag).
constexpr qsizetype kWrapAt = 105;
// Binary values are written ten hex digits at a time, the line broken after a
// piece that brings it to kWrapAt characters.
constexpr qsizetype kHexPiece = 10;

class Output {
public:
    explicit Output(QIODevice &device) : device_(device) { buffer_.reserve(kFlushAt + 64 * 1024); }

    void ascii(const char *text, qsizetype n)
    {
        buffer_.append(text, n);
        line_ += n;
    }
    // UTF-8 bytes that make `characters` characters on the line.
    void utf8(const QByteArray &bytes, qsizetype characters)
    {
        buffer_.append(bytes);
        line_ += characters;
    }
    void ascii(const char *text) { ascii(text, qsizetype(std::strlen(text))); }

    // Text that does not count towards the length of the line.
    void indent(const char *text) { buffer_.append(text); }

    void lineBreak(int tabs)
    {
        buffer_.append("\r\n", 2);
        buffer_.append(QByteArray(tabs, '\t'));
        line_ = 0;
        if (buffer_.size() >= kFlushAt)
            flush();
    }

    // Text escaped as ADO escapes it, as UTF-8. TAB, CR and LF are written as
    // character references, where ADO writes them raw: a conforming XML
    // reader would turn raw ones into spaces, and ADO reads both.
    void text(QStringView s)
    {
        const qsizetype size = s.size();
        const char16_t *u = s.utf16();
        for (qsizetype i = 0; i < size; ++i) {
            const char16_t c = u[i];
            if (c < 0x80) {
                switch (c) {
                case '&': buffer_.append("&#x26;", 6), line_ += 6; break;
                case '<': buffer_.append("&#x3c;", 6), line_ += 6; break;
                case '>': buffer_.append("&#x3e;", 6), line_ += 6; break;
                case '\'': buffer_.append("&#x27;", 6), line_ += 6; break;
                case '"': buffer_.append("&#x22;", 6), line_ += 6; break;
                default:
                    if (c < 0x20) {
                        const QByteArray ref = "&#x" + QByteArray::number(int(c), 16) + ';';
                        buffer_.append(ref);
                        line_ += ref.size();
                    } else {
                        buffer_.append(char(c));
                        ++line_;
                    }
                }
                continue;
            }
            char32_t code = c;
            if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(u[i + 1])) {
                code = QChar::surrogateToUcs4(c, u[i + 1]);
                ++i;
                ++line_;
            } else if (QChar::isSurrogate(c)) {
                code = 0xFFFD; // half of a pair cannot be written in UTF-8
            }
            ++line_;
            if (code < 0x800) {
                buffer_.append(char(0xC0 | (code >> 6)));
                buffer_.append(char(0x80 | (code & 0x3F)));
            } else if (code < 0x10000) {
                buffer_.append(char(0xE0 | (code >> 12)));
                buffer_.append(char(0x80 | ((code >> 6) & 0x3F)));
                buffer_.append(char(0x80 | (code & 0x3F)));
            } else {
                buffer_.append(char(0xF0 | (code >> 18)));
                buffer_.append(char(0x80 | ((code >> 12) & 0x3F)));
                buffer_.append(char(0x80 | ((code >> 6) & 0x3F)));
                buffer_.append(char(0x80 | (code & 0x3F)));
            }
        }
    }

    // Bytes as hex digits, wrapped onto lines indented by `tabs`.
    void hex(const QByteArray &bytes, int tabs)
    {
        const char *data = bytes.constData();
        qsizetype left = bytes.size();
        while (left > 0) {
            const qsizetype pieces = line_ >= kWrapAt ? 1 : (kWrapAt - line_ + kHexPiece - 1) / kHexPiece;
            const qsizetype n = std::min(left, pieces * kHexPiece / 2);
            const qsizetype at = buffer_.size();
            buffer_.resize(at + 2 * n);
            toHex(data, n, buffer_.data() + at);
            line_ += 2 * n;
            data += n;
            left -= n;
            if (left > 0)
                lineBreak(tabs);
        }
    }

    qsizetype lineLength() const { return line_; }

    void flush()
    {
        if (buffer_.isEmpty())
            return;
        if (device_.write(buffer_) != buffer_.size())
            throw ProviderError(QStringLiteral("Cannot write the file: %1").arg(device_.errorString()));
        buffer_.resize(0);
    }

private:
    static constexpr qsizetype kFlushAt = 1024 * 1024;
    QIODevice &device_;
    QByteArray buffer_;
    qsizetype line_ = 0;
};

// A start tag whose attributes wrap as ADO wraps them.
class Tag {
public:
    Tag(Output &out, const char *name, int continuationTabs) : out_(out), tabs_(continuationTabs)
    {
        out_.ascii("<");
        out_.ascii(name);
    }
    void separate()
    {
        if (out_.lineLength() >= kWrapAt) {
            // The space that starts the continued line counts as indentation.
            out_.lineBreak(tabs_);
            out_.indent(" ");
        } else {
            out_.ascii(" ");
        }
    }
    void attribute(const char *name, const QString &value)
    {
        separate();
        out_.ascii(name);
        out_.ascii("='");
        out_.text(value);
        out_.ascii("'");
    }
    void flag(const char *name, bool set)
    {
        if (set)
            attribute(name, QStringLiteral("true"));
    }
    void number(const char *name, qint64 value)
    {
        if (value >= 0)
            attribute(name, QString::number(value));
    }

private:
    Output &out_;
    int tabs_;
};

// The columns as they are written, with the names the rows use.
struct Column {
    XmlColumn description;
    QString xmlName;
    QByteArray attribute; // xmlName as UTF-8
    bool binary = false;
};

std::vector<Column> columnsToWrite(const ProviderResult &result, const FileResult *file)
{
    std::vector<Column> columns;
    QSet<QString> used;
    const auto &infos = result.columns();
    for (size_t c = 0; c < infos.size(); ++c) {
        Column column;
        column.description = file ? file->fileColumns()[c] : XmlColumn::fromColumnInfo(infos[c], result.canUpdate());
        XmlColumn &d = column.description;
        // A column without a type is text of any length, and is written so.
        if (d.type.isEmpty() || (d.format() == ValueFormat::Text && d.maxLength < 0)) {
            if (d.type.isEmpty())
                d.type = QStringLiteral("string");
            if (d.maxLength < 0) {
                d.maxLength = kUnlimitedLength;
                d.isLong = true;
            }
        }
        // A name that cannot stand in the rows, or that an earlier column has
        // (case ignored), is replaced there by "c" and the column's index.
        QString name = d.name;
        if (!isXmlName(name) || used.contains(name.toLower())) {
            name = QStringLiteral("c%1").arg(c);
            while (used.contains(name.toLower()))
                name += QLatin1Char('_');
        }
        used.insert(name.toLower());
        column.xmlName = name;
        column.attribute = name.toUtf8();
        column.binary = d.format() == ValueFormat::Binary;
        columns.push_back(std::move(column));
    }
    return columns;
}

class Writer {
public:
    Writer(const ProviderResult &result, QIODevice &device, const Progress &progress)
        : result_(result), file_(dynamic_cast<const FileResult *>(&result)), out_(device), progress_(progress),
          columns_(columnsToWrite(result, file_))
    {
    }

    void write()
    {
        total_ = result_.rowCount() + (file_ ? qint64(file_->deletedCount()) : 0);
        if (progress_)
            progress_(0, total_);
        header();
        schema();
        out_.ascii("<rs:data>");
        if (file_)
            fileRows();
        else
            resultRows();
        out_.lineBreak(0);
        out_.ascii("</rs:data>");
        out_.lineBreak(0);
        out_.ascii("</xml>");
        out_.flush();
    }

private:
    void header()
    {
        // One namespace a line, the later ones indented by a TAB.
        const struct {
            const char *prefix, *uri;
        } namespaces[] = {{"s", ns::kSchema}, {"dt", ns::kDataTypes}, {"rs", ns::kRowset}, {"z", ns::kRowSchema}};
        out_.ascii("<xml ");
        for (const auto &n : namespaces) {
            if (&n != namespaces)
                out_.lineBreak(1);
            out_.ascii("xmlns:");
            out_.ascii(n.prefix);
            out_.ascii("='");
            out_.ascii(n.uri);
            out_.ascii("'");
        }
        out_.ascii(">");
        out_.lineBreak(0);
    }

    void schema()
    {
        out_.ascii("<s:Schema id='RowsetSchema'>");
        out_.lineBreak(1);
        {
            Tag tag(out_, "s:ElementType", 1);
            tag.attribute("name", QStringLiteral("row"));
            tag.attribute("content", QStringLiteral("eltOnly"));
            tag.flag("rs:updatable", result_.canUpdate());
            out_.ascii(">");
        }
        for (size_t c = 0; c < columns_.size(); ++c) {
            const XmlColumn &d = columns_[c].description;
            out_.lineBreak(2);
            {
                Tag tag(out_, "s:AttributeType", 3);
                tag.attribute("name", columns_[c].xmlName);
                if (columns_[c].xmlName != d.name)
                    tag.attribute("rs:name", d.name);
                tag.number("rs:number", qint64(c) + 1);
                tag.flag("rs:rowid", d.rowId);
                tag.flag("rs:nullable", d.nullable);
                tag.flag("rs:maydefer", d.mayDefer);
                tag.flag("rs:write", d.write);
                tag.flag("rs:writeunknown", d.writeUnknown);
                if (!d.baseCatalog.isEmpty())
                    tag.attribute("rs:basecatalog", d.baseCatalog);
                if (!d.baseSchema.isEmpty())
                    tag.attribute("rs:baseschema", d.baseSchema);
                if (!d.baseTable.isEmpty())
                    tag.attribute("rs:basetable", d.baseTable);
                if (!d.baseColumn.isEmpty())
                    tag.attribute("rs:basecolumn", d.baseColumn);
                tag.flag("rs:keycolumn", d.keyColumn);
                tag.flag("rs:hidden", d.hidden);
                tag.flag("rs:autoincrement", d.autoIncrement);
                out_.ascii(">");
            }
            out_.lineBreak(3);
            {
                Tag tag(out_, "s:datatype", 3);
                tag.attribute("dt:type", d.type);
                if (!d.dbType.isEmpty())
                    tag.attribute("rs:dbtype", d.dbType);
                tag.number("dt:maxLength", d.maxLength);
                tag.number("rs:scale", d.scale);
                tag.number("rs:precision", d.precision);
                tag.flag("rs:fixedlength", d.fixedLength);
                tag.flag("rs:long", d.isLong);
                if (!d.maybeNull)
                    tag.attribute("rs:maybenull", QStringLiteral("false"));
                out_.ascii("/>");
            }
            out_.lineBreak(2);
            out_.ascii("</s:AttributeType>");
        }
        out_.lineBreak(2);
        out_.ascii("<s:extends type='rs:rowbase'/>");
        out_.lineBreak(1);
        out_.ascii("</s:ElementType>");
        out_.lineBreak(0);
        out_.ascii("</s:Schema>");
        out_.lineBreak(0);
    }

    void value(Tag &tag, const Column &column, const QVariant &v, int tabs)
    {
        tag.separate();
        out_.utf8(column.attribute, column.xmlName.size());
        out_.ascii("='");
        if (column.binary)
            out_.hex(v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8(), tabs);
        else
            out_.text(formatValue(v, column.description));
        out_.ascii("'");
    }

    // A row of values: `get` gives a column's value (a null one is left out);
    // `only` limits the row to some columns; of the columns marked in `named`
    // those that are NULL are listed as forced to NULL, in the last attribute.
    template <typename Get>
    void row(int tabs, const Get &get, const std::vector<char> *only = nullptr, const std::vector<char> *named = nullptr)
    {
        auto marked = [](const std::vector<char> *marks, size_t c) { return c < marks->size() && (*marks)[c]; };
        out_.lineBreak(tabs);
        Tag tag(out_, "z:row", tabs + 1);
        QString nulls;
        for (size_t c = 0; c < columns_.size(); ++c) {
            if (only && !marked(only, c))
                continue;
            const QVariant v = get(int(c));
            if (v.isValid())
                value(tag, columns_[c], v, tabs + 1);
            else if (named && marked(named, c))
                nulls += (nulls.isEmpty() ? QString() : QStringLiteral(" ")) + columns_[c].xmlName;
        }
        if (!nulls.isEmpty())
            tag.attribute("rs:forcenull", nulls);
        out_.ascii("/>");
        done();
    }

    void done()
    {
        ++done_;
        if (progress_ && done_ % 64 == 0 && done_ < total_)
            progress_(done_, total_);
    }

    void resultRows()
    {
        const int count = result_.rowCount();
        for (int r = 0; r < count; ++r)
            row(1, [&](int c) { return result_.isNull(r, c) ? QVariant() : result_.value(r, c); });
    }

    void fileRows()
    {
        const FileResult &file = *file_;
        const int count = file.rowCount();
        auto current = [&file](int row) { return [&file, row](int c) { return file.value(row, c); }; };
        bool anyNew = false;
        for (int r = 0; r < count; ++r) {
            switch (file.status(r)) {
            case FileResult::Status::New:
                anyNew = true;
                break;
            case FileResult::Status::Modified:
                out_.lineBreak(1);
                out_.ascii("<rs:update>");
                out_.lineBreak(2);
                out_.ascii("<rs:original>");
                row(3, [&file, r](int c) { return file.originalValue(r, c); });
                --done_;
                out_.lineBreak(2);
                out_.ascii("</rs:original>");
                row(2, current(r), &file.assigned(r), &file.assigned(r));
                out_.lineBreak(1);
                out_.ascii("</rs:update>");
                break;
            default:
                row(1, current(r));
            }
        }
        if (anyNew) {
            out_.lineBreak(1);
            out_.ascii("<rs:insert>");
            for (int r = 0; r < count; ++r)
                if (file.status(r) == FileResult::Status::New)
                    row(2, current(r), nullptr, &file.assigned(r));
            out_.lineBreak(1);
            out_.ascii("</rs:insert>");
        }
        if (file.deletedCount() > 0) {
            out_.lineBreak(1);
            out_.ascii("<rs:delete>");
            for (int r = 0; r < file.deletedCount(); ++r)
                row(2, [&file, r](int c) { return file.deletedValue(r, c); });
            out_.lineBreak(1);
            out_.ascii("</rs:delete>");
        }
    }

    const ProviderResult &result_;
    const FileResult *file_;
    Output out_;
    const Progress &progress_;
    std::vector<Column> columns_;
    qint64 total_ = 0;
    qint64 done_ = 0;
};

} // namespace

void writeResult(const ProviderResult &result, QIODevice &out, const Progress &progress)
{
    Writer(result, out, progress).write();
}

void writeRecordSet(const RecordSet &recordSet, QIODevice &out, const Progress &progress)
{
    const ProviderResult *result = recordSet.result();
    if (!result)
        recordSet.fail(QStringLiteral("Cannot perform this operation on a closed dataset"));
    writeResult(*result, out, progress);
}

} // namespace store::xml
