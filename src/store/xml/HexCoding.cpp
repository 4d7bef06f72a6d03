/*
 * Converts bytes to lower-case hex digits and hex text back to bytes. The decoder keeps a pending
 * first digit in high_ between calls, so a value's text may be split anywhere, even between the
 * two digits of one byte.
 */
#include "HexCoding.h"

#include <array>

namespace store::xml {

namespace {

constexpr char kDigits[] = "0123456789abcdef";

// Per byte value: 0-15 for a hex digit, 16 for white space, 17 otherwise.
constexpr std::array<quint8, 256> makeTable()
{
    // Every byte starts as 17 (not allowed); then digits of both cases and the four white-space
    // characters are overwritten. The table is built at compile time.
    std::array<quint8, 256> t{};
    for (int i = 0; i < 256; ++i)
        t[size_t(i)] = 17;
    for (int i = 0; i < 10; ++i)
        t[size_t('0' + i)] = quint8(i);
    for (int i = 0; i < 6; ++i) {
        t[size_t('a' + i)] = quint8(10 + i);
        t[size_t('A' + i)] = quint8(10 + i);
    }
    t[size_t(' ')] = t[size_t('\t')] = t[size_t('\r')] = t[size_t('\n')] = 16;
    return t;
}
constexpr std::array<quint8, 256> kTable = makeTable();

} // namespace

void toHex(const char *bytes, qsizetype n, char *out)
{
    for (qsizetype i = 0; i < n; ++i) {
        const auto b = quint8(bytes[i]);
        out[2 * i] = kDigits[b >> 4];
        out[2 * i + 1] = kDigits[b & 15];
    }
}

bool HexDecoder::feed(const char *text, qsizetype n, QByteArray &out)
{
    const qsizetype start = out.size();
    // Room for the most bytes this piece can make: n digits plus one digit pending from the last
    // piece give at most n/2+1 bytes. The size is cut back to what was written before returning.
    out.resize(start + n / 2 + 1);
    char *to = out.data() + start;
    int high = high_;
    for (qsizetype i = 0; i < n; ++i) {
        const quint8 v = kTable[quint8(text[i])];
        if (v < 16) {
            // Example: feeding "a" and then "b" stores 10 in high_ on the first call and adds no
            // byte; the second call writes 0xab.
            if (high < 0) {
                high = v;
            } else {
                *to++ = char((high << 4) | v);
                high = -1;
            }
        } else if (v == 17) {
            // Bytes decoded before the bad character stay in out.
            out.resize(to - out.data());
            high_ = high;
            return false;
        }
    }
    out.resize(to - out.data());
    high_ = high;
    return true;
}

} // namespace store::xml
