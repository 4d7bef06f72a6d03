#pragma once

#include <QString>
#include <QStringList>

namespace store {

// The command text of statement lines: each line followed by CR LF.
QString joinStatementLines(const QStringList &lines);

// Replaces each ":name" outside quotes by "?" and each "::" by ":", as the
// command does before handing the text to the provider. The names found are
// appended to `names` when it is given.
QString scanParameters(const QString &sql, QStringList *names = nullptr);

// Doubles every colon that scanParameters would take for a parameter mark, so
// that the scan gives back exactly `sql`.
QString protectColons(const QString &sql);

} // namespace store
