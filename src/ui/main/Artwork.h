#pragma once

#include <QIcon>
#include <QPixmap>

// The program's pictures, kept as resources (resources/artwork.qrc).

// MAINICON: the program icon in 16, 32 and 48 pixels.
QIcon mainIcon();
// The 32x32 picture of the About box.
QPixmap aboutPicture();

// ImageList1: the twelve 16x16 pictures of the main menu, by index.
class ImageList {
public:
    static constexpr int Count = 12;
    // An empty icon for an index outside 0..Count-1.
    QIcon icon(int index) const;
};
