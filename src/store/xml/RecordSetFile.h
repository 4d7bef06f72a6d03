#pragma once

#include "store/Provider.h"

#include <QString>
#include <functional>
#include <memory>

class QIODevice;

namespace store {
class RecordSet;
}

// A record set persisted to a file in ADO's XML format: the backup written by
// "数据备份" and read back by "数据导入".
namespace store::xml {

// Called now and then with how far the job is: a backup gives the rows done
// and the rows in all; reading a file gives the bytes read and the file's
// size (rows and 0 for a device that has no size). Never called on a
// finished job.
using Progress = std::function<void(qint64 done, qint64 total)>;

// Writes every column and every row of `recordSet` (open, in browse state) to
// `out` in ADO's XML persistence format, with the changes recorded on
// imported rows as pending batch changes. Photo bytes are read one row at a
// time. The current record is left where it was. Throws store::Error with a
// message for the error box when `out` cannot be written.
void writeRecordSet(const RecordSet &recordSet, QIODevice &out, const Progress &progress = {});

// Reads the persisted record set in file `path` as a result that lives in
// memory only: its updates, inserts and deletes are recorded in it (batch
// locking) and never reach a database. Throws store::Error with a message
// for the error box when the file is missing, unreadable, or not a persisted
// record set this program can show.
std::unique_ptr<ProviderResult> readRecordSetFile(const QString &path, const Progress &progress = {});

// What a file may hold at most, so that a hostile one cannot take all memory.
struct ReadLimits {
    // One value's text, in bytes of UTF-8. Binary values (photos) are not
    // held whole while they are read and have no limit.
    qint64 valueBytes = qint64(256) << 20;
};

// The same from a device open for reading (the file's bytes, read piece by
// piece). Throws store::Error likewise.
std::unique_ptr<ProviderResult> readRecordSet(QIODevice &in, const Progress &progress = {},
                                              const ReadLimits &limits = {});

// Writes the rows of `result` (all of them, with their pending changes when it
// is a result read from a file) in ADO's XML persistence format.
void writeResult(const ProviderResult &result, QIODevice &out, const Progress &progress = {});

} // namespace store::xml
