#include "BackupImport.h"

#include "ErrorBox.h"
#include "FileDialog.h"
#include "WorkProgress.h"
#include "store/Connection.h"
#include "store/Errors.h"
#include "store/RecordSet.h"
#include "store/xml/RecordSetFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QWidget>

namespace {

const QString kBackupFilter = QStringLiteral("数据库备份文件(*.xml)|*.xml");

QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

store::Error cannotCreate(const QString &path, const QString &reason)
{
    return store::Error(QStringLiteral("Cannot create file \"%1\". %2").arg(nativePath(path), reason));
}

// A write the system cut short (a full disk, a size limit) sets no error
// text of its own.
store::Error cannotWrite(const QString &path, const QFileDevice &file)
{
    QString reason = file.errorString();
    if (reason.isEmpty() || reason == QStringLiteral("Unknown error"))
        reason = QStringLiteral("Not all of it could be written; the disk may be full");
    return store::Error(QStringLiteral("Cannot write file \"%1\". %2").arg(nativePath(path), reason));
}

} // namespace

BackupImport::BackupImport(store::RecordSet &ADOQuery1, FileDialog &OpenDialog1, FileDialog &SaveDialog1,
                           QWidget *window)
    : QObject(window), ADOQuery1(ADOQuery1), OpenDialog1(OpenDialog1), SaveDialog1(SaveDialog1), window_(window)
{
}

// The file is XML whatever its name's extension.
void BackupImport::N15Click()
{
    guarded([this] {
        SaveDialog1.setFilter(kBackupFilter);
        if (!SaveDialog1.execute(window_))
            return;
        // A changed edit is saved first and so is in the file; one that
        // cannot be saved stops the backup before anything is written.
        ADOQuery1.checkBrowseMode();
        writeBackup(SaveDialog1.fileName());
    });
}

// The backup goes to a temporary file beside the target, which replaces the
// target only once it is complete: a backup that fails half-way leaves the
// previous one of that name as it was.
void BackupImport::writeBackup(const QString &path)
{
    // Replacing by renaming would get past a file the user made read-only.
    const QFileInfo target(path);
    if (target.exists() && target.isFile() && !target.isWritable())
        throw cannotCreate(path, QStringLiteral("Permission denied"));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw cannotCreate(path, file.errorString());
    {
        WorkProgress progress(window_, QStringLiteral("正在备份…"));
        store::xml::writeRecordSet(ADOQuery1, file, progress.callback());
    }
    // Qt's commit does not notice when the last buffered bytes cannot be
    // written, and would put a cut-off file in place of the old backup.
    if (!file.flush()) {
        file.cancelWriting();
        throw cannotWrite(path, file);
    }
    if (!file.commit())
        throw cannotWrite(path, file);
}

// The rows of the file replace those of the register until the next
// statement reopen. The query page's field list and counts stay as they are.
void BackupImport::N16Click()
{
    guarded([this] {
        OpenDialog1.setFilter(kBackupFilter);
        if (!OpenDialog1.execute(window_))
            return;
        // A pending edit is dropped unasked; a file that cannot be read leaves
        // the record set closed until "显示所有" or a query.
        ADOQuery1.close();
        // Opening the record set, from a file too, first connects to the
        // register when the connection is down, and fails as that does.
        if (!ADOQuery1.connection().isOpen())
            ADOQuery1.connection().open();
        std::unique_ptr<store::ProviderResult> rows;
        {
            WorkProgress progress(window_, QStringLiteral("正在导入…"));
            rows = store::xml::readRecordSetFile(OpenDialog1.fileName(), progress.callback());
        }
        ADOQuery1.openWith(std::move(rows));
    });
}
