#pragma once

#include "imaging/JpegCodec.h"

#include <QObject>

namespace Ui {
class Form1;
}
namespace store {
class Field;
class RecordSet;
} // namespace store
class FileDialog;
class ImageBox;
class QAction;
class QMenu;

// The member's photo on the edit page: the box Image1 follows the current
// record, and its pop-up menu loads a photo from a BMP or JPEG file, removes
// it, or writes the stored JPEG bytes to a file.
class PhotoBox : public QObject {
    Q_OBJECT
public:
    PhotoBox(Ui::Form1 &ui, store::RecordSet &ADOQuery1, FileDialog &OpenDialog1, FileDialog &SaveDialog1,
             QWidget *window);

    // Shows the current record's photo; runs at every data change.
    void DataSource1DataChange(store::Field *field);

    QMenu *PopupMenu1;
    QAction *MenuLoad;
    QAction *MenuDelete;
    QAction *MenuSeperator;
    QAction *MenuSaveAs;

public slots:
    void MenuLoadClick();
    void MenuDeleteClick();
    void MenuSaveAsClick();

private:
    ImageBox &Image1;
    store::RecordSet &ADOQuery1;
    FileDialog &OpenDialog1;
    FileDialog &SaveDialog1;
    QWidget *window_;
    // Chosen once at start-up from the display's colour depth.
    imaging::jpeg::Output output_;
};
