#pragma once

#include "../Provider.h"

#include <QString>

struct sqlite3;

namespace store::sqlite {

// A connection to one SQLite database file, opened read-write and shared with
// other processes. It never creates a missing file.
class SqliteConnection final : public ProviderConnection {
public:
    explicit SqliteConnection(QString path, int busyTimeoutMs = 5000);
    ~SqliteConnection() override;

    void open() override;
    bool isOpen() const override { return db_ != nullptr; }
    void close() override;
    std::unique_ptr<ProviderResult> execute(const QString &commandText) override;
    void describeParameters(const QString &commandText) override;

    const QString &path() const { return path_; }
    sqlite3 *handle() const { return db_; }

private:
    QString path_;
    int busyTimeoutMs_;
    sqlite3 *db_ = nullptr;
};

} // namespace store::sqlite
