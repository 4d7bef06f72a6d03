#pragma once

// Small helpers shared by the store tests: throw-away registers on either
// store, a raw connection beside the store's own, and a recorder of
// data-change notifications.
//
// The same tests run against both stores, and CTest runs the suite once for
// each: with STORE_TEST_SERVER_INFO set (the file in which the server fixture
// says how to reach the test run's server), the register is on the server. On the server every register is a
// fresh schema of the test run's private server; its "path" is the libpq
// connection string that selects that schema. Suites named File* only make
// sense for register files, suites named Server* only on the server.

#include "store/Connection.h"
#include "store/DataLink.h"
#include "store/RecordSet.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <functional>
#include <memory>
#include <sqlite3.h>
#include <string>

struct pg_conn;
#include <vector>

namespace storetest {

// gtest prints std::string well; QString not at all.
inline std::string str(const QString &s) { return s.toStdString(); }

bool onServer();
// The text a case expects on the current store.
inline QString onStore(const QString &sqliteText, const QString &serverText)
{
    return onServer() ? serverText : sqliteText;
}
// The connection string of the test run's server ("" for register files).
QString serverConninfo();
// A provider connection to a register of the current store.
std::unique_ptr<store::ProviderConnection> providerFor(const QString &path, int busyTimeoutMs = 5000);

// A raw connection to a test database, for building tables the Contact schema
// does not have and for acting as "another program": sqlite3 or libpq.
class RawDb {
public:
    explicit RawDb(const QString &path, bool create = false);
    ~RawDb();
    RawDb(const RawDb &) = delete;
    RawDb &operator=(const RawDb &) = delete;

    sqlite3 *handle() const { return db_; }
    // Runs statements; fails the test (and throws) on error.
    void exec(const QString &sql);
    // Runs one statement with values for its "?" marks.
    void exec(const QString &sql, const QVariantList &values);
    // Runs statements; returns 0 on success instead of failing.
    int tryExec(const QString &sql);
    // First column of the first row, or a null QVariant.
    QVariant scalar(const QString &sql);
    // First column of every row, as text ("<null>" for null).
    QStringList column(const QString &sql);
    // Inserts one Contact row with a name and optionally a photo; returns its ID.
    qint64 insertContact(const QString &name, const QByteArray *photo = nullptr);

private:
    sqlite3 *db_ = nullptr;
    pg_conn *pg_ = nullptr;
};

// The store's connection and a record set over it, as the data module has
// them, but over any statement and any database file.
struct Store {
    explicit Store(const QString &path, int busyTimeoutMs = 5000);
    // Replaces the statement the way the query page does and opens it.
    void openWith(const QString &sql);

    store::Connection connection;
    store::RecordSet rs;
};

// Records the field argument of every data change: the field's name, or "-"
// when the whole record may have changed.
struct ChangeRecorder {
    ChangeRecorder() : source(QStringLiteral("DataSource1"))
    {
        source.onDataChange = [this](store::Field *f) { changes.push_back(f ? f->name() : QStringLiteral("-")); };
    }
    void attach(store::RecordSet &rs) { source.setDataSet(&rs); }
    QStringList take()
    {
        QStringList out = changes;
        changes.clear();
        return out;
    }

    store::DataSource source;
    QStringList changes;
};

// The statements the store's own connection runs, as SQLite sees them.
class StatementLog {
public:
    explicit StatementLog(store::Connection &connection);
    ~StatementLog();
    StatementLog(const StatementLog &) = delete;
    StatementLog &operator=(const StatementLog &) = delete;

    // Statements starting with `keyword` (case ignored), in the order run.
    QStringList starting(const QString &keyword) const;
    void clear() { statements_.clear(); }
    const QStringList &all() const { return statements_; }

private:
    static int traced(unsigned type, void *context, void *statement, void *text);
    store::Connection &connection_;
    sqlite3 *db_ = nullptr;
    QStringList statements_;
};

// The text of the error a call raises, or "" when it raises nothing.
QString errorOf(const std::function<void()> &call);

// Every file in a folder with its bytes, to show that nothing was created or
// written.
struct FolderSnapshot {
    static FolderSnapshot take(const QString &dir);
    bool operator==(const FolderSnapshot &other) const = default;
    std::vector<std::pair<QString, QByteArray>> files;
};
std::ostream &operator<<(std::ostream &os, const FolderSnapshot &snapshot);

// A register with the Contact schema: <dir>/Contact.db, or a new schema on
// the server.
QString makeRegister(const QTemporaryDir &dir, const QStringList &names = {});
// An empty database for tables of a test's own: <dir>/<fileName>, or a new
// schema on the server.
QString freshDatabase(const QTemporaryDir &dir, const QString &fileName);

// The stored names of Contact in ID order, joined by ",".
QString storedNames(const QString &path);

} // namespace storetest

// Lets gtest print QString values in failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList &l, std::ostream *os)
{
    *os << '[' << l.join(QStringLiteral(", ")).toStdString() << ']';
}
inline void PrintTo(const QVariant &v, std::ostream *os)
{
    if (v.isNull())
        *os << "null";
    else
        *os << v.typeName() << '(' << v.toString().toStdString() << ')';
}
QT_END_NAMESPACE
