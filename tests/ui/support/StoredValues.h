#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// What a database file holds right now, read through a connection of its own.
// The first column of the first row of `sql`, or an empty text.
QString storedValue(const QString &databasePath, const QString &sql);
// Every row of `sql`, its cells joined by "|".
QStringList storedRows(const QString &databasePath, const QString &sql);
// The bytes of the first column of the first row of `sql`; nullopt for null
// (or no row).
std::optional<QByteArray> storedBytes(const QString &databasePath, const QString &sql);
// Runs `sql` with `bytes` bound to its one parameter (null when nullopt).
bool writeBytes(const QString &databasePath, const QString &sql, const std::optional<QByteArray> &bytes);
