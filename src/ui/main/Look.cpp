#include "Look.h"

#include <QStringList>

QFont windowFont()
{
    QFont font;
    // A CJK face right after the wanted one: the line height then covers the
    // Chinese captions, so a group box title is not cut at its top.
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Noto Sans CJK SC")});
    font.setPixelSize(11);
    return font;
}
