#pragma once

#include <QString>
#include <QStringList>

namespace ui {

// Removes every character of code 32 or below from both ends.
QString trimControl(const QString &text);

// The pattern statement of the query page: the members whose column
// `fieldText` contains `value`. The field must be one of `listedFields`
// (compared without regard to case); anything else is refused with an
// error, so that the text typed into the field box never becomes SQL.
// Apostrophes in the value are doubled and colons protected from the
// parameter scan, so that the value is searched for exactly as typed.
QString buildFieldQuery(const QString &fieldText, const QString &value, const QStringList &listedFields);

} // namespace ui
