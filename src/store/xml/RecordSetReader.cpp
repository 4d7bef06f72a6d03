// Reading a record set that ADO (or this program) saved as XML into a result
// that lives in memory.

#include "FileResult.h"
#include "FormatError.h"
#include "HexCoding.h"
#include "Namespaces.h"
#include "RecordSetFile.h"
#include "XmlScanner.h"

#include <QDir>
#include <QFile>
#include <QHash>

namespace store::xml {

namespace {

using Token = XmlScanner::Token;

// More columns than any database gives a statement (SQL Server allows 4096):
// a file with more is not shown, rather than fields and grid columns without end.
constexpr size_t kMaxColumns = 4096;

// Case-insensitive match against a C string; namespace URIs and element and attribute names from
// the file are all compared this way.
bool same(const QByteArray &a, const char *b)
{
    return qstricmp(a.constData(), b) == 0;
}

bool flag(const QByteArray &value)
{
    // "true" in any case, "1" or "-1" mean set; any other value, "false" and empty text included,
    // reads as not set.
    return same(value, "true") || value == "1" || value == "-1";
}

// Reads the file in one pass over the scanner's tokens. The schema builds the column list and the
// FileResult, and the data section then adds rows to it, so the schema must come first. Errors are
// reported through scanner_.fail with a message for the user.
class Reader {
public:
    Reader(QIODevice &in, const Progress &progress, const ReadLimits &limits)
        : in_(in), scanner_(in, limits.valueBytes), progress_(progress), sink_(*this)
    {
        // Lets the scanner pass long attribute values of binary columns to sink_ piece by piece
        // instead of collecting their text; sinkFor decides this for each attribute.
        scanner_.setSinkFor([this](const QByteArray &ns, const QByteArray &local, const QByteArray &attribute) {
            return sinkFor(ns, local, attribute);
        });
    }

    std::unique_ptr<FileResult> read();

private:
    bool isElement(const char *ns, const char *local) const
    {
        return same(scanner_.ns(), ns) && same(scanner_.localName(), local);
    }
    void readSchema();
    void readRowType(std::vector<XmlColumn> &columns, std::vector<QByteArray> &references);
    XmlColumn readAttributeType();
    void describe(XmlColumn &column, const XmlScanner::Attribute &a);
    void readData();
    void readGroup(FileResult::Status status);
    void readUpdate();
    // Reads the row the scanner is at; `assigned` marks the columns the row
    // gives (values and forced nulls).
    void readRow(std::vector<QVariant> &values, std::vector<char> &assigned);
    QVariant decode(const QByteArray &text, int column);
    int columnNamed(const QByteArray &name) const;
    // The row element's namespace is the one named by the schema's id, '#RowsetSchema' unless
    // readSchema found another.
    bool isRow() const { return same(scanner_.ns(), rowNamespace_.constData()) && same(scanner_.localName(), "row"); }
    void rowDone();

    // Takes a long binary value of a row straight from the scanner to the
    // spool, turning its hex digits into bytes as they come.
    class BinarySink final : public XmlScanner::ValueSink {
    public:
        // Decodes a streamed binary value into the spool as its text arrives, so neither the hex
        // text nor the bytes are held whole.
        explicit BinarySink(Reader &reader) : reader_(reader) {}
        void begin() override
        {
            hex_.reset();
            reader_.result_->spool().begin();
        }
        void append(const char *text, qsizetype n) override
        {
            // bytes_ is reused for every piece, so memory grows only with the size of one piece.
            bytes_.resize(0);
            if (!hex_.feed(text, n, bytes_))
                reader_.scanner_.fail(QStringLiteral("The value of the column %1 is not hexadecimal").arg(name()));
            reader_.result_->spool().append(bytes_.constData(), bytes_.size());
        }
        int finish() override
        {
            if (!hex_.complete())
                reader_.scanner_.fail(
                    QStringLiteral("The value of the column %1 has an odd number of hex digits").arg(name()));
            // The returned index is what readRow finds in the attribute's streamed field and looks
            // up in taken.
            taken.push_back(reader_.result_->spool().finish());
            return int(taken.size()) - 1;
        }
        QString name() const { return reader_.columns_[size_t(column)].name; }

        int column = -1;
        // Cleared at the end of each readRow, so an index only ever refers to a value of the
        // current row.
        std::vector<SpooledBytes> taken; // the values of the row being read
    private:
        Reader &reader_;
        HexDecoder hex_;
        QByteArray bytes_;
    };
    XmlScanner::ValueSink *sinkFor(const QByteArray &ns, const QByteArray &local, const QByteArray &attribute)
    {
        // Only attributes of row elements, read after the schema, of a binary column and with a
        // usable spool are streamed; for any other attribute the null return leaves the value to
        // decode as text.
        if (!result_ || !same(ns, rowNamespace_.constData()) || !same(local, "row"))
            return nullptr;
        const int column = columnNamed(attribute);
        if (column < 0 || columns_[size_t(column)].format() != ValueFormat::Binary || !result_->spool().usable())
            return nullptr;
        sink_.column = column;
        return &sink_;
    }

    QIODevice &in_;
    XmlScanner scanner_;
    const Progress &progress_;
    BinarySink sink_;
    QByteArray rowNamespace_ = ns::kRowSchema;
    std::unique_ptr<FileResult> result_;
    std::vector<XmlColumn> columns_;
    std::vector<QByteArray> xmlNames_; // per column, UTF-8
    // When set, readRow skips its in-order lookup and columnNamed gives the first column of a
    // repeated name.
    bool duplicateNames_ = false;      // then the first column of a name gets its values
    // names_ holds exact UTF-8 names and foldedNames_ lower-cased ones; both keep the first column
    // of each name.
    QHash<QByteArray, int> names_, foldedNames_;
    qint64 rows_ = 0;
    QByteArray scratch_;
};

std::unique_ptr<FileResult> Reader::read()
{
    // Only the local name of the document element is checked, in any case and any namespace.
    scanner_.next();
    if (!same(scanner_.localName(), "xml"))
        scanner_.fail(QStringLiteral("The file is XML but not a saved record set: its document element is <%1>, not <xml>")
                          .arg(QString::fromUtf8(scanner_.localName().left(100))));
    bool data = false;
    for (;;) {
        // Children of <xml> are read until its end tag; elements of other kinds are skipped whole.
        const Token token = scanner_.next();
        if (token == Token::EndElement)
            break;
        if (isElement(ns::kSchema, "Schema")) {
            if (result_)
                scanner_.fail(QStringLiteral("The file is not a saved record set: it has two schemas"));
            readSchema();
        } else if (isElement(ns::kRowset, "data")) {
            if (!result_)
                scanner_.fail(QStringLiteral("The file is not a saved record set: its rows come before their schema"));
            if (data)
                scanner_.fail(QStringLiteral("The file is not a saved record set: it has two sets of rows"));
            readData();
            data = true;
        } else {
            scanner_.skipElement();
        }
    }
    // After the document element ends, only the end of the document may follow.
    if (scanner_.next() != Token::EndOfDocument)
        scanner_.fail(QStringLiteral("The file is not XML: there is more after the document's end"));
    if (!result_)
        scanner_.fail(QStringLiteral("The file is XML but not a saved record set: it has no schema"));
    if (!data)
        scanner_.fail(QStringLiteral("The file is XML but not a saved record set: it has no rows section"));
    return std::move(result_);
}

void Reader::readSchema()
{
    // The schema's id sets the namespace the rows are matched in: id='RowsetSchema' gives
    // '#RowsetSchema'.
    for (const auto &a : scanner_.attributes())
        if (a.ns.isEmpty() && a.local == "id")
            rowNamespace_ = '#' + a.value;
    std::vector<XmlColumn> columns;
    std::vector<QByteArray> references; // per column: the declaration it refers to, if any
    QHash<QByteArray, XmlColumn> declared;
    bool rowType = false;
    while (scanner_.next() == Token::StartElement) {
        // Only the first ElementType describes the rows; any later one is skipped.
        if (isElement(ns::kSchema, "ElementType") && !rowType) {
            rowType = true;
            readRowType(columns, references);
        } else if (isElement(ns::kSchema, "AttributeType")) {
            QByteArray name;
            for (const auto &a : scanner_.attributes())
                if (a.ns.isEmpty() && a.local == "name")
                    name = a.value;
            XmlColumn column = readAttributeType();
            // An AttributeType outside the ElementType is a declaration that <s:attribute
            // type='…'/> refers to by name; a later one of the same name replaces the earlier in
            // the hash.
            declared.insert(name, column);
        } else {
            scanner_.skipElement();
        }
    }
    if (!rowType)
        scanner_.fail(QStringLiteral("The file is not a saved record set: its schema describes no rows"));
    // Columns declared apart and referred to by <s:attribute type='…'/>.
    for (size_t c = 0; c < columns.size(); ++c) {
        // References are resolved after the whole schema is read, so a declaration may come before
        // or after the ElementType that uses it.
        if (references[c].isNull())
            continue;
        const auto found = declared.constFind(references[c]);
        if (found == declared.constEnd())
            scanner_.fail(QStringLiteral("The file is not a saved record set: its schema refers to the column "
                                         "description %1, which it does not have")
                              .arg(QString::fromUtf8(references[c].left(100))));
        columns[c] = *found;
    }
    if (columns.empty())
        scanner_.fail(QStringLiteral("The file is not a saved record set: its schema describes no columns"));
    // The reader keeps a copy of the columns for its lookups; the list itself moves into the
    // FileResult.
    columns_ = columns;
    for (size_t c = 0; c < columns_.size(); ++c) {
        const QByteArray name = columns_[c].xmlName.toUtf8();
        xmlNames_.push_back(name);
        // Example: columns "ID" and "id" both enter names_ (0 and 1), while foldedNames_ keeps
        // only "id" for 0; two columns named "ID" set duplicateNames_ instead.
        if (names_.contains(name))
            duplicateNames_ = true;
        else
            names_.insert(name, int(c));
        const QByteArray folded = columns_[c].xmlName.toLower().toUtf8();
        if (!foldedNames_.contains(folded))
            foldedNames_.insert(folded, int(c));
    }
    result_ = std::make_unique<FileResult>(std::move(columns));
}

void Reader::readRowType(std::vector<XmlColumn> &columns, std::vector<QByteArray> &references)
{
    while (scanner_.next() == Token::StartElement) {
        // Checked before every child element, so once 4096 columns are described, any further
        // child of the row type fails, even one that is not a column.
        if (columns.size() >= kMaxColumns)
            scanner_.fail(QStringLiteral("The file describes more columns than a record set can have (%1)").arg(kMaxColumns));
        if (isElement(ns::kSchema, "AttributeType")) {
            columns.push_back(readAttributeType());
            // A null reference marks a column described in place, which readSchema leaves as it
            // is.
            references.emplace_back();
        } else if (isElement(ns::kSchema, "attribute")) {
            QByteArray type;
            for (const auto &a : scanner_.attributes())
                if (a.ns.isEmpty() && a.local == "type")
                    type = a.value;
            if (type.isNull())
                scanner_.fail(QStringLiteral("The file is not a saved record set: a column reference names no column"));
            // A default column holds the place until readSchema replaces it with the declaration
            // named by type.
            columns.emplace_back();
            references.push_back(type);
            scanner_.skipElement();
        } else if (isElement(ns::kSchema, "ElementType")) {
            scanner_.fail(QStringLiteral("The file holds a hierarchical record set (rows with rows of their own), "
                                         "which this program does not show"));
        } else {
            scanner_.skipElement();
        }
    }
}

void Reader::describe(XmlColumn &column, const XmlScanner::Attribute &a)
{
    const QByteArray &v = a.value;
    // Of the attributes without a namespace only name is used, as the name the rows use for the
    // column.
    if (a.ns.isEmpty()) {
        if (a.local == "name")
            column.xmlName = QString::fromUtf8(v);
        return;
    }
    if (same(a.ns, ns::kDataTypes)) {
        if (same(a.local, "type")) {
            column.type = QString::fromUtf8(v);
        } else if (same(a.local, "maxLength")) {
            bool ok = false;
            const qint64 n = v.trimmed().toLongLong(&ok);
            // A missing, malformed or negative length leaves maxLength at -1.
            column.maxLength = ok && n >= 0 ? n : -1;
        }
        return;
    }
    // Attributes of any other namespace are ignored.
    if (!same(a.ns, ns::kRowset))
        return;
    const QByteArray &n = a.local;
    if (same(n, "name"))
        column.name = QString::fromUtf8(v);
    else if (same(n, "dbtype"))
        column.dbType = QString::fromUtf8(v);
    else if (same(n, "scale"))
        column.scale = v.trimmed().toInt();
    else if (same(n, "precision"))
        column.precision = v.trimmed().toInt();
    else if (same(n, "fixedlength"))
        column.fixedLength = flag(v);
    else if (same(n, "long"))
        column.isLong = flag(v);
    else if (same(n, "maybenull"))
        column.maybeNull = flag(v);
    else if (same(n, "nullable"))
        column.nullable = flag(v);
    else if (same(n, "write"))
        column.write = flag(v);
    else if (same(n, "writeunknown"))
        column.writeUnknown = flag(v);
    else if (same(n, "maydefer"))
        column.mayDefer = flag(v);
    else if (same(n, "rowid"))
        column.rowId = flag(v);
    else if (same(n, "keycolumn"))
        column.keyColumn = flag(v);
    else if (same(n, "hidden"))
        column.hidden = flag(v);
    else if (same(n, "autoincrement"))
        column.autoIncrement = flag(v);
    else if (same(n, "basecatalog"))
        column.baseCatalog = QString::fromUtf8(v);
    else if (same(n, "baseschema"))
        column.baseSchema = QString::fromUtf8(v);
    else if (same(n, "basetable"))
        column.baseTable = QString::fromUtf8(v);
    else if (same(n, "basecolumn"))
        column.baseColumn = QString::fromUtf8(v);
}

XmlColumn Reader::readAttributeType()
{
    XmlColumn column;
    for (const auto &a : scanner_.attributes())
        describe(column, a);
    // The name is required before the children are read, since the rows refer to the column by it.
    if (column.xmlName.isEmpty())
        scanner_.fail(QStringLiteral("The file is not a saved record set: a column has no name"));
    while (scanner_.next() == Token::StartElement) {
        // The datatype element adds type, length and the rowset details; a name on it is passed
        // over so that it cannot replace the column's own name.
        if (isElement(ns::kSchema, "datatype"))
            for (const auto &a : scanner_.attributes())
                if (!(a.ns.isEmpty() && a.local == "name"))
                    describe(column, a);
        scanner_.skipElement();
    }
    // Without rs:name the column's shown name is the name used in the rows.
    if (column.name.isEmpty())
        column.name = column.xmlName;
    return column;
}

int Reader::columnNamed(const QByteArray &name) const
{
    const auto exact = names_.constFind(name);
    if (exact != names_.constEnd())
        return *exact;
    // ADO matches names without regard to case.
    return foldedNames_.value(QString::fromUtf8(name).toLower().toUtf8(), -1);
}

QVariant Reader::decode(const QByteArray &text, int column)
{
    const XmlColumn &c = columns_[size_t(column)];
    if (c.format() == ValueFormat::Binary) {
        HexDecoder hex;
        BlobSpool &spool = result_->spool();
        // Half the text's length is the byte count when the text holds no white space; values that
        // reach kThreshold bytes go to the spool when it is usable, smaller ones become a plain
        // QByteArray.
        const bool spooled = text.size() / 2 >= BlobSpool::kThreshold && spool.usable();
        if (spooled)
            spool.begin();
        QByteArray bytes;
        // The text is turned into bytes a piece at a time; spooled bytes
        // never stand whole in memory.
        constexpr qsizetype kPiece = 64 * 1024;
        // Text is decoded in 64 KiB pieces; the decoder carries a half byte across a piece
        // boundary.
        for (qsizetype at = 0; at < text.size(); at += kPiece) {
            // Unspooled bytes collect in bytes; for a spooled value scratch_ is cleared and reused
            // for every piece.
            QByteArray &out = spooled ? scratch_ : bytes;
            if (spooled)
                scratch_.resize(0);
            if (!hex.feed(text.constData() + at, std::min(kPiece, text.size() - at), out))
                scanner_.fail(QStringLiteral("The value of the column %1 is not hexadecimal").arg(c.name));
            if (spooled)
                spool.append(scratch_.constData(), scratch_.size());
        }
        // An odd last digit can only be known after the final piece, as a piece may end between
        // the two digits of a byte.
        if (!hex.complete())
            scanner_.fail(QStringLiteral("The value of the column %1 has an odd number of hex digits").arg(c.name));
        return spooled ? QVariant::fromValue(spool.finish()) : QVariant(bytes);
    }
    // Other values must be valid UTF-8, then are parsed by parseValue according to the column's
    // description.
    if (!text.isValidUtf8())
        scanner_.fail(QStringLiteral("The file's text is not valid UTF-8"));
    return parseValue(QString::fromUtf8(text), c);
}

void Reader::readRow(std::vector<QVariant> &values, std::vector<char> &assigned)
{
    // Every row starts all null and unassigned; columns the row does not name stay so.
    values.assign(columns_.size(), QVariant());
    assigned.assign(columns_.size(), 0);
    // Values come in column order: the next column named is looked for first.
    size_t next = 0;
    for (const auto &a : scanner_.attributes()) {
        if (a.ns.isEmpty()) {
            int column = -1;
            for (size_t c = next; c < xmlNames_.size() && !duplicateNames_; ++c) {
                if (xmlNames_[c] == a.local) {
                    column = int(c);
                    next = c + 1;
                    break;
                }
            }
            if (column < 0)
                column = columnNamed(a.local);
            if (column < 0)
                continue; // not in the schema: ignored, as ADO does
            // A streamed value is taken from the sink by its index; others are decoded from their
            // text.
            values[size_t(column)] = a.streamed >= 0 ? QVariant::fromValue(sink_.taken.at(size_t(a.streamed)))
                                                     : decode(a.value, column);
            assigned[size_t(column)] = 1;
        } else if (same(a.ns, ns::kRowset) && same(a.local, "forcenull")) {
            // The forced nulls are a list of names separated by white space; simplified collapses
            // runs of it, and the empty-name check covers an empty list.
            for (const QByteArray &name : a.value.simplified().split(' ')) {
                const int column = name.isEmpty() ? -1 : columnNamed(name);
                if (column >= 0) {
                    values[size_t(column)] = QVariant();
                    assigned[size_t(column)] = 1;
                }
            }
        }
    }
    sink_.taken.clear();
    // The row's next token must be its end; a child element means nested rows.
    if (scanner_.next() == Token::StartElement)
        scanner_.fail(QStringLiteral("The file holds a hierarchical record set (rows with rows of their own), "
                                     "which this program does not show"));
    rowDone();
}

void Reader::rowDone()
{
    ++rows_;
    // Progress is reported on every 64th row only.
    if (!progress_ || rows_ % 64 != 0)
        return;
    // The bytes read against the file's size give a true share of the work
    // (rows hold photos of any size). The scanner counts bytes of UTF-8, the
    // file's own for the UTF-8 that backups are, so the share is exact there.
    if (in_.isSequential())
        progress_(rows_, 0);
    else
        progress_(qMin(scanner_.bytesRead(), in_.size()), in_.size());
}

void Reader::readGroup(FileResult::Status status)
{
    while (scanner_.next() == Token::StartElement) {
        // Anything in the group other than a row is skipped whole.
        if (!isRow()) {
            scanner_.skipElement();
            continue;
        }
        std::vector<QVariant> values;
        std::vector<char> assigned;
        readRow(values, assigned);
        // Inserted and deleted rows keep their assigned marks.
        result_->addRow(status, values, {}, std::move(assigned));
    }
}

// <rs:update>: the row as it was (<rs:original>) and the values changed since.
void Reader::readUpdate()
{
    std::vector<QVariant> original;
    bool hasOriginal = false;
    std::vector<char> unused;
    // Adds values as an unmodified row, for parts of an update that do not pair up.
    auto plain = [this](const std::vector<QVariant> &values) {
        result_->addRow(FileResult::Status::Unmodified, values);
    };
    while (scanner_.next() == Token::StartElement) {
        if (isElement(ns::kRowset, "original")) {
            // Example: original A, original B, then row C adds A as an unmodified row and B with
            // C's changes as a modified one.
            if (hasOriginal)
                plain(original); // an original without its changes is a row as it is
            hasOriginal = false;
            while (scanner_.next() == Token::StartElement) {
                // Only the first row inside an original is taken; any further one is skipped.
                if (isRow() && !hasOriginal) {
                    readRow(original, unused);
                    hasOriginal = true;
                } else {
                    scanner_.skipElement();
                }
            }
        } else if (isRow()) {
            std::vector<QVariant> changed;
            std::vector<char> assigned;
            readRow(changed, assigned);
            if (!hasOriginal) {
                // Changes without the row they change: the row as given.
                plain(changed);
                continue;
            }
            // The current values are the original ones with the assigned columns replaced, forced
            // nulls included.
            std::vector<QVariant> values = original;
            for (size_t c = 0; c < changed.size(); ++c)
                if (assigned[c])
                    values[c] = changed[c];
            result_->addRow(FileResult::Status::Modified, values, original, std::move(assigned));
            hasOriginal = false;
        } else {
            scanner_.skipElement();
        }
    }
    // An original still waiting for its changes at the end of the update is added as an unmodified
    // row.
    if (hasOriginal)
        plain(original);
}

void Reader::readData()
{
    while (scanner_.next() == Token::StartElement) {
        if (isRow()) {
            std::vector<QVariant> values;
            std::vector<char> assigned;
            readRow(values, assigned);
            // Rows directly in the data section are unmodified; their assigned marks are dropped.
            result_->addRow(FileResult::Status::Unmodified, values);
        } else if (isElement(ns::kRowset, "update")) {
            readUpdate();
        } else if (isElement(ns::kRowset, "insert")) {
            readGroup(FileResult::Status::New);
        } else if (isElement(ns::kRowset, "delete")) {
            readGroup(FileResult::Status::Deleted);
        } else {
            scanner_.skipElement();
        }
    }
}

} // namespace

std::unique_ptr<ProviderResult> readRecordSet(QIODevice &in, const Progress &progress, const ReadLimits &limits)
{
    // The reader lives only for this call; its result is moved out to the caller.
    return Reader(in, progress, limits).read();
}

std::unique_ptr<ProviderResult> readRecordSetFile(const QString &path, const Progress &progress)
{
    QFile file(path);
    // The message gives the path with native separators and the device's own error text.
    if (!file.open(QIODevice::ReadOnly))
        throw ProviderError(QStringLiteral("Cannot open the file %1: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
    // A file is read with the default limits.
    return readRecordSet(file, progress);
}

} // namespace store::xml
