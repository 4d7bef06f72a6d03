#include "RegisterFile.h"

#include "Errors.h"
#include "sqlite/SqliteHandles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <sqlite3.h>

namespace store {

const char *const kContactSchema = "CREATE TABLE Contact ("
                                   "ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                                   "姓名 VARCHAR(50), 性别 VARCHAR(4), 生日 VARCHAR(20), 住址 VARCHAR(100), "
                                   "家庭电话 VARCHAR(30), 工作单位 VARCHAR(100), 移动电话 VARCHAR(30), "
                                   "电子邮件 VARCHAR(100), QQ VARCHAR(20), 昵称 VARCHAR(50), 邮政编码 VARCHAR(10), "
                                   "照片 LONGBINARY)";

QString unusableRegisterPath(const QString &path)
{
    if (path.isEmpty())
        return QStringLiteral("the path is empty; give the path of the register file to create.");
    if (path == QLatin1String(":memory:") || path.startsWith(QLatin1String("file:")))
        return QStringLiteral("'%1' is no file path but a name SQLite reads as an in-memory database or a URI; "
                              "for a file of that name, write ./%1")
            .arg(path);
    return {};
}

namespace {

// The folders made on the way to a new file, so that a failed create can take
// them away again (only while they are still empty).
class MadeFolders {
public:
    // Makes the folder `folder` and any missing above it.
    void make(const QString &folder)
    {
        QStringList missing;
        for (QString f = QDir::cleanPath(folder); !QFileInfo(f).exists() && !QFileInfo(f).isSymLink();) {
            missing.prepend(f);
            const QString up = QFileInfo(f).path();
            if (up == f)
                break;
            f = up;
        }
        for (const QString &f : std::as_const(missing)) {
            if (!QDir().mkdir(f)) {
                removeAgain();
                throw ProviderError(QStringLiteral("Cannot create the folder %1").arg(QDir::toNativeSeparators(f)));
            }
            made_.prepend(f);
        }
    }

    void removeAgain()
    {
        for (const QString &f : std::as_const(made_))
            QDir().rmdir(f); // fails, as it should, when something else has appeared inside
        made_.clear();
    }

private:
    QStringList made_; // deepest first
};

} // namespace

void createRegister(const QString &path)
{
    if (const QString why = unusableRegisterPath(path); !why.isEmpty())
        throw ProviderError(why);
    // SQLite gets the absolute path, which it can never read as a special name.
    // Qt takes a leading ':' for its resources, which no file here can be.
    const QString plain = path.startsWith(QLatin1Char(':')) ? QStringLiteral("./") + path : path;
    const QFileInfo info(QDir::current().absoluteFilePath(plain));
    const QString file = info.absoluteFilePath();
    if (info.isSymLink() && !info.exists())
        throw ProviderError(QStringLiteral("The path is a link to nothing; it is left as it is: %1").arg(path));
    if (info.exists())
        throw ProviderError(QStringLiteral("The file already exists: %1").arg(path));

    MadeFolders folders;
    folders.make(info.path());

    // The file is made here, exclusively (never through a link), so that what
    // is removed on failure is only ever a file this call made itself.
    {
        QFile made(file);
        if (!made.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            const QString text = QFileInfo::exists(file) || QFileInfo(file).isSymLink()
                                     ? QStringLiteral("The file already exists: %1").arg(path)
                                     : QStringLiteral("Cannot create %1: %2").arg(path, made.errorString());
            folders.removeAgain();
            throw ProviderError(text);
        }
    }

    sqlite3 *db = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, kContactSchema, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        const QString text = sqlite::failureText(db, rc);
        sqlite3_close_v2(db);
        QFile::remove(file);
        folders.removeAgain();
        throw ProviderError(text);
    }
    sqlite3_close_v2(db);
}

} // namespace store
