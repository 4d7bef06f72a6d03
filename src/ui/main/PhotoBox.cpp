/*
 * Keeps the image box Image1 in step with the photo column of ADOQuery1's current record, and
 * gives it a pop-up menu with three commands. On a data change the column's stored bytes pass
 * through jpegDataOfColumn and are decoded into a JpegImage with the colour output chosen once in
 * the constructor. Load writes the result of jpegBytesOfFile into the column, Delete writes empty
 * bytes, and Save As writes the extracted bytes to a file. Each command runs inside guarded, and
 * Load and Delete wrap their change in edit and post.
 */
#include "PhotoBox.h"

#include "ErrorBox.h"
#include "FileDialog.h"
#include "ImageBox.h"
#include "imaging/JpegImage.h"
#include "imaging/PhotoColumn.h"
#include "imaging/PictureError.h"
#include "imaging/PictureFile.h"
#include "store/BlobField.h"
#include "store/RecordSet.h"
#include "ui_Form1.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QSaveFile>
#include <QScreen>

namespace {

const QString kPhotoColumn = QStringLiteral("照片");
const QString kPictureFilter = QStringLiteral("JPEG或者BMP图片|*.bmp;*.jpg");

// The file is replaced only once all of it is written.
void writeWholeFile(const QString &path, const QByteArray &bytes)
{
    // QSaveFile writes to a temporary file that only commit puts in place, so a failure at any
    // step leaves an existing file unchanged.
    QSaveFile file(path);
    const auto cannotCreate = [&] {
        return imaging::PictureError(QStringLiteral("Cannot create file \"%1\". %2")
                                         .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()),
                                              file.errorString()));
    };
    // A short write counts as a failure, like a failed open or commit.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw cannotCreate();
}

} // namespace

PhotoBox::PhotoBox(Ui::Form1 &ui, store::RecordSet &ADOQuery1, FileDialog &OpenDialog1, FileDialog &SaveDialog1,
                   QWidget *window)
    : QObject(window), Image1(*ui.Image1), ADOQuery1(ADOQuery1), OpenDialog1(OpenDialog1),
      SaveDialog1(SaveDialog1), window_(window)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // A depth of 8 or less gives Paletted8; a depth of 24, or no primary screen at all, gives
    // Color32.
    output_ = screen && screen->depth() <= 8 ? imaging::jpeg::Output::Paletted8 : imaging::jpeg::Output::Color32;

    // The menu is a child of the box, so it is destroyed with it.
    PopupMenu1 = new QMenu(&Image1);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    MenuLoad = PopupMenu1->addAction(QStringLiteral("&L 读取"), this, &PhotoBox::MenuLoadClick);
    MenuDelete = PopupMenu1->addAction(QStringLiteral("&D 删除"), this, &PhotoBox::MenuDeleteClick);
    MenuSeperator = PopupMenu1->addSeparator();
    MenuSaveAs = PopupMenu1->addAction(QStringLiteral("&A 另存为"), this, &PhotoBox::MenuSaveAsClick);
    MenuLoad->setObjectName(QStringLiteral("MenuLoad"));
    MenuDelete->setObjectName(QStringLiteral("MenuDelete"));
    MenuSeperator->setObjectName(QStringLiteral("MenuSeperator"));
    MenuSaveAs->setObjectName(QStringLiteral("MenuSaveAs"));
    Image1.setPopupMenu(PopupMenu1);
}

// The changed field is ignored: every change re-reads the photo column, and a null column empties
// the box.
void PhotoBox::DataSource1DataChange(store::Field *)
{
    store::Field &photo = ADOQuery1.fieldByName(kPhotoColumn);
    if (photo.isNull()) {
        Image1.clearPicture();
        return;
    }
    const QByteArray data = imaging::jpegDataOfColumn(store::readBlob(photo));
    // The same photo again (another field changed, say) keeps its decoded bitmap.
    if (const imaging::JpegImage *shown = Image1.picture(); shown && !data.isEmpty() && shown->data() == data)
        return;
    imaging::JpegImage picture;
    picture.setOutput(output_);
    picture.loadFromBytes(data); // a bad header leaves the box as it was
    Image1.setPicture(picture);
}

void PhotoBox::MenuLoadClick()
{
    guarded([this] {
        // Edit comes first, so the record is in edit state before the dialog opens; a throw from
        // any later step skips the post.
        ADOQuery1.edit();
        OpenDialog1.setFilter(kPictureFilter);
        if (OpenDialog1.execute(window_)) {
            const QByteArray jpeg = imaging::jpegBytesOfFile(OpenDialog1.fileName());
            store::writeBlob(ADOQuery1, ADOQuery1.fieldByName(kPhotoColumn), jpeg);
        }
        // Also after a cancelled dialog: the edit this command began is posted.
        ADOQuery1.post();
    });
}

void PhotoBox::MenuDeleteClick()
{
    guarded([this] {
        ADOQuery1.edit();
        store::writeBlob(ADOQuery1, ADOQuery1.fieldByName(kPhotoColumn), {});
        ADOQuery1.post();
    });
}

// Writes the stored bytes exactly, whatever extension the name has.
void PhotoBox::MenuSaveAsClick()
{
    guarded([this] {
        // This is the same extraction the display uses; when it yields nothing, there is no photo
        // and an error is raised.
        const QByteArray data = imaging::jpegDataOfColumn(store::readBlob(ADOQuery1.fieldByName(kPhotoColumn)));
        if (data.isEmpty())
            throw imaging::PictureError(QStringLiteral("当前会员没有照片，无法另存为"));
        SaveDialog1.setFilter(kPictureFilter);
        if (SaveDialog1.execute(window_))
            writeWholeFile(SaveDialog1.fileName(), data);
    });
}
