#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A fresh folder that is the current directory while the object lives, as a
// folder the program is started in. The register goes to data/Contact.db.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;

    bool isValid() const { return dir_.isValid(); }
    QString path() const { return dir_.path(); }
    QString registerPath() const;

    // An empty register made the way the run script makes it, with one member
    // per name. Returns false (with a warning) when that failed.
    bool createRegister(const QStringList &memberNames = {});
    // A register whose Contact table has the columns given, in SQL.
    bool createTable(const QString &columnsSql);
    // Rows of Contact as the file holds them now.
    int storedMemberCount() const;

private:
    QTemporaryDir dir_;
    QString previous_;
};
