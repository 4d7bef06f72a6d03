#include "RegisterFile.h"

#include "Errors.h"
#include "sqlite/SqliteHandles.h"

#include <QFile>
#include <sqlite3.h>

namespace store {

const char *const kContactSchema = "CREATE TABLE Contact ("
                                   "ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                                   "姓名 VARCHAR(50), 性别 VARCHAR(4), 生日 VARCHAR(20), 住址 VARCHAR(100), "
                                   "家庭电话 VARCHAR(30), 工作单位 VARCHAR(100), 移动电话 VARCHAR(30), "
                                   "电子邮件 VARCHAR(100), QQ VARCHAR(20), 昵称 VARCHAR(50), 邮政编码 VARCHAR(10), "
                                   "照片 LONGBINARY)";

void createRegister(const QString &path)
{
    if (QFile::exists(path))
        throw ProviderError(QStringLiteral("The file already exists: %1").arg(path));
    sqlite3 *db = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXCLUSIVE, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, kContactSchema, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        const QString text = sqlite::failureText(db, rc);
        sqlite3_close_v2(db);
        QFile::remove(path);
        throw ProviderError(text);
    }
    sqlite3_close_v2(db);
}

} // namespace store
