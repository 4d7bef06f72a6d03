/*
 * Strips the 8-byte prefix only when all three fields match; a 108-byte value, for example, needs
 * 100 in its length field.
 */
#include "PhotoColumn.h"

#include <QtEndian>

namespace imaging {

QByteArray jpegDataOfColumn(const QByteArray &stored)
{
    constexpr qsizetype kHeader = 8;
    if (stored.size() < kHeader)
        return stored;
    const char *p = stored.constData();
    const bool header = qFromLittleEndian<quint16>(p) == 1 && qFromLittleEndian<quint16>(p + 2) == 0x0100
                     && qFromLittleEndian<quint32>(p + 4) == quint64(stored.size() - kHeader);
    return header ? stored.mid(kHeader) : stored;
}

} // namespace imaging
