#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace store::xml {

// Binary values in a file are written as two lower-case hex digits a byte.

// Writes the 2·n hex digits of `bytes` to `out`.
void toHex(const char *bytes, qsizetype n, char *out);

// Turns hex text into bytes piece by piece, so that a long value never needs
// a second copy of its whole text. White space anywhere is skipped: ADO
// breaks long values over several lines.
class HexDecoder {
public:
    // Appends the bytes of one more piece of text to `out`; false on a
    // character that is neither a hex digit nor white space.
    bool feed(const char *text, qsizetype n, QByteArray &out);
    // Whether the text so far ended on a whole byte.
    bool complete() const { return high_ < 0; }
    void reset() { high_ = -1; }

private:
    int high_ = -1; // the first digit of a byte whose second has not come yet
};

} // namespace store::xml
