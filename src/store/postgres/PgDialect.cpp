/*
 * Rewrites statements written for the embedded store into PostgreSQL syntax in a single
 * left-to-right scan. Quoted runs and "--" comments are copied unchanged, "?" marks are numbered,
 * and LIKE is rewritten. ordersItsRows uses the same quote skipping and word rules to look for a
 * top-level ORDER BY.
 */
#include "PgDialect.h"

namespace store::postgres {

namespace {

bool isWordChar(QChar c)
{
    // '$' counts as a word character, so "$1" or "a$b" is read as one word.
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// The index after the quoted run that starts at `i` (a doubled quote stays inside).
qsizetype skipQuoted(const QString &s, qsizetype i)
{
    // An unterminated quote runs to the end of the text, and the function then returns s.size().
    const QChar quote = s.at(i++);
    while (i < s.size()) {
        if (s.at(i) == quote) {
            // A doubled quote stays inside the run: 'it''s' is one literal.
            if (i + 1 < s.size() && s.at(i + 1) == quote) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return i;
}

bool hasAsciiLetter(const QString &text)
{
    for (const QChar c : text)
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')))
            return true;
    return false;
}

qsizetype skipBlanks(const QString &s, qsizetype i)
{
    while (i < s.size() && s.at(i).isSpace())
        ++i;
    return i;
}

bool wordAt(const QString &s, qsizetype i, QLatin1String word)
{
    // Only whole words match: "likes" does not match "like", because a word character follows.
    if (s.size() - i < word.size() || s.mid(i, word.size()).compare(word, Qt::CaseInsensitive) != 0)
        return false;
    const qsizetype end = i + word.size();
    return end >= s.size() || !isWordChar(s.at(end));
}

} // namespace

ServerStatement toServerDialect(const QString &statement)
{
    ServerStatement out;
    const QString &s = statement;
    QString &sql = out.sql;
    sql.reserve(s.size() + 16);
    qsizetype i = 0;
    while (i < s.size()) {
        const QChar c = s.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype end = skipQuoted(s, i);
            sql += s.mid(i, end - i);
            i = end;
        } else if (c == QLatin1Char('-') && i + 1 < s.size() && s.at(i + 1) == QLatin1Char('-')) {
            // The comment is copied up to the newline but not including it; the next pass copies
            // the newline as an ordinary character.
            const qsizetype end = s.indexOf(QLatin1Char('\n'), i);
            const qsizetype stop = end < 0 ? s.size() : end;
            sql += s.mid(i, stop - i);
            i = stop;
        } else if (c == QLatin1Char('?')) {
            // Marks are numbered in order of appearance: "a=? AND b=?" becomes "a=$1 AND b=$2".
            sql += QLatin1Char('$') + QString::number(++out.parameterCount);
            ++i;
        } else if (isWordChar(c)) {
            qsizetype end = i;
            while (end < s.size() && isWordChar(s.at(end)))
                ++end;
            // Matched case-insensitively on the whole word, so "Like" and "LIKE" are both
            // rewritten.
            if (wordAt(s, i, QLatin1String("like"))) {
                // A literal pattern gets an empty escape, unless one is given;
                // one without ASCII letters (a Chinese name) needs no case
                // folding, and plain LIKE is quicker.
                const qsizetype literal = skipBlanks(s, end);
                const bool isLiteral = literal < s.size() && s.at(literal) == QLatin1Char('\'');
                const qsizetype after = isLiteral ? skipQuoted(s, literal) : end;
                // "x LIKE '%12%'" keeps LIKE and gains ESCAPE ''; "x LIKE 'a%'" becomes ILIKE with
                // ESCAPE ''. A LIKE followed by a parameter or a column becomes ILIKE with nothing
                // added.
                sql += isLiteral && !hasAsciiLetter(s.mid(literal, after - literal)) ? s.mid(i, end - i)
                                                                                   : QStringLiteral("ILIKE");
                if (isLiteral) {
                    sql += s.mid(end, after - end);
                    // An ESCAPE clause already given after the literal is kept, and no second one
                    // is added.
                    if (!wordAt(s, skipBlanks(s, after), QLatin1String("escape")))
                        sql += QStringLiteral(" ESCAPE ''");
                    end = after;
                }
            } else {
                sql += s.mid(i, end - i);
            }
            i = end;
        } else {
            sql += c;
            ++i;
        }
    }
    return out;
}

bool ordersItsRows(const QString &s)
{
    int depth = 0;
    bool sawOrder = false;
    for (qsizetype i = 0; i < s.size();) {
        const QChar c = s.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            i = skipQuoted(s, i);
        } else if (c == QLatin1Char('(') || c == QLatin1Char(')')) {
            // Depth tracks parentheses, so an ORDER BY inside a subquery or window clause is
            // ignored; a stray ')' makes depth negative, which also counts as not top level.
            depth += c == QLatin1Char('(') ? 1 : -1;
            ++i;
        } else if (isWordChar(c)) {
            qsizetype end = i;
            while (end < s.size() && isWordChar(s.at(end)))
                ++end;
            if (depth == 0) {
                if (sawOrder && wordAt(s, i, QLatin1String("by")))
                    return true;
                // sawOrder holds only for the word directly after ORDER, so "BY" must follow at
                // once, apart from blanks and symbols.
                sawOrder = wordAt(s, i, QLatin1String("order"));
            }
            i = end;
        } else {
            ++i;
        }
    }
    return false;
}

} // namespace store::postgres
