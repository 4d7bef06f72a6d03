#pragma once

#include <QObject>

namespace store {
class RecordSet;
}
class FileDialog;
class QWidget;

// The tools menu's two commands. "数据备份" writes every column and row of
// the shared record set to a file in ADO's XML persistence format; "数据导入"
// makes the record set show the rows of such a file instead of the
// register's. Changes to imported rows stay in memory: the next statement
// reopen ("显示所有" or a query) returns to the register, which none of it
// touched.
class BackupImport : public QObject {
    Q_OBJECT
public:
    BackupImport(store::RecordSet &ADOQuery1, FileDialog &OpenDialog1, FileDialog &SaveDialog1, QWidget *window);

public slots:
    void N15Click(); // 数据备份
    void N16Click(); // 数据导入

private:
    void writeBackup(const QString &path);

    store::RecordSet &ADOQuery1;
    FileDialog &OpenDialog1;
    FileDialog &SaveDialog1;
    QWidget *window_;
};
