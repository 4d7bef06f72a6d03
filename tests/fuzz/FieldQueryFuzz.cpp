// The query page's statement from whatever is typed into the field box and
// the value box, through the parameter scan the record set applies, into
// SQLite. Beyond not crashing, every input must keep the promises the query
// page relies on: a field outside the list is refused; any other gives one
// statement that searches the column for the value exactly as typed, with no
// parameter and nothing after it; and the scan gives back any text whose
// colons were protected.
//
// Input: field text, a backslash, value text, a backslash, one more column
// name for the list (FuzzedDataProvider's strings, "\\" for a backslash).
#include "store/CommandText.h"
#include "store/Errors.h"
#include "ui/main/query/FieldQuery.h"

#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>
#include <sqlite3.h>

namespace {

void check(bool condition, const char *what, const QString &detail)
{
    if (condition)
        return;
    std::fprintf(stderr, "broken promise: %s\n%s\n", what, detail.toUtf8().constData());
    std::abort();
}

const QStringList kContactColumns = {
    QStringLiteral("ID"),   QStringLiteral("姓名"),     QStringLiteral("性别"),     QStringLiteral("生日"),
    QStringLiteral("住址"), QStringLiteral("家庭电话"), QStringLiteral("工作单位"), QStringLiteral("移动电话"),
    QStringLiteral("电子邮件"), QStringLiteral("QQ"),   QStringLiteral("昵称"),     QStringLiteral("邮政编码"),
};

// A register with the Contact columns, for SQLite to read the statements.
sqlite3 *registerInMemory()
{
    static sqlite3 *db = [] {
        sqlite3 *opened = nullptr;
        sqlite3_open(":memory:", &opened);
        QString create = QStringLiteral("CREATE TABLE Contact (");
        for (const QString &column : kContactColumns)
            create += column + (column == kContactColumns.last() ? QStringLiteral(")") : QStringLiteral(", "));
        sqlite3_exec(opened, create.toUtf8().constData(), nullptr, nullptr, nullptr);
        return opened;
    }();
    return db;
}

void checkStatement(const QString &field, const QString &value, const QStringList &listed)
{
    QString built;
    try {
        built = ui::buildFieldQuery(field, value, listed);
    } catch (const store::Error &) {
        check(!listed.contains(ui::trimControl(field), Qt::CaseInsensitive), "a listed field was refused", field);
        return;
    }
    check(listed.contains(ui::trimControl(field), Qt::CaseInsensitive), "an unlisted field was taken", field);

    QStringList names;
    const QString statement = store::scanParameters(built, &names);
    check(names.isEmpty(), "the statement has a parameter", built);
    QString pattern = ui::trimControl(value);
    pattern.replace(QLatin1Char('\''), QLatin1String("''"));
    const QString expected = QStringLiteral("select * from Contact where ") + ui::trimControl(field)
                           + QStringLiteral(" like '%%") + pattern + QStringLiteral("%%'");
    check(statement == expected, "the statement is not the search for the value", statement);

    // Only for the register's own columns: SQLite must read one statement
    // without parameters (or refuse it, e.g. for a NUL in the value).
    if (!kContactColumns.contains(ui::trimControl(field)))
        return;
    const QByteArray sql = statement.toUtf8();
    sqlite3_stmt *stmt = nullptr;
    const char *tail = nullptr;
    if (sqlite3_prepare_v2(registerInMemory(), sql.constData(), int(sql.size()), &stmt, &tail) == SQLITE_OK && stmt) {
        check(sqlite3_bind_parameter_count(stmt) == 0, "SQLite finds a parameter", statement);
        check(QByteArray(tail, sql.constData() + sql.size() - tail).trimmed().isEmpty(), "SQLite finds more than one statement",
              statement);
    }
    sqlite3_finalize(stmt);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::string field = input.ConsumeRandomLengthString();
    const std::string value = input.ConsumeRandomLengthString();
    const std::string extra = input.ConsumeRemainingBytesAsString();

    QStringList listed = kContactColumns;
    if (!extra.empty())
        listed << QString::fromUtf8(extra.data(), qsizetype(extra.size()));
    const QString fieldText = QString::fromUtf8(field.data(), qsizetype(field.size()));
    const QString valueText = QString::fromUtf8(value.data(), qsizetype(value.size()));
    checkStatement(fieldText, valueText, listed);

    // Any text at all: protected colons come back from the scan as they were.
    for (const QString &text : {fieldText, valueText}) {
        QStringList names;
        check(store::scanParameters(store::protectColons(text), &names) == text && names.isEmpty(),
              "protected text does not survive the scan", text);
        store::scanParameters(text, &names);
    }
    return 0;
}
