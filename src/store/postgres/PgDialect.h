#pragma once

#include <QString>

namespace store::postgres {

// A statement as the pages write it, made ready for PostgreSQL.
struct ServerStatement {
    QString sql;
    int parameterCount = 0;
};

// Two things differ from the embedded store's dialect, outside quotes:
// - a parameter mark "?" becomes "$1", "$2" …;
// - LIKE matches ASCII letters without regard to case, as on SQLite, and
//   treats no character as an escape: "x LIKE 'p'" becomes
//   "x ILIKE 'p' ESCAPE ''" (LIKE stays for a pattern without ASCII
//   letters, which needs no case folding). (Text columns of a register made by the
//   program use the "C" collation, under which ILIKE folds only ASCII.)
ServerStatement toServerDialect(const QString &statement);

// Whether the statement orders its rows itself (ORDER BY outside quotes and
// parentheses).
bool ordersItsRows(const QString &statement);

} // namespace store::postgres
