#include "EncodedRows.h"

#include <QString>
#include <cstring>
#include <sqlite3.h>

namespace store::sqlite {

namespace {

constexpr size_t kBlockBytes = 1 << 20;
// The cell type of a text kept in UTF-16; it reads back as RawValue::Text.
constexpr int kUtf16Text = RawValue::LazyBlob + 1;

quint64 zigzag(qint64 v) { return (quint64(v) << 1) ^ quint64(v >> 63); }
qint64 unzigzag(quint64 v) { return qint64(v >> 1) ^ -qint64(v & 1); }

inline size_t varintSize(quint64 v)
{
    size_t n = 1;
    while (v >= 0x80) {
        v >>= 7;
        ++n;
    }
    return n;
}

inline char *putVarint(char *p, quint64 v)
{
    if (v < 0x80) { // most headers: a short text, a null
        *p++ = char(v);
        return p;
    }
    while (v >= 0x80) {
        *p++ = char(v | 0x80);
        v >>= 7;
    }
    *p++ = char(v);
    return p;
}

quint64 getVarint(const char *&p)
{
    quint64 v = 0;
    for (int shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(*p++);
        v |= quint64(byte & 0x7F) << shift;
        if (byte < 0x80)
            return v;
    }
}

bool hasBytes(RawValue::Type type) { return type == RawValue::Text || type == RawValue::Blob; }

// Valid UTF-8 to at most `maxUnits` UTF-16 code units at `out` (in the
// machine's byte order, at any alignment); returns the units written, or -1
// when the bytes are no valid UTF-8 (overlong forms, surrogates and values
// past U+10FFFF included) or need more units, so that they are kept as they are.
qsizetype utf8ToUtf16(const unsigned char *s, size_t n, char *out, size_t maxUnits)
{
    char *o = out;
    char *const end = out + 2 * maxUnits;
    auto put = [&o](unsigned unit) {
        const auto u = char16_t(unit);
        std::memcpy(o, &u, 2);
        o += 2;
    };
    auto continues = [s](size_t at) { return (s[at] & 0xC0) == 0x80; };
    for (size_t i = 0; i < n;) {
        if (o == end)
            return -1;
        const unsigned c = s[i];
        if (c >= 0xE0 && c < 0xF0 && n - i >= 3) { // most Chinese characters: first
            const unsigned c1 = s[i + 1], c2 = s[i + 2];
            if (((c1 & 0xC0) ^ 0x80) | ((c2 & 0xC0) ^ 0x80))
                return -1;
            const unsigned cp = ((c & 0x0F) << 12) | ((c1 & 0x3F) << 6) | (c2 & 0x3F);
            if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))
                return -1;
            put(cp);
            i += 3;
        } else if (c < 0x80) {
            put(c);
            ++i;
        } else if (c >= 0xC2 && c < 0xE0) {
            if (n - i < 2 || !continues(i + 1))
                return -1;
            put(((c & 0x1F) << 6) | (s[i + 1] & 0x3F));
            i += 2;
        } else if (c >= 0xF0 && c < 0xF5) {
            if (n - i < 4 || !continues(i + 1) || !continues(i + 2) || !continues(i + 3) || end - o < 4)
                return -1;
            const unsigned cp =
                ((c & 0x07) << 18) | ((s[i + 1] & 0x3F) << 12) | ((s[i + 2] & 0x3F) << 6) | (s[i + 3] & 0x3F);
            if (cp < 0x10000 || cp > 0x10FFFF)
                return -1;
            put(0xD800 + ((cp - 0x10000) >> 10));
            put(0xDC00 + ((cp - 0x10000) & 0x3FF));
            i += 4;
        } else {
            return -1; // a continuation byte first, a lead byte never valid, or a cut-off character
        }
    }
    return (o - out) / 2;
}

// Writes the varint `v` in exactly `width` bytes (at least its own size):
// leading continuation bytes carry zero bits, which getVarint reads alike.
inline char *putVarintWide(char *p, quint64 v, size_t width)
{
    for (size_t i = 1; i < width; ++i) {
        *p++ = char((v & 0x7F) | 0x80);
        v >>= 7;
    }
    *p++ = char(v);
    return p;
}

// The encoded size of one cell.
size_t cellSize(RawValue::Type type, quint64 number)
{
    switch (type) {
    case RawValue::Null:
        return 1;
    case RawValue::Integer:
        return 1 + varintSize(number);
    case RawValue::Real:
        return 1 + 8;
    case RawValue::Text:
    case RawValue::Blob:
        return varintSize(number << 3) + number;
    case RawValue::LazyBlob:
        return varintSize(number << 3);
    }
    return 1;
}

char *putCell(char *p, RawValue::Type type, quint64 number, const void *data)
{
    switch (type) {
    case RawValue::Null:
        *p++ = 0;
        break;
    case RawValue::Integer:
        *p++ = char(RawValue::Integer);
        p = putVarint(p, number);
        break;
    case RawValue::Real:
        *p++ = char(RawValue::Real);
        std::memcpy(p, data, 8);
        p += 8;
        break;
    case RawValue::Text:
    case RawValue::Blob:
    case RawValue::LazyBlob:
        p = putVarint(p, (number << 3) | quint64(type));
        if (hasBytes(type)) {
            if (number)
                std::memcpy(p, data, number);
            p += number;
        }
        break;
    }
    return p;
}

// Reads the cell at p and moves p past it; fills `out` when given.
void readCell(const char *&p, RawValue *out)
{
    const quint64 header = getVarint(p);
    const auto type = RawValue::Type(header & 7);
    const quint64 payload = header >> 3;
    if (out)
        out->type = type == kUtf16Text ? RawValue::Text : type;
    switch (int(type)) { // also the cell types beyond RawValue's
    case RawValue::Null:
        break;
    case RawValue::Integer: {
        const quint64 v = getVarint(p);
        if (out)
            out->integer = unzigzag(v);
        break;
    }
    case RawValue::Real:
        if (out)
            std::memcpy(&out->real, p, 8);
        p += 8;
        break;
    case RawValue::Text:
    case RawValue::Blob:
        if (out)
            out->bytes = QByteArray(p, qsizetype(payload));
        p += payload;
        break;
    case RawValue::LazyBlob:
        if (out)
            out->integer = qint64(payload);
        break;
    case kUtf16Text:
        if (out) {
            QString text(qsizetype(payload / 2), Qt::Uninitialized);
            std::memcpy(text.data(), p, payload);
            out->bytes = text.toUtf8(); // exactly the bytes SQLite held
        }
        p += payload;
        break;
    }
}

const char *cellAt(const char *p, int column)
{
    for (int i = 0; i < column; ++i)
        readCell(p, nullptr);
    return p;
}

} // namespace

RawValue rawFromStatement(sqlite3_stmt *stmt, int column)
{
    RawValue v;
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
        v.type = RawValue::Integer;
        v.integer = sqlite3_column_int64(stmt, column);
        break;
    case SQLITE_FLOAT:
        v.type = RawValue::Real;
        v.real = sqlite3_column_double(stmt, column);
        break;
    case SQLITE_TEXT: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
        v.type = RawValue::Text;
        v.bytes = QByteArray(text, sqlite3_column_bytes(stmt, column));
        break;
    }
    case SQLITE_BLOB: {
        const auto *data = static_cast<const char *>(sqlite3_column_blob(stmt, column));
        v.type = RawValue::Blob;
        v.bytes = QByteArray(data, sqlite3_column_bytes(stmt, column));
        break;
    }
    default:
        break;
    }
    return v;
}

char *EncodedRows::allocate(size_t bytes)
{
    if (bytes > freeBytes_) {
        // A row larger than a quarter block gets a block of its own, so that
        // the free tail of the current block is not given up for it.
        if (bytes > kBlockBytes / 4) {
            blocks_.push_back(std::make_unique_for_overwrite<char[]>(bytes));
            return blocks_.back().get();
        }
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBlockBytes));
        free_ = blocks_.back().get();
        freeBytes_ = kBlockBytes;
    }
    char *p = free_;
    free_ += bytes;
    freeBytes_ -= bytes;
    return p;
}

void EncodedRows::giveBack(const char *row, size_t allocated, size_t used)
{
    if (row + allocated == free_) { // the row is the last one of the current block
        free_ -= allocated - used;
        freeBytes_ += allocated - used;
    }
}

void EncodedRows::appendFromStatement(sqlite3_stmt *stmt, const std::vector<bool> &lazy)
{
    if (lazyColumns_.size() != lazy.size())
        lazyColumns_.assign(lazy.begin(), lazy.end()); // the same for every row of a result
    const size_t count = lazyColumns_.size();
    sources_.resize(count);
    // First pass: each cell's kind and where its bytes are, and a bound on the
    // row's size (a header or an integer never takes more than ten bytes).
    size_t bound = 0;
    for (size_t c = 0; c < count; ++c) {
        Source &s = sources_[c];
        s.length = 0;
        // One look-up per cell; the value calls then read it without the
        // statement's per-call bookkeeping.
        sqlite3_value *value = sqlite3_column_value(stmt, int(c));
        switch (sqlite3_value_type(value)) {
        case SQLITE_INTEGER:
            if (lazyColumns_[c]) { // the length a lean statement gives
                s.header = (quint64(sqlite3_value_int64(value)) << 3) | RawValue::LazyBlob;
            } else {
                s.header = RawValue::Integer;
                s.integer = zigzag(sqlite3_value_int64(value));
            }
            break;
        case SQLITE_FLOAT: {
            s.header = RawValue::Real;
            const double real = sqlite3_value_double(value);
            std::memcpy(&s.integer, &real, 8);
            s.data = &s.integer;
            s.length = 8;
            break;
        }
        case SQLITE_TEXT:
            s.data = sqlite3_value_text(value);
            s.length = size_t(sqlite3_value_bytes(value));
            s.header = (quint64(s.length) << 3) | RawValue::Text;
            break;
        case SQLITE_BLOB:
            s.length = size_t(sqlite3_value_bytes(value));
            if (lazyColumns_[c]) {
                s.header = (quint64(s.length) << 3) | RawValue::LazyBlob;
                s.length = 0;
            } else {
                s.data = sqlite3_value_blob(value);
                s.header = (quint64(s.length) << 3) | RawValue::Blob;
            }
            break;
        default:
            s.header = RawValue::Null;
        }
        bound += 20 + s.length;
    }
    // Second pass: the cells written straight into the block, which is then
    // given back what the row did not use.
    char *const row = allocate(bound);
    char *p = row;
    for (const Source &s : sources_) {
        if ((s.header & 7) == RawValue::Text && s.length >= 3
            && static_cast<const unsigned char *>(s.data)[0] >= 0xE0) {
            // A text that starts with a character of three bytes or more
            // (Chinese) is most likely shorter in UTF-16: converted in place
            // behind room for its UTF-8 header, and kept when valid and shorter.
            const size_t room = varintSize(s.header);
            const qsizetype units = utf8ToUtf16(static_cast<const unsigned char *>(s.data), s.length,
                                                 p + room, (s.length - 1) / 2);
            if (units >= 0) {
                const size_t bytes = size_t(2 * units);
                p = putVarintWide(p, (quint64(bytes) << 3) | kUtf16Text, room) + bytes;
                continue;
            }
        }
        p = putVarint(p, s.header);
        if (s.header == RawValue::Integer)
            p = putVarint(p, s.integer);
        if (s.length) {
            std::memcpy(p, s.data, s.length);
            p += s.length;
        }
    }
    giveBack(row, bound, size_t(p - row));
    rows_.push_back(row);
}

char *EncodedRows::encode(const std::vector<RawValue> &values)
{
    auto numberOf = [](const RawValue &v) -> quint64 {
        switch (v.type) {
        case RawValue::Integer:
            return zigzag(v.integer);
        case RawValue::Text:
        case RawValue::Blob:
            return quint64(v.bytes.size());
        case RawValue::LazyBlob:
            return quint64(v.integer);
        default:
            return 0;
        }
    };
    size_t bytes = 0;
    for (const RawValue &v : values)
        bytes += cellSize(v.type, numberOf(v));
    char *row = allocate(bytes);
    char *p = row;
    for (const RawValue &v : values)
        p = putCell(p, v.type, numberOf(v), v.type == RawValue::Real ? static_cast<const void *>(&v.real) : v.bytes.constData());
    return row;
}

void EncodedRows::append(const std::vector<RawValue> &values)
{
    rows_.push_back(encode(values));
}

void EncodedRows::replace(int row, const std::vector<RawValue> &values)
{
    rows_.at(size_t(row)) = encode(values);
}

void EncodedRows::erase(int row)
{
    rows_.erase(rows_.begin() + row);
}

RawValue::Type EncodedRows::type(int row, int column) const
{
    const char *p = cellAt(rows_.at(size_t(row)), column);
    const int type = static_cast<unsigned char>(*p) & 7;
    return type == kUtf16Text ? RawValue::Text : RawValue::Type(type);
}

RawValue EncodedRows::cell(int row, int column) const
{
    const char *p = cellAt(rows_.at(size_t(row)), column);
    RawValue v;
    readCell(p, &v);
    return v;
}

std::vector<RawValue> EncodedRows::row(int row, int columns) const
{
    std::vector<RawValue> values(static_cast<size_t>(columns));
    const char *p = rows_.at(size_t(row));
    for (RawValue &v : values)
        readCell(p, &v);
    return values;
}

} // namespace store::sqlite
