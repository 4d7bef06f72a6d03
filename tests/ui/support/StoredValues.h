#pragma once

#include <QString>
#include <QStringList>

// What a database file holds right now, read through a connection of its own.
// The first column of the first row of `sql`, or an empty text.
QString storedValue(const QString &databasePath, const QString &sql);
// Every row of `sql`, its cells joined by "|".
QStringList storedRows(const QString &databasePath, const QString &sql);
