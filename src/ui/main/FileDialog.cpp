#include "FileDialog.h"

#include "Dialogs.h"

#include <QStringList>

FileDialog::FileDialog(Mode mode, QString defaultExt) : mode_(mode), defaultExt_(std::move(defaultExt)) {}

bool FileDialog::execute(QWidget *parent)
{
    const std::optional<QString> chosen = Dialogs::current().chooseFile(
        {mode_ == Mode::Save, qtNameFilters(filter_), defaultExt_, fileName_, parent});
    if (!chosen)
        return false;
    fileName_ = *chosen;
    return true;
}

QString FileDialog::qtNameFilters(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // Qt filters by the patterns in the last pair of parentheses. A text
        // that already ends in them ("数据库备份文件(*.xml)") is shown as it
        // is; any other gets them added.
        const QString inParentheses = QLatin1Char('(') + patterns + QLatin1Char(')');
        if (parts[i].endsWith(inParentheses))
            filters.append(parts[i]);
        else
            filters.append(parts[i] + QLatin1Char(' ') + inParentheses);
    }
    return filters.join(QStringLiteral(";;"));
}
