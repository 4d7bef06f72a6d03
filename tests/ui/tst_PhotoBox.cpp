// The member photo in the main window: shown from the first data change on,
// loaded, removed and saved through the file choosers, with the errors each
// command reports and the state it leaves.
#include "PictureTestSupport.h"
#include "ProgramUnderTest.h"
#include "StoredValues.h"
#include "ui/main/ImageBox.h"
#include "ui/main/bound/DBEdit.h"

#include "store/RecordSet.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

namespace {

// JPEG is lossy, so colours are compared with a tolerance of 24 per channel; for example 240, 10,
// 5 counts as red.
bool near(QRgb a, QRgb b)
{
    return qAbs(qRed(a) - qRed(b)) <= 24 && qAbs(qGreen(a) - qGreen(b)) <= 24 && qAbs(qBlue(a) - qBlue(b)) <= 24;
}

// Encoded once and kept, so every call returns the same bytes and stored, shown and saved photos
// can be compared byte for byte.
const QByteArray &photoJpeg()
{
    static const QByteArray bytes = encoded(quadrants(64, 48), "JPG");
    return bytes;
}

} // namespace

// Needed so std::optional<QByteArray> can be a test-data column and be fetched.
Q_DECLARE_METATYPE(std::optional<QByteArray>)

class PhotoBoxTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setApplicationName(QStringLiteral("通讯录管理")); }
    void cleanup() { program_.reset(); }

    void popupMenuItems();
    void firstMemberPhotoShowsAtStart();
    void columnHeaderIsToleratedOnShowing();
    void loadJpegAndSaveItBackByteForByte();
    void loadBitmapStoresBaselineJpeg();
    void loadByExtension_data();
    void loadByExtension();
    void cancelStillPostsTypedChanges();
    void loadOnEmptyRegisterAddsAMember();
    void deleteRemovesThePhoto();
    void wideJpegFillsTheBox();
    void badHeaderKeepsThePreviousPicture();
    void drawingFaultIsReportedOnce();
    void missingPhotoColumnAtEveryChange();
    void saveAsWithoutPhotoRefuses();
    void saveAsReportsAFileItCannotCreate();

private:
    void start(const QStringList &members, const QList<std::optional<QByteArray>> &photos = {},
               const QString &columns = {})
    {
        // Uses a register with the given members, or a table with the given columns when columns
        // are passed.
        program_ = std::make_unique<ProgramUnderTest>();
        if (columns.isEmpty())
            QVERIFY(program_->folder.createRegister(members));
        else
            QVERIFY(program_->folder.createTable(columns));
        // photos[i] is written to the member named members[i]; members without an entry keep what
        // the register was created with.
        for (int i = 0; i < photos.size(); ++i)
            QVERIFY(writeBytes(db(), QStringLiteral("UPDATE Contact SET 照片 = ? WHERE 姓名 = '%1'").arg(members[i]),
                               photos[i]));
        program_->start();
        QVERIFY(program_->showActive());
    }
    QString db() const { return program_->folder.registerPath(); }
    QString file(const QString &name) const { return program_->folder.path() + QLatin1Char('/') + name; }
    QString writeFile(const QString &name, const QByteArray &bytes) const
    {
        QFile out(file(name));
        // A failed write only warns; the test then fails on what the program reads.
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            qWarning("cannot write %s", qPrintable(name));
        return out.fileName();
    }
    std::optional<QByteArray> storedPhoto(const QString &member) const
    {
        return storedBytes(db(), QStringLiteral("SELECT 照片 FROM Contact WHERE 姓名 = '%1'").arg(member));
    }
    ImageBox *box() const { return program_->find<ImageBox>("Image1"); }
    // Empty when no picture is shown, so it can be compared with an empty stored photo.
    QByteArray shownData() const { return box()->picture() ? box()->picture()->data() : QByteArray(); }
    void run(const char *item) { program_->find<QAction>(item)->trigger(); }
    QStringList errors() const { return program_->dialogs.texts(FakeDialogs::Kind::Error); }
    store::RecordSet &set() const { return program_->dataModule->ADOQuery1; }

    std::unique_ptr<ProgramUnderTest> program_;
};

void PhotoBoxTest::popupMenuItems()
{
    start({"张三"});
    auto *menu = program_->find<QMenu>("PopupMenu1");
    QVERIFY(menu);
    QCOMPARE(box()->popupMenu(), menu);
    QStringList captions;
    for (QAction *action : menu->actions())
        captions << (action->isSeparator() ? QStringLiteral("-") : action->text());
    // Unlike the main menu, these captions carry accelerator letters; a separator is listed as
    // "-".
    QCOMPARE(captions, (QStringList{"&L 读取", "&D 删除", "-", "&A 另存为"}));
    QCOMPARE(menu->actions().at(2)->objectName(), QStringLiteral("MenuSeperator"));
    QCOMPARE(box()->size(), QSize(195, 190));

    // A right-click over the box opens the menu.
    bool opened = false;
    // Queued before the event so that it runs while the menu is open: it records whether the menu
    // is visible and closes it, letting the test go on.
    QTimer::singleShot(0, menu, [&] {
        opened = menu->isVisible();
        menu->close();
    });
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(10, 10), box()->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(box(), &click);
    QVERIFY(opened);
}

void PhotoBoxTest::firstMemberPhotoShowsAtStart()
{
    start({"张三", "李四"}, {photoJpeg(), std::nullopt});
    // The first member's photo shows at start; moving to the second, who has none, clears the box
    // without an error.
    QCOMPARE(shownData(), photoJpeg());
    QTest::mouseClick(program_->find<QPushButton>("BtnNext"), Qt::LeftButton);
    QVERIFY(!box()->picture());
    QVERIFY(errors().isEmpty());
}

void PhotoBoxTest::columnHeaderIsToleratedOnShowing()
{
    // An eight-byte header: four fixed bytes followed by the photo's length as a 32-bit number.
    QByteArray withHeader("\x01\x00\x00\x01", 4);
    const quint32 length = quint32(photoJpeg().size());
    withHeader.append(reinterpret_cast<const char *>(&length), 4); // little-endian machines only
    // Skipped on big-endian machines, because the length was copied in the machine's own byte
    // order.
    if (QSysInfo::ByteOrder != QSysInfo::LittleEndian)
        QSKIP("the header is built little-endian");
    start({"张三"}, {withHeader + photoJpeg()});
    // The header is not part of the shown picture, and Save As writes the photo without it.
    QCOMPARE(shownData(), photoJpeg());
    program_->dialogs.chooseNext(file(QStringLiteral("out.jpg")));
    run("MenuSaveAs");
    QFile saved(file(QStringLiteral("out.jpg")));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), photoJpeg()); // without the header
}

void PhotoBoxTest::loadJpegAndSaveItBackByteForByte()
{
    start({"张三"});
    const QString source = writeFile(QStringLiteral("photo.jpg"), photoJpeg());
    program_->dialogs.chooseNext(source);
    run("MenuLoad");
    QVERIFY2(errors().isEmpty(), qPrintable(errors().join('\n')));
    QCOMPARE(storedPhoto("张三"), std::optional<QByteArray>(photoJpeg()));
    QCOMPARE(shownData(), photoJpeg());
    QCOMPARE(set().state(), store::DataSetState::Browse);

    // Saved under a .bmp name: still the JPEG bytes.
    const QString target = file(QStringLiteral("copy.bmp"));
    program_->dialogs.chooseNext(target);
    run("MenuSaveAs");
    QFile saved(target);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), photoJpeg());

    const auto &requests = program_->dialogs.fileRequests;
    QCOMPARE(requests.size(), 2);
    // The first request is an open dialog and the second a save dialog.
    QVERIFY(!requests[0].save && requests[1].save);
    QCOMPARE(requests[0].nameFilters, QStringLiteral("JPEG或者BMP图片 (*.bmp *.jpg)"));
    QCOMPARE(requests[1].nameFilters, QStringLiteral("JPEG或者BMP图片 (*.bmp *.jpg)"));
    // The save dialog offers xml as its default suffix and no starting name.
    QCOMPARE(requests[1].defaultSuffix, QStringLiteral("xml"));
    QCOMPARE(requests[1].startName, QString());
}

void PhotoBoxTest::loadBitmapStoresBaselineJpeg()
{
    start({"张三"});
    program_->dialogs.chooseNext(writeFile(QStringLiteral("member.bmp"), encoded(quadrants(320, 240), "BMP")));
    run("MenuLoad");
    QVERIFY2(errors().isEmpty(), qPrintable(errors().join('\n')));
    // A loaded bitmap is stored as JPEG: well framed, JFIF, a baseline frame (0xC0), the same 320
    // x 240 size, and the standard luminance table at quality 90.
    const QByteArray stored = storedPhoto("张三").value_or(QByteArray());
    const JpegStream stream = readJpegStream(stored);
    QVERIFY(stream.wellFramed && stream.jfif);
    QCOMPARE(stream.frameMarker, 0xC0);
    QCOMPARE(QSize(stream.width, stream.height), QSize(320, 240));
    QCOMPARE(stream.lumaTable, standardLumaTable(90));
    QCOMPARE(shownData(), stored);
}

void PhotoBoxTest::loadByExtension_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<std::optional<QByteArray>>("stored"); // the column afterwards
    QTest::addColumn<QString>("error");

    // The photo the member had before; every refused file must leave it stored.
    const std::optional<QByteArray> before = encoded(quadrants(8, 8), "JPG");
    QTest::newRow("upper-case JPG") << "photo.JPG" << photoJpeg() << std::optional(photoJpeg()) << QString();
    QTest::newRow("jpeg") << "photo.jpeg" << photoJpeg() << std::optional(photoJpeg()) << QString();
    QTest::newRow("no extension") << "photo" << photoJpeg() << std::optional(photoJpeg()) << QString();
    // An empty file clears the photo without an error.
    QTest::newRow("empty bmp") << "empty.bmp" << QByteArray() << std::optional<QByteArray>() << QString();
    QTest::newRow("empty jpg") << "empty.jpg" << QByteArray() << std::optional<QByteArray>() << QString();
    QTest::newRow("png") << "photo.png" << encoded(quadrants(8, 8), "PNG") << before
                         << "Unknown picture file extension (.png)";
    // JPEG bytes under a .bmp name are refused, so the loader goes by the extension; a name
    // without one is read as JPEG.
    QTest::newRow("not a bitmap") << "photo.bmp" << photoJpeg() << before << "Bitmap image is not valid.";
    QTest::newRow("not a jpeg") << "notes.jpg" << QByteArray("hello") << before << "JPEG error #53.";
    QTest::newRow("icon") << "logo.ico" << QByteArray("\0\0\1\0\1\0", 6) + QByteArray(16, '\0') << before
                          << "Cannot assign a WindowsIcon to a JpegImage.";
}

// Each file goes through the open dialog into the first member's photo; a
// refused file leaves the member in edit state with the old photo.
void PhotoBoxTest::loadByExtension()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(std::optional<QByteArray>, stored);
    QFETCH(QString, error);

    start({"张三"}, {encoded(quadrants(8, 8), "JPG")});
    program_->dialogs.chooseNext(writeFile(name, content));
    run("MenuLoad");
    QCOMPARE(errors(), error.isEmpty() ? QStringList() : QStringList{error});
    QCOMPARE(storedPhoto("张三"), stored);
    // A refused file leaves the record in edit state; an accepted one leaves it browsing.
    QCOMPARE(set().state(), error.isEmpty() ? store::DataSetState::Browse : store::DataSetState::Edit);
    QCOMPARE(shownData(), stored.value_or(QByteArray()));
}

void PhotoBoxTest::cancelStillPostsTypedChanges()
{
    start({"张三"});
    auto *name = program_->find<DBEdit>("DBEdit2");
    name->setFocus();
    QTRY_VERIFY(name->hasFocus());
    // Typing replaces the whole name and puts the record in edit state.
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Li"));
    QCOMPARE(set().state(), store::DataSetState::Edit);
    // With no answer queued the open dialog counts as cancelled; the typed name is still posted,
    // so the state returns to Browse and "Li" is stored.
    run("MenuLoad"); // cancelled: no answer queued
    QCOMPARE(program_->dialogs.fileRequests.size(), 1);
    QVERIFY(errors().isEmpty());
    QCOMPARE(set().state(), store::DataSetState::Browse);
    QCOMPARE(storedValue(db(), QStringLiteral("SELECT 姓名 FROM Contact")), QStringLiteral("Li"));
}

void PhotoBoxTest::loadOnEmptyRegisterAddsAMember()
{
    start({});
    program_->dialogs.chooseNext(writeFile(QStringLiteral("photo.jpg"), photoJpeg()));
    run("MenuLoad");
    QVERIFY(errors().isEmpty());
    // Exactly one new row: its name is NULL, shown as 1, and its photo has the loaded length.
    QCOMPARE(storedRows(db(), QStringLiteral("SELECT 姓名 IS NULL, length(照片) FROM Contact")),
             QStringList{QStringLiteral("1|%1").arg(photoJpeg().size())});
    QCOMPARE(shownData(), photoJpeg());
}

void PhotoBoxTest::deleteRemovesThePhoto()
{
    start({"张三"}, {photoJpeg()});
    run("MenuDelete");
    QVERIFY(errors().isEmpty());
    QCOMPARE(storedPhoto("张三"), std::optional<QByteArray>());
    QVERIFY(!box()->picture());
    QCOMPARE(set().state(), store::DataSetState::Browse);
}

// A 400 x 100 photo is squeezed and stretched over the whole 195 x 190 box.
void PhotoBoxTest::wideJpegFillsTheBox()
{
    start({"张三"}, {encoded(quadrants(400, 100), "JPG")});
    const QImage shown = box()->grab().toImage();
    // The grab is the box's full size.
    QCOMPARE(shown.size(), QSize(195, 190));
    // Samples three pixels in from each corner. A 400 x 100 image kept in proportion would be
    // under 49 pixels high at 195 wide, so the bottom samples would not be blue and white;
    // stretched, 90, 90 lies in the top-left quarter, which ends near 97, 95.
    QVERIFY(near(shown.pixel(3, 3), qRgb(255, 0, 0)));
    QVERIFY(near(shown.pixel(191, 3), qRgb(0, 255, 0)));
    QVERIFY(near(shown.pixel(3, 186), qRgb(0, 0, 255)));
    QVERIFY(near(shown.pixel(191, 186), qRgb(255, 255, 255)));
    QVERIFY(near(shown.pixel(90, 90), qRgb(255, 0, 0)));
}

void PhotoBoxTest::badHeaderKeepsThePreviousPicture()
{
    start({"张三", "李四"}, {photoJpeg(), QByteArray("not a photo")});
    QTest::mouseClick(program_->find<QPushButton>("BtnNext"), Qt::LeftButton);
    // Moving to the member with bad bytes reports the JPEG error, keeps the previous photo on
    // show, but the name edit already shows the new member.
    QCOMPARE(errors(), QStringList{"JPEG error #53."});
    QCOMPARE(shownData(), photoJpeg());
    QCOMPARE(program_->find<DBEdit>("DBEdit2")->text(), QStringLiteral("李四"));
}

void PhotoBoxTest::drawingFaultIsReportedOnce()
{
    const QByteArray whole = encoded(quadrants(64, 64), "JPG");
    // FF DA starts the scan data; cutting halfway through it leaves a JPEG whose end is missing.
    const qsizetype scan = whole.indexOf("\xFF\xDA");
    start({"张三"}, {whole.left(scan + (whole.size() - scan) / 2)});
    box()->repaint();
    // The fault shows up when drawing, not when loading.
    QTRY_COMPARE(errors(), QStringList{"JPEG data is truncated: the end of the picture is missing."});
    // A second repaint adds no box: the fault is reported once.
    box()->repaint();
    QTest::qWait(20);
    QCOMPARE(errors().size(), 1);
}

void PhotoBoxTest::missingPhotoColumnAtEveryChange()
{
    // The table has every member column except the photo column.
    start({}, {},
          QStringLiteral("ID INTEGER PRIMARY KEY AUTOINCREMENT, 姓名 VARCHAR(50), 性别 VARCHAR(4), 生日 VARCHAR(20), "
                         "住址 VARCHAR(100), 家庭电话 VARCHAR(30), 工作单位 VARCHAR(100), 移动电话 VARCHAR(30), "
                         "电子邮件 VARCHAR(100), QQ VARCHAR(20), 昵称 VARCHAR(50), 邮政编码 VARCHAR(10)"));
    const QString missing = QStringLiteral("ADOQuery1: Field '照片' not found.");
    // Reported once at start, and again at each data change, here after BtnFirst.
    QCOMPARE(errors(), QStringList{missing});
    QTest::mouseClick(program_->find<QPushButton>("BtnFirst"), Qt::LeftButton);
    QCOMPARE(errors(), (QStringList{missing, missing}));
}

void PhotoBoxTest::saveAsWithoutPhotoRefuses()
{
    start({"张三"});
    const QString target = writeFile(QStringLiteral("keep.jpg"), "old");
    program_->dialogs.chooseNext(target);
    run("MenuSaveAs");
    // Without a photo the refusal comes before any file dialog, and the existing file keeps its
    // content.
    QCOMPARE(errors(), QStringList{"当前会员没有照片，无法另存为."});
    QVERIFY(program_->dialogs.fileRequests.isEmpty());
    QFile kept(target);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("old"));
}

void PhotoBoxTest::saveAsReportsAFileItCannotCreate()
{
    start({"张三"}, {photoJpeg()});
    // The folder does not exist, so the file cannot be created.
    const QString target = file(QStringLiteral("no-such-folder/out.jpg"));
    program_->dialogs.chooseNext(target);
    run("MenuSaveAs");
    QCOMPARE(errors().size(), 1);
    // The message quotes the target path and is followed by further text.
    QVERIFY2(errors().first().startsWith(QStringLiteral("Cannot create file \"%1\". ").arg(target)),
             qPrintable(errors().first()));
    QVERIFY(!QFile::exists(target));
}

QTEST_MAIN(PhotoBoxTest)
#include "tst_PhotoBox.moc"
