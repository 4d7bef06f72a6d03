/*
 * Makes a temporary folder the current directory while the object lives, and builds or inspects
 * the register file inside it. createRegister goes through the program's own store code.
 * createTable and storedMemberCount open the file directly with SQLite, so they see what is on
 * disk regardless of any open data module.
 */
#include "ScratchFolder.h"

#include "store/Errors.h"
#include "store/MyDataModule.h"
#include "store/RegisterFile.h"

#include <QDir>
#include <QFile>
#include <QtGlobal>
#include <sqlite3.h>

ScratchFolder::ScratchFolder() : previous_(QDir::currentPath())
{
    // When the temporary folder could not be made, the current directory is left unchanged; the
    // destructor restores previous_ either way.
    if (dir_.isValid())
        QDir::setCurrent(dir_.path());
}

ScratchFolder::~ScratchFolder()
{
    QDir::setCurrent(previous_);
}

QString ScratchFolder::registerPath() const
{
    return dir_.filePath(QString::fromLatin1(store::kRegisterPath));
}

bool ScratchFolder::createRegister(const QStringList &memberNames)
{
    try {
        // The data subfolder must exist before the register file can be made inside it.
        QDir(dir_.path()).mkpath(QStringLiteral("data"));
        store::createRegister(registerPath());
        if (memberNames.isEmpty())
            return true;
        // The reporter runs inside the data module's catch: pass the error on as it is.
        store::MyDataModule module([](const std::exception &) { throw; }, registerPath());
        for (const QString &name : memberNames) {
            // One append, set and post per name, so {"A", "B"} leaves two stored rows in that
            // order.
            module.ADOQuery1.append();
            module.ADOQuery1.fieldByName(QStringLiteral("姓名")).setAsString(name);
            module.ADOQuery1.post();
        }
        return true;
    } catch (const std::exception &e) {
        qWarning("could not make the register: %s", e.what());
        return false;
    }
}

static bool runSql(const QString &path, const QString &sql, int *count = nullptr)
{
    sqlite3 *db = nullptr;
    bool ok = sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK;
    if (ok) {
        // The callback writes the first cell of each row into *target; count(*) yields one row,
        // and with no target the rows are ignored.
        auto collect = [](void *target, int, char **values, char **) {
            if (target && values[0])
                *static_cast<int *>(target) = QByteArray(values[0]).toInt();
            return 0;
        };
        ok = sqlite3_exec(db, sql.toUtf8().constData(), collect, count, nullptr) == SQLITE_OK;
        if (!ok)
            qWarning("%s", sqlite3_errmsg(db));
    }
    // Runs whether or not the open succeeded; closing a null handle does nothing.
    sqlite3_close_v2(db);
    return ok;
}

bool ScratchFolder::createTable(const QString &columnsSql)
{
    QDir(dir_.path()).mkpath(QStringLiteral("data"));
    return runSql(registerPath(), QStringLiteral("CREATE TABLE Contact (%1)").arg(columnsSql));
}

int ScratchFolder::storedMemberCount() const
{
    // Stays -1 when the query fails, for example when there is no Contact table.
    int count = -1;
    if (!runSql(registerPath(), QStringLiteral("SELECT count(*) FROM Contact"), &count))
        return -1;
    return count;
}
