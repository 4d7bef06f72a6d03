#include "CommandText.h"

namespace store {

QString joinStatementLines(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

namespace {

bool isQuote(QChar c)
{
    return c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`');
}

bool endsName(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char(',') || c == QLatin1Char(';') || c == QLatin1Char(')')
        || c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

QString stripQuotes(QString name)
{
    if (!name.isEmpty() && isQuote(name.front()))
        name.remove(0, 1);
    if (!name.isEmpty() && isQuote(name.back()))
        name.chop(1);
    return name;
}

} // namespace

QString scanParameters(const QString &sql, QStringList *names)
{
    // Bounded by the length, not by a NUL: a NUL is an ordinary character
    // here, and what follows it is scanned like the rest.
    QString text = sql;
    bool quoted = false;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        const bool doubled = i + 1 < text.size() && text.at(i + 1) == QLatin1Char(':');
        if (c == QLatin1Char(':') && !quoted && !doubled) {
            const qsizetype start = i;
            bool quotedName = false;
            // The name runs to the next terminator outside quotes, or to the end.
            for (++i; i < text.size() && (quoted || !endsName(text.at(i))); ++i) {
                if (isQuote(text.at(i))) {
                    quoted = !quoted;
                    if (i == start + 1)
                        quotedName = true;
                }
            }
            const bool atEnd = i >= text.size();
            const QString name = text.mid(start + 1, i - start - 1);
            if (names)
                names->append(quotedName ? stripQuotes(name) : name);
            text.replace(start, i - start, QStringLiteral("?"));
            if (atEnd)
                break;
            i = start + 2; // the terminator after the mark needs no look
            continue;
        }
        if (c == QLatin1Char(':') && !quoted)
            text.remove(i, 1); // "::" stands for one colon; step over it
        else if (isQuote(c))
            quoted = !quoted;
        ++i;
    }
    return text;
}

QString protectColons(const QString &sql)
{
    QString text;
    text.reserve(sql.size());
    bool quoted = false;
    for (const QChar c : sql) {
        if (isQuote(c))
            quoted = !quoted;
        else if (c == QLatin1Char(':') && !quoted)
            text += c;
        text += c;
    }
    return text;
}

} // namespace store
