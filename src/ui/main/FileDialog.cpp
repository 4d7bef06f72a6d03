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
        // "数据库备份文件(*.xml)" already names its patterns; Qt still needs
        // them in the last pair of parentheses to filter by them.
        filters.append(parts[i] + QStringLiteral(" (") + patterns + QLatin1Char(')'));
    }
    return filters.join(QStringLiteral(";;"));
}
