// The photo column: its bytes are not held by the result but read from the
// database when asked for, while telling whether a row has a photo needs no
// read at all.

#include "StoreTestSupport.h"
#include "store/BlobField.h"
#include "store/Errors.h"

#include <gtest/gtest.h>

using namespace storetest;

namespace {

QByteArray photoBytes(int size, char seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char(seed + i * 7);
    return bytes;
}

class PhotoColumn : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = makeRegister(dir);
        RawDb db(path);
        db.insertContact(QStringLiteral("A"), &photoA);
        db.insertContact(QStringLiteral("B"));
        const QByteArray empty("");
        db.insertContact(QStringLiteral("C"), &empty);
        db.insertContact(QStringLiteral("D"), &photoD);
        s = std::make_unique<Store>(path);
        s->openWith(QStringLiteral("select * from Contact"));
    }

    store::Field &photo() { return s->rs.fieldByName(QStringLiteral("照片")); }
    void moveTo(int row)
    {
        s->rs.first();
        for (int i = 0; i < row; ++i)
            s->rs.next();
    }

    const QByteArray photoA = photoBytes(20 * 1024, 1);
    const QByteArray photoD = photoBytes(20 * 1024, 2);
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<Store> s;
};

TEST_F(PhotoColumn, IsNullNeedsNoReadAndIsCorrect)
{
    StatementLog log(s->connection);
    const bool expectedNull[] = {false, true, false, false};
    for (int row = 0; row < 4; ++row) {
        moveTo(row);
        EXPECT_EQ(photo().isNull(), expectedNull[row]) << "row " << row;
        EXPECT_EQ(s->rs.rowIsNull(row, photo()), expectedNull[row]) << "row " << row;
        // The grid names the kind without reading the bytes.
        EXPECT_EQ(str(photo().displayText()), expectedNull[row] ? "(Blob)" : "(BLOB)");
    }
    EXPECT_TRUE(log.all().isEmpty()) << str(log.all().join(QLatin1Char('\n')));
}

TEST_F(PhotoColumn, BytesAreReadFromTheDatabaseWhenAsked)
{
    StatementLog log(s->connection);
    moveTo(0);
    EXPECT_EQ(photo().value().toByteArray(), photoA);
    EXPECT_EQ(log.starting(QStringLiteral("SELECT")).size(), 1) << "the bytes were not in the result";
    moveTo(3);
    EXPECT_EQ(photo().value().toByteArray(), photoD);
    moveTo(0);
    EXPECT_EQ(photo().value().toByteArray(), photoA);
    moveTo(2);
    EXPECT_FALSE(photo().value().isNull());
    EXPECT_TRUE(photo().value().toByteArray().isEmpty());
    moveTo(1);
    EXPECT_TRUE(photo().value().isNull());
    EXPECT_EQ(s->rs.rowValue(3, photo()).toByteArray(), photoD) << "the grid reads any row";
}

TEST_F(PhotoColumn, WritingAndClearingAPhoto)
{
    const QByteArray replacement = photoBytes(5000, 9);
    moveTo(1);
    s->rs.edit();
    photo().setValue(replacement);
    EXPECT_EQ(photo().value().toByteArray(), replacement) << "the pending value";
    s->rs.post();
    EXPECT_FALSE(photo().isNull());
    EXPECT_EQ(photo().value().toByteArray(), replacement);
    EXPECT_EQ(RawDb(path).scalar(QStringLiteral("SELECT 照片 FROM Contact WHERE 姓名 = 'B'")).toByteArray(), replacement);

    moveTo(0);
    s->rs.edit();
    photo().clear();
    s->rs.post();
    EXPECT_TRUE(photo().isNull());
    EXPECT_TRUE(RawDb(path).scalar(QStringLiteral("SELECT 照片 FROM Contact WHERE 姓名 = 'A'")).isNull());
    moveTo(1);
    EXPECT_EQ(photo().value().toByteArray(), replacement);
}

// A row with a photo can have its other columns changed and be deleted: the
// photo that is not in memory still identifies the row as unchanged.
TEST_F(PhotoColumn, RowsWithPhotosCanBeUpdatedAndDeleted)
{
    moveTo(3);
    s->rs.edit();
    s->rs.fieldByName(QStringLiteral("姓名")).setValue(QStringLiteral("D2"));
    s->rs.post();
    EXPECT_EQ(photo().value().toByteArray(), photoD);
    EXPECT_EQ(str(storedNames(path)), "A,B,C,D2");

    moveTo(0);
    s->rs.remove();
    EXPECT_EQ(str(s->rs.fieldByName(QStringLiteral("姓名")).value().toString()), "B");
    EXPECT_TRUE(photo().isNull());
    moveTo(2);
    EXPECT_EQ(photo().value().toByteArray(), photoD);
    EXPECT_EQ(str(storedNames(path)), "B,C,D2");
}

// Each row keeps its own photo whatever the statement's column names and
// row order.
TEST_F(PhotoColumn, PhotosFollowTheirRowsInAnyStatement)
{
    s->openWith(QStringLiteral("select ID, 照片 as 相片, 姓名 from Contact order by 姓名 desc"));
    const struct {
        const char *name;
        const QByteArray *bytes; // nullptr: no photo
    } expected[] = {{"D", &photoD}, {"C", nullptr}, {"B", nullptr}, {"A", &photoA}};
    StatementLog log(s->connection);
    for (const auto &row : expected) {
        SCOPED_TRACE(row.name);
        store::Field &picture = s->rs.fieldByName(QStringLiteral("相片"));
        EXPECT_EQ(str(s->rs.fieldByName(QStringLiteral("姓名")).value().toString()), row.name);
        EXPECT_EQ(picture.kind(), store::FieldKind::Blob);
        EXPECT_EQ(picture.isNull(), row.bytes == nullptr && std::string(row.name) != "C");
        if (row.bytes) {
            EXPECT_EQ(picture.value().toByteArray(), *row.bytes);
        }
        s->rs.next();
    }
    EXPECT_EQ(log.starting(QStringLiteral("SELECT")).size(), 2) << "one read per photo asked for";
}

// Another program replaces a photo this copy has shown by one of the same
// length: writing the row back must not overwrite that photo unseen.
TEST_F(PhotoColumn, AnotherProgramsPhotoOfTheSameLengthIsAConflict)
{
    const QByteArray mine = photoBytes(100, 3);
    struct Case {
        const char *label;
        bool remove; // delete the row, else save a new photo into it
        const char *expected;
    };
    const Case cases[] = {
        {"save", false, "Row cannot be located for updating. Some values may have been changed since it was last read"},
        {"delete", true, "Row cannot be located for deleting. Some values may have been changed since it was last read"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        s->openWith(QStringLiteral("select * from Contact"));
        moveTo(0);
        ASSERT_EQ(photo().value().toByteArray(), photoA); // shown
        RawDb(path).exec(QStringLiteral("UPDATE Contact SET 照片 = ? WHERE 姓名 = 'A'"), {photoD});
        const QString error = errorOf([&] {
            if (c.remove) {
                s->rs.remove();
            } else {
                s->rs.edit();
                photo().setValue(mine);
                s->rs.post();
            }
        });
        EXPECT_EQ(str(error), c.expected);
        EXPECT_EQ(RawDb(path).scalar(QStringLiteral("SELECT 照片 FROM Contact WHERE 姓名 = 'A'")).toByteArray(), photoD);
        if (!c.remove)
            s->rs.cancel();
        RawDb(path).exec(QStringLiteral("UPDATE Contact SET 照片 = ? WHERE 姓名 = 'A'"), {photoA});
    }
}

// What this copy wrote or read is remembered for the right row: saving twice
// needs no reread, and rows after a deleted one keep their own check.
TEST_F(PhotoColumn, ThePhotoCheckFollowsTheRow)
{
    moveTo(1);
    for (char seed : {4, 5}) {
        s->rs.edit();
        photo().setValue(photoBytes(300, seed));
        s->rs.post();
    }
    EXPECT_EQ(RawDb(path).scalar(QStringLiteral("SELECT 照片 FROM Contact WHERE 姓名 = 'B'")).toByteArray(),
              photoBytes(300, 5));

    moveTo(3);
    ASSERT_EQ(photo().value().toByteArray(), photoD); // shown
    moveTo(0);
    s->rs.remove(); // D is now row 2
    RawDb(path).exec(QStringLiteral("UPDATE Contact SET 照片 = ? WHERE 姓名 = 'D'"), {photoA});
    moveTo(2);
    ASSERT_EQ(str(s->rs.fieldByName(QStringLiteral("姓名")).value().toString()), "D");
    s->rs.edit();
    s->rs.fieldByName(QStringLiteral("姓名")).setValue(QStringLiteral("D2"));
    EXPECT_EQ(str(errorOf([&] { s->rs.post(); })),
              "Row cannot be located for updating. Some values may have been changed since it was last read");
    EXPECT_EQ(str(storedNames(path)), "B,C,D");
}

TEST_F(PhotoColumn, AppendedRowShowsItsPhoto)
{
    const QByteArray photoE = photoBytes(3000, 5);
    s->rs.append();
    s->rs.fieldByName(QStringLiteral("姓名")).setValue(QStringLiteral("E"));
    photo().setValue(photoE);
    s->rs.post();
    EXPECT_EQ(s->rs.currentRow(), 4);
    EXPECT_FALSE(photo().isNull());
    EXPECT_EQ(photo().value().toByteArray(), photoE);
    moveTo(0);
    EXPECT_EQ(photo().value().toByteArray(), photoA);
    s->rs.last();
    EXPECT_EQ(photo().value().toByteArray(), photoE);
}

// Written as a byte stream, the photo column keeps the bytes exactly, and zero
// bytes are stored as null, never as an empty value.
TEST_F(PhotoColumn, ByteStreamStoresExactBytesAndZeroBytesAsNull)
{
    const QByteArray replacement = photoBytes(7000, 3);
    moveTo(1);
    s->rs.edit();
    store::writeBlob(s->rs, photo(), replacement);
    s->rs.post();
    EXPECT_EQ(RawDb(path).scalar(QStringLiteral("SELECT 照片 FROM Contact WHERE 姓名 = 'B'")).toByteArray(), replacement);
    EXPECT_EQ(store::readBlob(photo()), replacement);

    moveTo(0);
    s->rs.edit();
    store::writeBlob(s->rs, photo(), QByteArray());
    s->rs.post();
    EXPECT_TRUE(photo().isNull());
    EXPECT_TRUE(RawDb(path).scalar(QStringLiteral("SELECT 照片 IS NULL FROM Contact WHERE 姓名 = 'A'")).toBool());
    EXPECT_TRUE(store::readBlob(photo()).isEmpty());
}

TEST_F(PhotoColumn, ByteStreamIntoAReadOnlyColumnNamesTheRecordSet)
{
    s->openWith(QStringLiteral("select ID, 姓名, substr(照片, 1) as 照片 from Contact"));
    s->rs.edit();
    try {
        store::writeBlob(s->rs, photo(), photoBytes(10, 1));
        FAIL() << "written";
    } catch (const store::Error &e) {
        EXPECT_EQ(str(e.message()), str(s->rs.name() + QStringLiteral(": Field '照片' cannot be modified")));
    }
}

} // namespace
