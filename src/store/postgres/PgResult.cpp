/*
 * Runs a statement on a PostgreSQL session and keeps its rows as an updatable result. run
 * describes the statement and, when needed, wraps it to name the columns by position, read photo
 * columns only by length, and order table rows by key; it then executes with every parameter null.
 * describe asks the catalog for the base table, its primary key and its generated columns. rows_
 * maps each shown row either into the fetched libpq result or into own_, the rows that writes got
 * back through RETURNING. Writes match rows by the values as read, and photos are fetched one cell
 * at a time.
 */
#include "PgResult.h"

#include "PgDialect.h"
#include "PgTypes.h"

#include <QCryptographicHash>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <libpq-fe.h>

namespace store::postgres {

namespace {

// High bit of a rows_ entry: when set, the remaining bits index own_; when clear, the entry is a
// row number of data_. For example, 0x80000002 means own_[2].
constexpr quint32 kOwnRow = 0x80000000u;

const QString kRowChanged = QStringLiteral(
    "Row cannot be located for updating. Some values may have been changed since it was last read");
const QString kRowChangedDelete = QStringLiteral(
    "Row cannot be located for deleting. Some values may have been changed since it was last read");

QString quoteIdentifier(const QString &name)
{
    QString quoted = name;
    // Embedded double quotes are doubled: a"b becomes "a""b".
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString mark(std::vector<Parameter> &params, Parameter p)
{
    params.push_back(std::move(p));
    // Returns the 1-based mark of the parameter just added, so the first call gives $1; SQL text
    // must therefore be built in the same order as the calls.
    return QLatin1Char('$') + QString::number(params.size());
}

Parameter textParameter(const std::optional<QByteArray> &cell)
{
    Parameter p;
    // With no cell, the parameter keeps its default state, the same kind run uses to pass null.
    if (cell) {
        p.null = false;
        p.bytes = *cell;
    }
    return p;
}

// What the catalog says about one table: its quoted name, and per column
// number the column's name, the spelling it is shown with, whether the server
// numbers it, whether it is part of the primary key.
struct TableInfo {
    QString name;
    struct Column {
        QString name;
        QString caption;
        bool generated = false;
        bool key = false;
    };
    QHash<int, Column> columns;
};

TableInfo tableInfo(PgSession &session, unsigned oid)
{
    Parameter p;
    p.null = false;
    p.bytes = QByteArray::number(oid);
    // One row per live user column of the table. Dropped and system columns are excluded, and only
    // ordinary and partitioned tables match. A column counts as generated when it is an identity
    // column or has a nextval default, and as key when it belongs to the primary key constraint.
    const PgResultPtr r = session.exec(QStringLiteral(
        "SELECT format('%I.%I', n.nspname, c.relname), a.attnum, a.attname,"
        " a.attidentity <> '' OR coalesce(pg_get_expr(d.adbin, d.adrelid) LIKE 'nextval(%', false),"
        " coalesce(a.attnum = ANY (k.conkey), false), col_description(c.oid, a.attnum)"
        " FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace"
        " JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped"
        " LEFT JOIN pg_attrdef d ON d.adrelid = c.oid AND d.adnum = a.attnum"
        " LEFT JOIN pg_constraint k ON k.conrelid = c.oid AND k.contype = 'p'"
        " WHERE c.oid = $1::oid AND c.relkind IN ('r', 'p')"), {p});
    TableInfo info;
    for (int i = 0; i < PQntuples(r.get()); ++i) {
        info.name = QString::fromUtf8(PQgetvalue(r.get(), i, 0));
        TableInfo::Column column;
        column.name = QString::fromUtf8(PQgetvalue(r.get(), i, 2));
        // Boolean results arrive as the text 't' or 'f'.
        column.generated = PQgetvalue(r.get(), i, 3)[0] == 't';
        column.key = PQgetvalue(r.get(), i, 4)[0] == 't';
        // The server folds unquoted names to lower case; a comment that
        // spells the name otherwise ("QQ" for qq) gives the name shown.
        const QString comment = QString::fromUtf8(PQgetvalue(r.get(), i, 5));
        // The comment becomes the caption only when it differs from the name in case alone: name
        // qq with comment QQ gives QQ, and any other comment is ignored.
        column.caption = comment.compare(column.name, Qt::CaseInsensitive) == 0 ? comment : column.name;
        // Keyed by attribute number, which describe later matches against PQftablecol.
        info.columns.insert(QByteArray(PQgetvalue(r.get(), i, 1)).toInt(), column);
    }
    return info;
}

QString withoutTrailingSemicolons(QString sql)
{
    for (;;) {
        // Trailing blanks and semicolons are stripped repeatedly, so "select 1 ; ;  " becomes
        // "select 1"; the statement may be wrapped as a subquery, where a semicolon cannot stand.
        while (!sql.isEmpty() && sql.back().isSpace())
            sql.chop(1);
        if (!sql.endsWith(QLatin1Char(';')))
            return sql;
        sql.chop(1);
    }
}

} // namespace

std::unique_ptr<ProviderResult> PgResult::run(const std::shared_ptr<PgSession> &session, const QString &statement)
{
    const ServerStatement server = toServerDialect(withoutTrailingSemicolons(statement));
    // A parameter is never given a value: it stands for null and matches nothing.
    const std::vector<Parameter> nulls(size_t(server.parameterCount));
    const PgResultPtr description = session->describe(server.sql);
    // A statement with no result columns is executed once for its effect and returns no result
    // set, so RecordSet::open reports that it returns none.
    if (PQnfields(description.get()) == 0) {
        session->exec(server.sql, nulls);
        return nullptr;
    }
    std::unique_ptr<PgResult> result(new PgResult(session));
    result->describe(description.get());

    QString sql = server.sql;
    // Rows of a table come in key order unless the statement orders them, as
    // on SQLite; the server's own order changes with every update.
    const bool keyOrder = result->canUpdate() && !ordersItsRows(server.sql);
    // Wrapping is needed only for key order or for lazily read photos; otherwise the statement
    // runs as given.
    if (keyOrder || std::find(result->lazy_.begin(), result->lazy_.end(), true) != result->lazy_.end()) {
        // Columns renamed by position, so that any names (even repeated ones) do.
        QStringList names, keys;
        for (size_t c = 0; c < result->columns_.size(); ++c)
            names << QStringLiteral("c%1").arg(c);
        for (int key : result->keys_)
            keys << QStringLiteral("c%1").arg(key);
        // With three columns, the key at 0 and a photo at 2, this gives "SELECT
        // c0,c1,octet_length(c2) FROM (stmt\n) AS q(c0,c1,c2) ORDER BY c0"; the newline keeps a
        // trailing "--" comment from swallowing the parenthesis.
        sql = QStringLiteral("SELECT %1 FROM (%2\n) AS q(%3)")
                  .arg(result->selectList(), server.sql, names.join(QLatin1Char(',')));
        if (keyOrder)
            sql += QStringLiteral(" ORDER BY ") + keys.join(QLatin1Char(','));
    }
    result->data_ = session->exec(sql, nulls);
    const int count = PQntuples(result->data_.get());
    result->rows_.resize(size_t(count));
    // At first, shown row i is data_ row i; writes later redirect entries to own_.
    for (int i = 0; i < count; ++i)
        result->rows_[size_t(i)] = quint32(i);
    return result;
}

void PgResult::describe(pg_result *description)
{
    const int count = PQnfields(description);
    for (int c = 0; c < count; ++c) {
        ColumnInfo info;
        info.name = QString::fromUtf8(PQfname(description, c));
        const unsigned oid = PQftype(description, c);
        const ColumnType type = mapColumnType(oid, PQfmod(description, c));
        info.kind = type.kind;
        info.size = type.size;
        info.precision = type.precision;
        info.scale = type.scale;
        columns_.push_back(info);
        types_.push_back(oid);
        // 0 when the column comes from no table, such as an expression.
        tables_.push_back(PQftable(description, c));
    }
    lazy_.assign(columns_.size(), false);
    // slots_ is the number of cells every own row holds, one per result column.
    slots_ = count;

    // Rows are written to the table of the first column that has one, when
    // every column of its primary key is in the result.
    const auto first = std::find_if(tables_.begin(), tables_.end(), [](unsigned oid) { return oid != 0; });
    if (first == tables_.end())
        return;
    const TableInfo table = tableInfo(*session_, *first);
    QSet<int> keysFound, seen;
    for (int c = 0; c < count; ++c) {
        if (tables_[size_t(c)] != *first)
            continue;
        // PQftablecol gives the column's number in its table, the key of TableInfo::columns; a
        // column the catalog did not list is not linked to the table.
        const auto column = table.columns.find(PQftablecol(description, c));
        if (column == table.columns.end())
            continue;
        ColumnInfo &info = columns_[size_t(c)];
        info.baseTable = table.name;
        info.baseColumn = column->name;
        // Only a column selected under its own name gets the caption; an alias is kept as written.
        if (info.name == column->name)
            info.name = column->caption;
        // A server-numbered integer column is shown as an auto-increment field.
        if (column->generated && isIntegerKind(info.kind)) {
            info.autoIncrement = true;
            info.kind = FieldKind::AutoInc;
        }
        // Each key column is recorded once, at its first appearance in the result.
        if (column->key && !keysFound.contains(column.key())) {
            keysFound.insert(column.key());
            keys_.push_back(c);
        }
        // A column that appears twice is written through its first appearance only.
        info.updatable = !seen.contains(column.key());
        seen.insert(column.key());
    }
    const auto keyCount = std::count_if(table.columns.begin(), table.columns.end(), [](const auto &c) { return c.key; });
    // If the table has no primary key, or not all of its columns are selected, the result becomes
    // read-only: no column is updatable and keys_ is emptied.
    if (keyCount == 0 || keysFound.size() != keyCount) {
        for (ColumnInfo &info : columns_)
            info.updatable = false;
        keys_.clear();
        return;
    }
    table_ = table.name;
    tableOid_ = *first;
    for (int c = 0; c < count; ++c) {
        // Only updatable binary columns are read lazily, because fetching one later needs table_
        // and the key.
        if (columns_[size_t(c)].updatable && columns_[size_t(c)].kind == FieldKind::Blob) {
            lazy_[size_t(c)] = true;
        }
    }
}

// The cells of a row as the result keeps them, over the result renamed to
// c0, c1 …: photos by length.
QString PgResult::selectList() const
{
    QStringList list;
    for (size_t c = 0; c < columns_.size(); ++c)
        list << (lazy_[c] ? QStringLiteral("octet_length(c%1)") : QStringLiteral("c%1")).arg(c);
    return list.join(QLatin1Char(','));
}

bool PgResult::cellIsNull(int row, int slot) const
{
    const quint32 r = rows_.at(size_t(row));
    if (r & kOwnRow)
        return !own_[r & ~kOwnRow][size_t(slot)].has_value();
    return PQgetisnull(data_.get(), int(r), slot);
}

PgResult::Cell PgResult::cell(int row, int slot) const
{
    const quint32 r = rows_.at(size_t(row));
    if (r & kOwnRow)
        return own_[r & ~kOwnRow][size_t(slot)];
    if (PQgetisnull(data_.get(), int(r), slot))
        return std::nullopt;
    // The length is passed explicitly, so binary values are taken whole rather than cut at a zero
    // byte.
    return QByteArray(PQgetvalue(data_.get(), int(r), slot), PQgetlength(data_.get(), int(r), slot));
}

bool PgResult::isNull(int row, int column) const
{
    return cellIsNull(row, column);
}

QVariant PgResult::value(int row, int column) const
{
    const Cell text = cell(row, column);
    // A null lazy cell means a null photo too, because octet_length of null is null.
    if (!text)
        return QVariant();
    const ColumnInfo &info = columns_.at(size_t(column));
    if (!lazy_[size_t(column)])
        return valueFromText(*text, types_[size_t(column)], info.kind);
    // Only the most recently fetched photo is cached, so reading two photos alternately queries
    // each time.
    if (blobCache_.row == row && blobCache_.column == column)
        return blobCache_.value;
    std::vector<Parameter> params;
    const QString where = keyCondition(params, row);
    const PgResultPtr fetched = session_->exec(
        QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(quoteIdentifier(info.baseColumn), table_, where), params, true);
    QVariant bytes;
    if (PQntuples(fetched.get()) > 0 && !PQgetisnull(fetched.get(), 0, 0)) {
        const QByteArray read(PQgetvalue(fetched.get(), 0, 0), PQgetlength(fetched.get(), 0, 0));
        // The fingerprint is keyed by the rows_ entry, not by the shown row, so it still fits
        // after a delete shifts later rows.
        fingerprints_[{rows_[size_t(row)], column}] = QCryptographicHash::hash(read, QCryptographicHash::Md5).toHex();
        bytes = read;
    }
    blobCache_.row = row;
    blobCache_.column = column;
    blobCache_.value = bytes;
    return bytes;
}

QString PgResult::keyCondition(std::vector<Parameter> &params, int row) const
{
    QStringList parts;
    // Key values are the cells as held; after an update they come from the row RETURNING gave
    // back.
    for (int key : keys_)
        parts << quoteIdentifier(columns_[size_t(key)].baseColumn) + QLatin1Char('=')
                     + mark(params, textParameter(cell(row, key)));
    return parts.join(QStringLiteral(" AND "));
}

// The key plus every written column as it was read, the photo by its length
// and fingerprint: a row that another desk changed or deleted meanwhile is
// not found.
QString PgResult::originalCondition(std::vector<Parameter> &params, int row) const
{
    QStringList parts{keyCondition(params, row)};
    for (size_t c = 0; c < columns_.size(); ++c) {
        const ColumnInfo &column = columns_[c];
        // Key columns are already covered by keyCondition, and columns that are not written cannot
        // have been changed through this result.
        if (!column.updatable || std::find(keys_.begin(), keys_.end(), int(c)) != keys_.end())
            continue;
        const QString name = quoteIdentifier(column.baseColumn);
        if (lazy_[c]) {
            // The stored cell is the length, compared as an integer; the md5 check is added only
            // when this result has read or written the bytes.
            parts << QStringLiteral("octet_length(%1) IS NOT DISTINCT FROM %2::integer")
                         .arg(name, mark(params, textParameter(cell(row, int(c)))));
            const auto print = fingerprints_.find({rows_[size_t(row)], int(c)});
            if (print != fingerprints_.end())
                parts << QStringLiteral("md5(%1) = %2::text").arg(name, mark(params, textParameter(print->second)));
        } else {
            // IS NOT DISTINCT FROM makes a null that was read match a null that is stored.
            parts << name + QStringLiteral(" IS NOT DISTINCT FROM ") + mark(params, textParameter(cell(row, int(c))));
        }
    }
    return parts.join(QStringLiteral(" AND "));
}

void PgResult::checkCanUpdate() const
{
    if (!canUpdate())
        throw ProviderError(QStringLiteral("Cannot update: the rows of this statement cannot be written back"));
}

// The cells a write gives back: the table's columns in cell order.
QString PgResult::returningList(std::vector<int> &targets) const
{
    QStringList list;
    for (size_t c = 0; c < columns_.size(); ++c) {
        // Only columns linked to the written table are returned, in cell order; targets records
        // which cell each returned value fills.
        if (tables_[c] != tableOid_ || columns_[c].baseColumn.isEmpty())
            continue;
        const QString name = quoteIdentifier(columns_[c].baseColumn);
        list << (lazy_[c] ? QStringLiteral("octet_length(%1)").arg(name) : name);
        targets.push_back(int(c));
    }
    return list.join(QLatin1Char(','));
}

// Keeps the row a write gave back, over `base` for the cells it does not hold.
int PgResult::keepRow(pg_result *written, const std::vector<int> &targets, OwnRow base)
{
    // Returned value i lands in cell targets[i]; cells of other tables keep what base held.
    for (size_t i = 0; i < targets.size(); ++i) {
        Cell &target = base[size_t(targets[i])];
        if (PQgetisnull(written, 0, int(i)))
            target.reset();
        else
            target = QByteArray(PQgetvalue(written, 0, int(i)), PQgetlength(written, 0, int(i)));
    }
    own_.push_back(std::move(base));
    // The cached photo may belong to a row whose contents just changed, so the cache is dropped.
    blobCache_.row = -1;
    return int(own_.size() - 1);
}

void PgResult::updateRow(int row, const ColumnValues &changes)
{
    checkCanUpdate();
    std::vector<Parameter> params;
    QStringList sets;
    for (const auto &[column, value] : changes) {
        const ColumnInfo &info = columns_.at(size_t(column));
        if (info.updatable)
            sets << quoteIdentifier(info.baseColumn) + QLatin1Char('=') + mark(params, parameterFrom(value));
    }
    // With no updatable change, nothing is sent and the row stays as read.
    if (sets.isEmpty())
        return;
    // The WHERE marks follow the SET marks because both append to params, e.g. two SETs make the
    // first key $3.
    const QString where = originalCondition(params, row);
    std::vector<int> targets;
    const QString returning = returningList(targets);
    const PgResultPtr written = session_->exec(
        QStringLiteral("UPDATE %1 SET %2 WHERE %3 RETURNING %4").arg(table_, sets.join(QLatin1Char(',')), where, returning),
        params);
    // The key is the primary key: at most one row matches.
    if (PQntuples(written.get()) == 0)
        throw ProviderError(kRowChanged);
    // Starts from every cell of the row as read, so cells the RETURNING list does not cover keep
    // their values.
    OwnRow base(static_cast<size_t>(slots_));
    for (int s = 0; s < slots_; ++s)
        base[size_t(s)] = cell(row, s);
    const quint32 from = rows_[size_t(row)];
    // The shown row now points at its own copy; the data_ row is left untouched.
    rows_[size_t(row)] = quint32(keepRow(written.get(), targets, std::move(base))) | kOwnRow;
    rememberWritten(from, rows_[size_t(row)], changes);
}

// A photo this desk wrote is known by its bytes; one it left alone keeps the
// fingerprint it had, as the update found it unchanged.
void PgResult::rememberWritten(quint32 from, quint32 to, const ColumnValues &written)
{
    for (size_t c = 0; c < columns_.size(); ++c) {
        if (!lazy_[c])
            continue;
        const auto given = std::find_if(written.begin(), written.end(), [c](const auto &w) { return w.first == int(c); });
        if (given != written.end()) {
            // Writing a null photo leaves no fingerprint, so later conditions compare only its
            // length.
            if (!given->second.isNull())
                fingerprints_[{to, int(c)}] =
                    QCryptographicHash::hash(given->second.toByteArray(), QCryptographicHash::Md5).toHex();
        } else if (const auto old = fingerprints_.find({from, int(c)}); old != fingerprints_.end()) {
            fingerprints_[{to, int(c)}] = old->second;
        }
    }
}

int PgResult::insertRow(const ColumnValues &values)
{
    checkCanUpdate();
    std::vector<Parameter> params;
    QStringList names, marks;
    for (const auto &[column, value] : values) {
        const ColumnInfo &info = columns_.at(size_t(column));
        if (!info.updatable)
            continue;
        names << quoteIdentifier(info.baseColumn);
        marks << mark(params, parameterFrom(value));
    }
    std::vector<int> targets;
    const QString returning = returningList(targets);
    // With no given values the server fills every column, for example the identity ID.
    const QString sql = names.isEmpty()
                            ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES RETURNING %2").arg(table_, returning)
                            : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING %4")
                                  .arg(table_, names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')), returning);
    const PgResultPtr written = session_->exec(sql, params);
    // The new row goes at the end of rows_ and its index becomes the cursor row; key order is not
    // restored.
    rows_.push_back(quint32(keepRow(written.get(), targets, OwnRow(size_t(slots_)))) | kOwnRow);
    // quint32(-1) never names an existing row, so no old fingerprints are carried over.
    rememberWritten(quint32(-1), rows_.back(), values);
    return int(rows_.size()) - 1;
}

void PgResult::deleteRow(int row)
{
    checkCanUpdate();
    std::vector<Parameter> params;
    const QString where = originalCondition(params, row);
    const PgResultPtr done = session_->exec(QStringLiteral("DELETE FROM %1 WHERE %2").arg(table_, where), params);
    // PQcmdTuples gives the affected count as text; "0" means no row matched the original values.
    if (QByteArray(PQcmdTuples(done.get())) == "0")
        throw ProviderError(kRowChangedDelete);
    // Later shown rows move up by one, while fingerprints stay tied to their rows_ entries.
    rows_.erase(rows_.begin() + row);
    // Shown row indices have shifted, so the cache keyed by row is dropped.
    blobCache_.row = -1;
}

} // namespace store::postgres
