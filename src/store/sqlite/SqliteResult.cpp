/*
 * Runs one SQL statement, keeps a query's rows packed in EncodedRows, turns stored values into
 * each column's field kind and writes edits back to one base table. run prepares the statement;
 * describe maps column metadata, findBaseTable picks the writable table and its key, and that
 * table's blob columns are marked lazy, after which leanStatement re-runs the query fetching only
 * their lengths. value fetches a lazy blob by key when asked, caching the last one and recording
 * its fingerprint. updateRow, insertRow and deleteRow match the row as it was read, change at most
 * one row inside a savepoint and then re-read what they wrote.
 */
#include "SqliteResult.h"

#include "SqliteFingerprint.h"
#include "SqliteHandles.h"
#include "SqliteTypes.h"

#include <QDateTime>
#include <QSet>
#include <QStringList>
#include <sqlite3.h>

namespace store::sqlite {

namespace {

// Thrown when the WHERE built from the row as read matches no row; the kKeyNotUnique texts below
// are thrown when it matches more than one.
const QString kRowChanged = QStringLiteral(
    "Row cannot be located for updating. Some values may have been changed since it was last read");
const QString kRowChangedDelete = QStringLiteral(
    "Row cannot be located for deleting. Some values may have been changed since it was last read");
// The key of the base table does not single out one row (SQLite lets a
// primary key hold the same NULL twice): nothing is written.
const QString kKeyNotUniqueUpdate = QStringLiteral(
    "Key column information is insufficient or incorrect. Too many rows were affected by update");
const QString kKeyNotUniqueDelete = QStringLiteral(
    "Key column information is insufficient or incorrect. Too many rows were affected by delete");

QVariant bindable(const RawValue &v)
{
    switch (v.type) {
    case RawValue::Integer:
        return QVariant(v.integer);
    case RawValue::Real:
        return QVariant(v.real);
    case RawValue::Text:
        return QVariant(QString::fromUtf8(v.bytes));
    case RawValue::Blob:
        return QVariant(v.bytes);
    // A lazy blob binds its byte count, which is what originalCondition compares against length()
    // of the column.
    case RawValue::LazyBlob:
        return QVariant(v.integer);
    case RawValue::Null:
        break;
    }
    return QVariant();
}

// "<column> IS <the value as stored>". Text that is not valid UTF-8 (written
// by another program in another encoding) is compared by its bytes: as a
// QString it would no longer equal what is stored.
QString storedValueIs(const QString &column, const RawValue &v, std::vector<QVariant> &binds)
{
    // Decoding and re-encoding changes bytes that are no valid UTF-8, e.g. a lone 0xE9 becomes EF
    // BF BD; such bytes are bound as a blob and cast to text, since in SQLite a blob never equals
    // a stored text.
    if (v.type == RawValue::Text && QString::fromUtf8(v.bytes).toUtf8() != v.bytes) {
        binds.push_back(QVariant(v.bytes));
        return column + QStringLiteral(" IS CAST(? AS TEXT)");
    }
    binds.push_back(bindable(v));
    return column + QStringLiteral(" IS ?");
}

// Turns a value about to be written into the form kept in EncodedRows: integer types, reals, byte
// arrays as blobs, date-times in the text form Statement::bind writes, anything else as UTF-8
// text; a null QVariant stays Null.
RawValue rawFromVariant(const QVariant &value)
{
    RawValue v;
    if (value.isNull())
        return v;
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        v.type = RawValue::Integer;
        v.integer = value.toLongLong();
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        v.type = RawValue::Real;
        v.real = value.toDouble();
        break;
    case QMetaType::QByteArray:
        v.type = RawValue::Blob;
        v.bytes = value.toByteArray();
        break;
    case QMetaType::QDateTime:
        v.type = RawValue::Text;
        v.bytes = value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
        break;
    default:
        v.type = RawValue::Text;
        v.bytes = value.toString().toUtf8();
    }
    return v;
}

// Midnight starting 1 January of year 1 and ending 31 December 9999.
constexpr double kFirstJulianDay = 1721425.5;
constexpr double kEndJulianDay = 5373484.5;

QDateTime parseDateTime(const QString &text)
{
    // Each format must match the whole text; the first that yields a valid date-time is taken.
    static const char *const formats[] = {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss.zzz",
                                          "yyyy-MM-ddTHH:mm:ss",     "yyyy-MM-dd HH:mm",    "yyyy-MM-dd"};
    for (const char *format : formats) {
        const QDateTime dt = QDateTime::fromString(text, QLatin1String(format));
        if (dt.isValid())
            return dt;
    }
    const QTime time = QTime::fromString(text, QStringLiteral("HH:mm:ss"));
    if (time.isValid())
        return QDateTime(QDate(1899, 12, 30), time); // a time without a date, as Access keeps it
    return QDateTime();
}

} // namespace

std::unique_ptr<ProviderResult> SqliteResult::run(sqlite3 *db, const QString &sql)
{
    Statement statement(db, sql);
    // Only one statement is run; text after it is refused before anything is stepped.
    if (statement.hasTrailingText())
        throw ProviderError(QStringLiteral("Characters found after end of SQL statement"));
    // A statement without result columns is stepped to its end and yields no result.
    if (sqlite3_column_count(statement.get()) == 0) {
        while (statement.step()) {
        }
        return nullptr;
    }
    std::unique_ptr<SqliteResult> result(new SqliteResult(db));
    result->describe(statement.get());
    // A column is typeless when it has no base table and no declared type, i.e. an expression.
    std::vector<bool> typeless;
    for (int c = 0; c < int(result->columns_.size()); ++c)
        typeless.push_back(result->columns_[size_t(c)].baseTable.isEmpty() && !sqlite3_column_decltype(statement.get(), c));

    // Large objects that can be read again by key are not read at all now:
    // the same rows are fetched with only their lengths.
    std::unique_ptr<Statement> lean = result->leanStatement(sql);
    // The lean statement's rows replace the original's; the original was needed for its column
    // metadata.
    Statement &rows = lean ? *lean : statement;
    sqlite3_stmt *stmt = rows.get();
    const int count = int(result->columns_.size());
    bool first = true;
    while (rows.step()) {
        // Only the first row sets the kind of an expression column; a null or text first value
        // leaves the kind describe gave it.
        if (first) {
            // Expressions carry no declared type: take the kind of their first value.
            for (int c = 0; c < count; ++c) {
                if (!typeless[size_t(c)])
                    continue;
                ColumnInfo &info = result->columns_[size_t(c)];
                switch (sqlite3_column_type(stmt, c)) {
                case SQLITE_INTEGER: info.kind = FieldKind::LargeInt; break;
                case SQLITE_FLOAT: info.kind = FieldKind::Float; break;
                case SQLITE_BLOB: info.kind = FieldKind::Blob; break;
                default: break;
                }
            }
            first = false;
        }
        // For lazy columns only a length is stored: from the lean statement's integer length(), or
        // from the blob itself when no lean statement could be made.
        result->rows_.appendFromStatement(stmt, result->lazy_);
    }
    return result;
}

// The statement wrapped so that large objects kept out of memory yield only
// their lengths; nullptr when there are none or the wrapping does not apply.
std::unique_ptr<Statement> SqliteResult::leanStatement(const QString &sql) const
{
    // Without lazy columns there is nothing to wrap.
    if (std::find(lazy_.begin(), lazy_.end(), true) == lazy_.end())
        return nullptr;
    QSet<QString> names;
    QStringList select;
    for (size_t c = 0; c < columns_.size(); ++c) {
        const QString name = columns_[c].name;
        // Names are compared case-insensitively, as SQLite resolves them: "id" and "ID" could not
        // be told apart in the outer select.
        if (names.contains(name.toLower()))
            return nullptr; // a column could not be named unambiguously
        names.insert(name.toLower());
        // E.g. columns id and photo, photo lazy, give SELECT "id",length("photo") FROM (...).
        select << (lazy_[c] ? QStringLiteral("length(%1)") : QStringLiteral("%1")).arg(quoteIdentifier(name));
    }
    // Trailing semicolons are cut because the text becomes a subquery; the newline before ")" ends
    // a trailing "--" comment in it.
    QString inner = sql.trimmed();
    while (inner.endsWith(QLatin1Char(';')))
        inner.chop(1);
    try {
        return std::make_unique<Statement>(
            db_, QStringLiteral("SELECT %1 FROM (%2\n)").arg(select.join(QLatin1Char(',')), inner));
    } catch (const ProviderError &) {
        // A wrapping that does not prepare falls back to the full statement.
        return nullptr;
    }
}

void SqliteResult::describe(sqlite3_stmt *stmt)
{
    const int count = sqlite3_column_count(stmt);
    for (int c = 0; c < count; ++c) {
        ColumnInfo info;
        info.name = QString::fromUtf8(sqlite3_column_name(stmt, c));
        const char *table = sqlite3_column_table_name(stmt, c);
        const char *origin = sqlite3_column_origin_name(stmt, c);
        const char *dbName = sqlite3_column_database_name(stmt, c);
        QString declared = QString::fromUtf8(sqlite3_column_decltype(stmt, c));
        if (table && origin) {
            info.baseTable = QString::fromUtf8(table);
            info.baseColumn = QString::fromUtf8(origin);
            const char *type = nullptr;
            int notNull = 0, primaryKey = 0, autoIncrement = 0;
            // The table's own metadata gives the declared type of the source column and whether it
            // autoincrements, replacing the type the statement reports.
            if (sqlite3_table_column_metadata(sqlite3_db_handle(stmt), dbName, table, origin, &type, nullptr, &notNull,
                                              &primaryKey, &autoIncrement)
                == SQLITE_OK) {
                declared = QString::fromUtf8(type);
                info.autoIncrement = autoIncrement != 0;
            }
        }
        const DeclaredType mapped = mapDeclaredType(declared);
        info.kind = mapped.kind;
        info.size = mapped.size;
        info.precision = mapped.precision;
        info.scale = mapped.scale;
        // Either source can mark a column autoincrement, and such a column is given the AutoInc
        // kind whatever its type maps to.
        info.autoIncrement = info.autoIncrement || mapped.autoIncrement;
        if (info.autoIncrement)
            info.kind = FieldKind::AutoInc;
        columns_.push_back(info);
    }
    findBaseTable();
    // Only blob columns of the writable base table are lazy, since only they can be fetched again
    // by key; this must be set before run calls leanStatement and stores rows.
    lazy_.assign(columns_.size(), false);
    for (size_t c = 0; c < columns_.size(); ++c)
        lazy_[c] = canUpdate() && columns_[c].baseTable == baseTable_ && columns_[c].kind == FieldKind::Blob;
}

// Rows can be written back to the table of the first column that has one, if
// that table has a primary key whose columns all appear in the result.
void SqliteResult::findBaseTable()
{
    // The first column with a base table decides; columns of other tables in a join stay
    // read-only.
    QString table;
    for (const ColumnInfo &c : columns_) {
        if (!c.baseTable.isEmpty()) {
            table = c.baseTable;
            break;
        }
    }
    if (table.isEmpty())
        return;
    {
        // A table without rowid cannot have its new rows found again here.
        sqlite3_stmt *probe = nullptr;
        // LIMIT 0 reads nothing; preparing fails when the table has no rowid, and the result then
        // stays read-only.
        const QByteArray sql = QStringLiteral("SELECT rowid FROM %1 LIMIT 0").arg(quoteIdentifier(table)).toUtf8();
        const int rc = sqlite3_prepare_v2(db_, sql.constData(), -1, &probe, nullptr);
        sqlite3_finalize(probe);
        if (rc != SQLITE_OK)
            return;
    }
    QStringList keyNames;
    {
        Statement info(db_, QStringLiteral("PRAGMA table_info(%1)").arg(quoteIdentifier(table)));
        while (info.step()) {
            if (sqlite3_column_int(info.get(), 5) > 0)
                keyNames << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(info.get(), 1)));
        }
    }
    if (keyNames.isEmpty())
        return;
    std::vector<int> keys;
    for (const QString &key : keyNames) {
        int found = -1;
        for (size_t c = 0; c < columns_.size(); ++c) {
            if (columns_[c].baseTable == table && columns_[c].baseColumn.compare(key, Qt::CaseInsensitive) == 0) {
                found = int(c);
                break;
            }
        }
        // A key column missing from the result leaves the rows unwritable: baseTable_ and
        // keyColumns_ stay empty.
        if (found < 0)
            return;
        keys.push_back(found);
    }
    // A column that appears twice is written through its first appearance only.
    QSet<QString> seen;
    for (ColumnInfo &c : columns_) {
        if (c.baseTable == table && !seen.contains(c.baseColumn.toLower())) {
            seen.insert(c.baseColumn.toLower());
            c.updatable = true;
        }
    }
    baseTable_ = table;
    keyColumns_ = keys;
}

RawValue SqliteResult::raw(int row, int column) const
{
    return rows_.cell(row, column);
}

std::vector<RawValue> SqliteResult::rawRow(int row) const
{
    return rows_.row(row, int(columns_.size()));
}

// Reads only the cell header, without copying its bytes.
bool SqliteResult::isNull(int row, int column) const
{
    return rows_.type(row, column) == RawValue::Null;
}

QVariant SqliteResult::value(int row, int column) const
{
    const RawValue v = raw(row, column);
    if (v.type != RawValue::LazyBlob)
        return typed(v, columns_.at(size_t(column)));
    // A one-entry cache: reading the same lazy cell again does not query; updateRow and deleteRow
    // clear it by setting row to -1.
    if (blobCache_.row == row && blobCache_.column == column)
        return blobCache_.value;
    std::vector<QVariant> binds;
    // The blob is fetched by the row's key; when no row matches, the result is null and that is
    // cached too.
    const QString where = keyCondition(binds, rawRow(row));
    Statement fetch(db_, QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                             .arg(quoteIdentifier(columns_[size_t(column)].baseColumn), quoteIdentifier(baseTable_), where));
    for (size_t i = 0; i < binds.size(); ++i)
        fetch.bind(int(i) + 1, binds[i]);
    QVariant result;
    if (fetch.step()) {
        const RawValue stored = rawFromStatement(fetch.get(), 0);
        if (stored.type == RawValue::Blob || stored.type == RawValue::Text)
            fingerprints_.try_emplace({row, column}, fingerprint(stored.bytes));
        result = typed(stored, columns_[size_t(column)]);
    }
    blobCache_.row = row;
    blobCache_.column = column;
    blobCache_.value = result;
    return result;
}

QVariant SqliteResult::typed(const RawValue &v, const ColumnInfo &column) const
{
    if (v.type == RawValue::Null)
        return QVariant();
    const QVariant plain = bindable(v);
    switch (column.kind) {
    case FieldKind::WideString:
    case FieldKind::Memo:
    case FieldKind::Guid:
        // Fifteen significant digits: 0.1 gives "0.1" rather than 0.1000000000000000055.
        if (v.type == RawValue::Real)
            return QString::number(v.real, 'g', 15);
        return v.type == RawValue::Blob ? QVariant(QString::fromUtf8(v.bytes)) : QVariant(plain.toString());
    case FieldKind::Blob:
        // A non-blob in a Blob column becomes the UTF-8 of its text, so integer 42 gives the bytes
        // "42".
        return v.type == RawValue::Blob ? plain : QVariant(plain.toString().toUtf8());
    case FieldKind::AutoInc:
    case FieldKind::Integer:
    case FieldKind::SmallInt:
    case FieldKind::Word:
    case FieldKind::LargeInt: {
        if (v.type == RawValue::Integer)
            return plain;
        bool ok = false;
        // Text is parsed after trimming, so " 42 " gives 42; text that does not parse is returned
        // unchanged.
        const qlonglong n = plain.toString().trimmed().toLongLong(&ok);
        return ok ? QVariant(n) : plain;
    }
    case FieldKind::Float:
    case FieldKind::Bcd: {
        if (v.type == RawValue::Integer || v.type == RawValue::Real)
            return QVariant(plain.toDouble());
        bool ok = false;
        const double d = plain.toString().trimmed().toDouble(&ok);
        return ok ? QVariant(d) : plain;
    }
    case FieldKind::Boolean:
        if (v.type == RawValue::Integer || v.type == RawValue::Real)
            return QVariant(plain.toDouble() != 0);
        return plain;
    case FieldKind::DateTime: {
        if (v.type == RawValue::Real || v.type == RawValue::Integer) {
            // Julian day number, as SQLite's date functions keep it. Outside
            // the years 1 to 9999 (or not a number at all) it is no date: the
            // number is shown as it is stored.
            const double julian = plain.toDouble();
            // Written negated so that NaN, which fails every comparison, is also returned as
            // stored.
            if (!(julian >= kFirstJulianDay && julian < kEndJulianDay))
                return plain;
            // Days from 2440587.5 (1970-01-01 00:00 UTC) times milliseconds per day, with 0.5
            // added before truncating: 2440588.0 gives 43200000, noon that day.
            const qint64 ms = qint64((julian - 2440587.5) * 86400000.0 + 0.5);
            return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toLocalTime();
        }
        const QDateTime dt = parseDateTime(plain.toString());
        return dt.isValid() ? QVariant(dt) : plain;
    }
    }
    return plain;
}

QString SqliteResult::keyCondition(std::vector<QVariant> &binds, const std::vector<RawValue> &row) const
{
    QStringList parts;
    // IS rather than = so that a null key value matches a stored null; one "column IS ?" per key
    // column, joined by AND, each appending its bind.
    for (int key : keyColumns_)
        parts << storedValueIs(quoteIdentifier(columns_[size_t(key)].baseColumn), row[size_t(key)], binds);
    return parts.join(QStringLiteral(" AND "));
}

// The key plus every column of the row as it was read: a row that another
// process changed or deleted meanwhile is not found. A large object not kept
// in memory is compared by its length, and by its fingerprint once read.
QString SqliteResult::originalCondition(std::vector<QVariant> &binds, int rowIndex, const std::vector<RawValue> &row) const
{
    // The key comes first, then the other updatable columns; binds are appended in the order of
    // their placeholders, after any SET values already in `binds`.
    QStringList parts{keyCondition(binds, row)};
    for (size_t c = 0; c < columns_.size(); ++c) {
        const ColumnInfo &column = columns_[c];
        // Non-updatable columns, and key columns already matched, add no condition.
        if (!column.updatable || std::find(keyColumns_.begin(), keyColumns_.end(), int(c)) != keyColumns_.end())
            continue;
        const QString name = quoteIdentifier(column.baseColumn);
        if (row[c].type != RawValue::LazyBlob) {
            parts << storedValueIs(name, row[c], binds);
            continue;
        }
        // E.g. a lazy photo of 1024 bytes adds length("photo") IS 1024, and the fingerprint test
        // only when this result has read or written that cell.
        parts << QStringLiteral("length(%1) IS ?").arg(name);
        binds.push_back(bindable(row[c]));
        const auto print = fingerprints_.find({rowIndex, int(c)});
        if (print != fingerprints_.end()) {
            parts << QStringLiteral("%1(%2) IS ?").arg(QLatin1String(kFingerprintFunction), name);
            binds.push_back(QVariant(print->second));
        }
    }
    return parts.join(QStringLiteral(" AND "));
}

// Steps an UPDATE or DELETE that is meant for one row and returns how many it
// changed (0 or 1). One that would change more changes nothing and throws.
int SqliteResult::changeOneRow(Statement &statement, const QString &tooMany) const
{
    auto exec = [this](const char *sql) {
        const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            fail(db_, rc);
    };
    // The savepoint works inside or outside an open transaction and lets a change to several rows
    // be undone alone.
    exec("SAVEPOINT change_one_row");
    try {
        statement.step();
        // Counts the rows changed by the most recent statement on this connection, i.e. the one
        // just stepped.
        const int changed = sqlite3_changes(db_);
        if (changed > 1)
            throw ProviderError(tooMany);
        exec("RELEASE change_one_row");
        return changed;
    } catch (...) {
        // Undoes the change and drops the savepoint; when that fails, the whole transaction is
        // rolled back.
        if (sqlite3_exec(db_, "ROLLBACK TO change_one_row; RELEASE change_one_row", nullptr, nullptr, nullptr)
            != SQLITE_OK)
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

// Large objects just written are known without reading them back.
void SqliteResult::rememberWrittenBlobs(int row, const ColumnValues &written)
{
    for (const auto &[column, value] : written) {
        // Only writable lazy columns keep fingerprints; a written null or non-byte value drops the
        // cell's fingerprint, so later writes compare its length only.
        if (!lazy_[size_t(column)] || !columns_[size_t(column)].updatable)
            continue;
        const RawValue raw = rawFromVariant(value);
        if (raw.type == RawValue::Blob || raw.type == RawValue::Text)
            fingerprints_[{row, column}] = fingerprint(raw.bytes);
        else
            fingerprints_.erase({row, column});
    }
}

void SqliteResult::reread(std::vector<RawValue> &row, const QString &where, const std::vector<QVariant> &binds) const
{
    QStringList names;
    std::vector<size_t> targets;
    for (size_t c = 0; c < columns_.size(); ++c) {
        // Only columns of the base table are re-read; the others keep their values.
        if (columns_[c].baseTable != baseTable_)
            continue;
        names << (lazy_[c] ? QStringLiteral("length(%1)") : QStringLiteral("%1")).arg(quoteIdentifier(columns_[c].baseColumn));
        targets.push_back(c);
    }
    Statement select(db_, QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                              .arg(names.join(QLatin1Char(',')), quoteIdentifier(baseTable_), where));
    for (size_t i = 0; i < binds.size(); ++i)
        select.bind(int(i) + 1, binds[i]);
    if (!select.step())
        return; // the row is no longer visible under its key: keep what was written
    for (size_t i = 0; i < targets.size(); ++i) {
        RawValue v = rawFromStatement(select.get(), int(i));
        // length() of a lazy column comes back as an integer holding the byte count, which a
        // LazyBlob keeps in `integer`; a null stays null.
        if (lazy_[targets[i]] && v.type != RawValue::Null) {
            v.type = RawValue::LazyBlob;
            v.bytes.clear();
        }
        row[targets[i]] = v;
    }
}

void SqliteResult::updateRow(int row, const ColumnValues &changes)
{
    if (!canUpdate())
        throw ProviderError(QStringLiteral("Cannot update: the rows of this statement cannot be written back"));
    // The row as read, before the change: it builds the WHERE that proves nobody else changed it.
    std::vector<RawValue> values = rawRow(row);
    std::vector<QVariant> binds;
    QStringList sets;
    for (const auto &[column, value] : changes) {
        const ColumnInfo &info = columns_.at(size_t(column));
        if (!info.updatable)
            continue;
        sets << quoteIdentifier(info.baseColumn) + QStringLiteral("=?");
        // SET values are bound first, matching their placeholders ahead of the WHERE.
        binds.push_back(value);
    }
    // With no updatable column changed, nothing is sent.
    if (sets.isEmpty())
        return;
    const QString where = originalCondition(binds, row, values);
    Statement update(db_, QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                              .arg(quoteIdentifier(baseTable_), sets.join(QLatin1Char(',')), where));
    for (size_t i = 0; i < binds.size(); ++i)
        update.bind(int(i) + 1, binds[i]);
    // No matching row means another process changed or deleted it since it was read.
    if (changeOneRow(update, kKeyNotUniqueUpdate) == 0)
        throw ProviderError(kRowChanged);
    rememberWrittenBlobs(row, changes);

    // The written values go into the kept row first, so the key used to re-read it is the new one
    // when the key itself was changed.
    for (const auto &[column, value] : changes)
        if (columns_.at(size_t(column)).updatable)
            values[size_t(column)] = rawFromVariant(value);
    std::vector<QVariant> keyBinds;
    const QString keyWhere = keyCondition(keyBinds, values);
    reread(values, keyWhere, keyBinds);
    // A written blob that re-reading did not replace keeps only its length, so lazy columns never
    // hold whole blobs.
    for (size_t c = 0; c < values.size(); ++c)
        if (lazy_[c] && values[c].type == RawValue::Blob) {
            values[c].integer = values[c].bytes.size();
            values[c].bytes.clear();
            values[c].type = RawValue::LazyBlob;
        }
    rows_.replace(row, values);
    // The cached blob may belong to the old row contents.
    blobCache_.row = -1;
}

int SqliteResult::insertRow(const ColumnValues &valuesToWrite)
{
    if (!canUpdate())
        throw ProviderError(QStringLiteral("Cannot update: the rows of this statement cannot be written back"));
    QStringList names, marks;
    std::vector<QVariant> binds;
    for (const auto &[column, value] : valuesToWrite) {
        const ColumnInfo &info = columns_.at(size_t(column));
        if (!info.updatable)
            continue;
        names << quoteIdentifier(info.baseColumn);
        marks << QStringLiteral("?");
        binds.push_back(value);
    }
    // With no writable value given, the table's defaults fill the row.
    const QString sql = names.isEmpty()
                            ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoteIdentifier(baseTable_))
                            : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                  .arg(quoteIdentifier(baseTable_), names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    Statement insert(db_, sql);
    for (size_t i = 0; i < binds.size(); ++i)
        insert.bind(int(i) + 1, binds[i]);
    insert.step();
    // Taken right after the step, before any other statement on this connection can change it.
    const qint64 rowid = sqlite3_last_insert_rowid(db_);

    // Columns not written start as Null; re-reading by rowid fills the base-table columns with
    // what the table now holds.
    std::vector<RawValue> values(columns_.size());
    for (const auto &[column, value] : valuesToWrite)
        values[size_t(column)] = rawFromVariant(value);
    reread(values, QStringLiteral("rowid=?"), {QVariant(rowid)});
    rows_.append(values);
    // The new row always goes at the end, and its index is returned.
    const int row = rows_.size() - 1;
    rememberWrittenBlobs(row, valuesToWrite);
    return row;
}

void SqliteResult::deleteRow(int row)
{
    if (!canUpdate())
        throw ProviderError(QStringLiteral("Cannot update: the rows of this statement cannot be written back"));
    std::vector<QVariant> binds;
    // Matches every updatable column as read, so a row changed elsewhere is not deleted.
    const QString where = originalCondition(binds, row, rawRow(row));
    Statement remove(db_, QStringLiteral("DELETE FROM %1 WHERE %2").arg(quoteIdentifier(baseTable_), where));
    for (size_t i = 0; i < binds.size(); ++i)
        remove.bind(int(i) + 1, binds[i]);
    if (changeOneRow(remove, kKeyNotUniqueDelete) == 0)
        throw ProviderError(kRowChangedDelete);
    rows_.erase(row);
    blobCache_.row = -1;
    // The rows after it move up by one, and their fingerprints with them.
    std::map<std::pair<int, int>, QByteArray> moved;
    // E.g. deleting row 2 drops the fingerprints of row 2, moves those of row 5 to row 4 and
    // leaves row 1's.
    for (auto &[at, print] : fingerprints_) {
        if (at.first != row)
            moved.emplace(std::pair{at.first > row ? at.first - 1 : at.first, at.second}, std::move(print));
    }
    fingerprints_ = std::move(moved);
}

} // namespace store::sqlite
