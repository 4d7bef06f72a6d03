/*
 * Builds the query page's statement that searches one listed field for a typed value. trimControl
 * strips blanks and control characters from both ends of the field name and the value.
 * buildFieldQuery checks the field against the list, quotes the value and puts it between
 * wildcards.
 */
#include "FieldQuery.h"

#include "store/CommandText.h"
#include "store/Errors.h"

namespace ui {

QString trimControl(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Any character of code 0 to 32 counts, so tabs, newlines and NUL are stripped as well as
    // spaces. Text made only of such characters gives an empty string.
    while (begin < end && text.at(begin).unicode() <= 32)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 32)
        --end;
    return text.mid(begin, end - begin);
}

QString buildFieldQuery(const QString &fieldText, const QString &value, const QStringList &listedFields)
{
    const QString field = trimControl(fieldText);
    // The field is written into the statement as the user typed it, not in the list's spelling,
    // because the comparison ignores case.
    if (!listedFields.contains(field, Qt::CaseInsensitive))
        throw store::Error(QStringLiteral("“%1”不是可以查询的字段，请从查询字段列表中选择").arg(field));
    // With an empty value the pattern is only wildcards, so it matches every non-null value.
    QString pattern = trimControl(value);
    // For example " O'Neil " becomes O''Neil.
    pattern.replace(QLatin1Char('\''), QLatin1String("''"));
    const QString statement = QStringLiteral("select * from Contact where ") + field + QStringLiteral(" like '%")
                            + QStringLiteral("%") + pattern + QStringLiteral("%") + QStringLiteral("%'");
    return store::protectColons(statement);
}

} // namespace ui
