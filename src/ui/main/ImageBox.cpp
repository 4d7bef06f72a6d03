#include "ImageBox.h"

#include "ErrorBox.h"
#include "imaging/PictureError.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>

ImageBox::ImageBox(QWidget *parent) : QWidget(parent) {}

ImageBox::~ImageBox() = default;

void ImageBox::setPicture(const imaging::JpegImage &picture)
{
    auto copy = std::make_unique<imaging::JpegImage>();
    copy->setOutput(picture.output());
    copy->assign(picture);
    picture_ = std::move(copy);
    update();
}

void ImageBox::clearPicture()
{
    picture_.reset();
    update();
}

// A fault in the data shows up only now, while painting. It is reported once,
// after the paint: an error box must not open inside a paint event, and no
// exception may cross Qt's frames. Later paints show what was decoded.
void ImageBox::paintEvent(QPaintEvent *)
{
    if (!picture_)
        return;
    QPainter painter(this);
    try {
        picture_->draw(painter, rect());
    } catch (const imaging::PictureError &fault) {
        const QString message = fault.message();
        QMetaObject::invokeMethod(
            this, [message] { showError(imaging::PictureError(message)); }, Qt::QueuedConnection);
    }
}

void ImageBox::contextMenuEvent(QContextMenuEvent *event)
{
    if (popupMenu_)
        popupMenu_->exec(event->globalPos());
}
