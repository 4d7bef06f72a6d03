#pragma once

#include "../Errors.h"

#include <QString>
#include <QVariant>
#include <sqlite3.h>

namespace store::sqlite {

// The text a failed SQLite call reports: SQLite's own description with
// trailing blanks and full stops removed, else the generic text for the code.
QString failureText(sqlite3 *db, int code);
[[noreturn]] void fail(sqlite3 *db, int code);

// Quotes an identifier for SQL text ("a""b").
QString quoteIdentifier(const QString &name);

// A prepared statement that finalizes itself.
class Statement {
public:
    Statement(sqlite3 *db, const QString &sql); // throws ProviderError
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    sqlite3_stmt *get() const { return stmt_; }
    // Text after the first statement that is not blank or ';'.
    bool hasTrailingText() const { return trailing_; }
    void bind(int index, const QVariant &value); // 1-based
    bool step();                                 // true while rows come; throws on failure
    void reset() { sqlite3_reset(stmt_); }

private:
    sqlite3 *db_;
    sqlite3_stmt *stmt_ = nullptr;
    bool trailing_ = false;
};

} // namespace store::sqlite
