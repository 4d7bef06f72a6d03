#include "Artwork.h"

#include <QString>

// The resources live in this static library; make sure they are registered
// before the first picture is asked for. (Q_INIT_RESOURCE must not be used
// inside a namespace, so this stays at global scope.)
static void loadArtwork()
{
    static const bool loaded = [] {
        Q_INIT_RESOURCE(artwork);
        return true;
    }();
    (void)loaded;
}

QIcon mainIcon()
{
    loadArtwork();
    QIcon icon;
    for (int size : {16, 32, 48})
        icon.addFile(QStringLiteral(":/mainicon-%1.png").arg(size), QSize(size, size));
    return icon;
}

QPixmap aboutPicture()
{
    loadArtwork();
    return QPixmap(QStringLiteral(":/mainicon-32.png"));
}

QIcon ImageList::icon(int index) const
{
    if (index < 0 || index >= Count)
        return QIcon();
    loadArtwork();
    return QIcon(QStringLiteral(":/imagelist/%1.png").arg(index, 2, 10, QLatin1Char('0')));
}
