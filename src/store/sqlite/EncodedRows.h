#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <deque>
#include <memory>
#include <vector>

struct sqlite3_stmt;

namespace store::sqlite {

// One value as SQLite stored it, before it is turned into the column's kind.
struct RawValue {
    enum Type : char { Null, Integer, Real, Text, Blob, LazyBlob } type = Null;
    qint64 integer = 0; // also the byte count of a lazy blob
    double real = 0;
    QByteArray bytes;
};

// The value of one column of the statement's current row.
RawValue rawFromStatement(sqlite3_stmt *stmt, int column);

// The rows of a static result, each packed into one run of bytes inside large
// shared blocks: no allocation per row or per cell, and a few bytes of
// overhead per cell. A cell is a varint header, (payload << 3) | type, where
// the payload is the byte count of a text, blob or lazy blob; an integer
// follows as a zigzag varint, a real as its 8 bytes, a text or blob as its
// bytes. A null is the single byte 0, so it stays distinct from an empty text.
// A Chinese text is kept in UTF-16, two bytes a character instead of three,
// and read back as the very UTF-8 bytes SQLite held; its header may take as
// many bytes as the UTF-8 length would have needed (padded varint).
class EncodedRows {
public:
    int size() const { return int(rows_.size()); }

    // Appends the statement's current row, encoded straight from SQLite's
    // buffers into the current block, which keeps only what the row used. Columns marked lazy keep only the
    // length of a blob (or the integer length a lean statement gives them).
    void appendFromStatement(sqlite3_stmt *stmt, const std::vector<bool> &lazy);
    void append(const std::vector<RawValue> &values);
    // The old bytes of a replaced row stay in their block until the rows go:
    // replacing is rare (a post) and blocks are never moved.
    void replace(int row, const std::vector<RawValue> &values);
    void erase(int row);

    RawValue::Type type(int row, int column) const;
    RawValue cell(int row, int column) const;
    std::vector<RawValue> row(int row, int columns) const;

private:
    char *allocate(size_t bytes);
    // Returns the unused end of the space just allocated for `row`.
    void giveBack(const char *row, size_t allocated, size_t used);
    char *encode(const std::vector<RawValue> &values);

    std::deque<const char *> rows_; // grows without moving what it holds
    std::vector<std::unique_ptr<char[]>> blocks_;
    char *free_ = nullptr;
    size_t freeBytes_ = 0;
    struct Source {
        quint64 header;  // as written: (byte count << 3) | type
        quint64 integer; // the zigzag integer, or a real's bits
        const void *data;
        size_t length;   // bytes at data
    };
    std::vector<Source> sources_; // reused for every appended row
    std::vector<char> lazyColumns_;
};

} // namespace store::sqlite
