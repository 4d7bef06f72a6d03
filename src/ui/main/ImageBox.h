#pragma once

#include "imaging/JpegImage.h"

#include <QWidget>
#include <memory>

class QMenu;

// The photo box: shows one JPEG picture stretched over its whole area,
// without keeping the aspect ratio, or nothing (the parent shows through).
// A right-click opens its pop-up menu.
class ImageBox : public QWidget {
    Q_OBJECT
public:
    explicit ImageBox(QWidget *parent = nullptr);
    ~ImageBox() override;

    // Shows a copy of `picture` (sharing its bytes).
    void setPicture(const imaging::JpegImage &picture);
    void clearPicture();
    const imaging::JpegImage *picture() const { return picture_.get(); }

    void setPopupMenu(QMenu *menu) { popupMenu_ = menu; }
    QMenu *popupMenu() const { return popupMenu_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    std::unique_ptr<imaging::JpegImage> picture_;
    QMenu *popupMenu_ = nullptr;
};
