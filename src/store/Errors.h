#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

namespace store {

// Base of every error the program raises on purpose: an exception that carries
// the text the error box shows.
class Error : public std::exception {
public:
    explicit Error(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}
    const QString &message() const noexcept { return message_; }
    const char *what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
};

// Raised by the record set itself; the text carries the record set's name in front.
class DatabaseError : public Error {
public:
    using Error::Error;
};

// A failure reported by the database provider (SQLite's own description).
class ProviderError : public Error {
public:
    using Error::Error;
};

// A value typed for a field that its kind cannot hold.
class ConversionError : public Error {
public:
    using Error::Error;
};

// Ends the current command quietly: the error box shows nothing for it.
class Abort : public Error {
public:
    Abort() : Error(QStringLiteral("Operation aborted")) {}
};

} // namespace store
