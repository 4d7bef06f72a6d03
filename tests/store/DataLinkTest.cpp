// The data link between the record set and the bound controls: field
// resolution, the data change of linking, gathering unwritten text, auto-edit
// and errors raised from notification handlers.

#include "StoreTestSupport.h"
#include "store/Errors.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace storetest;
using store::DataSetState;

namespace {

class DataLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = makeRegister(dir, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
        s = std::make_unique<Store>(path);
        s->openWith(QStringLiteral("select * from Contact"));
    }

    store::RecordSet &rs() { return s->rs; }
    QString name() { return rs().fieldByName(QStringLiteral("姓名")).value().toString(); }

    QTemporaryDir dir;
    QString path;
    std::unique_ptr<Store> s;
};

TEST_F(DataLinkTest, LinkingAnOpenRecordSetSendsOneDataChange)
{
    ChangeRecorder recorder;
    recorder.attach(rs());
    EXPECT_TRUE(recorder.source.active());
    EXPECT_EQ(recorder.take(), QStringList{QStringLiteral("-")});
    recorder.attach(rs()); // the same record set again is no change
    EXPECT_TRUE(recorder.take().isEmpty());
}

TEST_F(DataLinkTest, LinkingAClosedRecordSetSendsNothingUntilItOpens)
{
    rs().close();
    ChangeRecorder recorder;
    recorder.attach(rs());
    EXPECT_FALSE(recorder.source.active());
    EXPECT_TRUE(recorder.take().isEmpty());
    rs().open();
    EXPECT_TRUE(recorder.source.active());
    EXPECT_EQ(recorder.take(), QStringList{QStringLiteral("-")});
}

// Assigning a field notifies with that field; bound controls of other fields
// are not reloaded.
TEST_F(DataLinkTest, AssigningAFieldSendsThatField)
{
    ChangeRecorder recorder;
    recorder.attach(rs());
    store::FieldDataLink nameEdit(QStringLiteral("DBEdit2"), QStringLiteral("姓名"));
    store::FieldDataLink qqEdit(QStringLiteral("DBEdit11"), QStringLiteral("QQ"));
    int nameReloads = 0, qqReloads = 0;
    nameEdit.onDataChange = [&] { ++nameReloads; };
    qqEdit.onDataChange = [&] { ++qqReloads; };
    nameEdit.setDataSource(&recorder.source);
    qqEdit.setDataSource(&recorder.source);
    rs().edit();
    recorder.take();
    nameReloads = qqReloads = 0;

    rs().fieldByName(QStringLiteral("姓名")).setValue(QStringLiteral("A2"));
    rs().fieldByName(QStringLiteral("QQ")).clear();
    EXPECT_EQ(recorder.take(), (QStringList{QStringLiteral("姓名"), QStringLiteral("QQ")}));
    EXPECT_EQ(nameReloads, 1);
    EXPECT_EQ(qqReloads, 1);
}

TEST_F(DataLinkTest, FieldLinkResolvesItsFieldWhenActive)
{
    ChangeRecorder recorder;
    store::FieldDataLink link(QStringLiteral("DBEdit11"), QStringLiteral("qq"));
    link.setDataSource(&recorder.source);
    EXPECT_EQ(link.field(), nullptr);
    recorder.attach(rs());
    ASSERT_NE(link.field(), nullptr);
    EXPECT_EQ(str(link.field()->name()), "QQ");
    EXPECT_TRUE(link.canModify());

    rs().close();
    EXPECT_EQ(link.field(), nullptr) << "fields go away with the result";
    rs().open();
    EXPECT_EQ(link.field(), &rs().fieldByName(QStringLiteral("QQ")));
}

// An absent column is named with the control in front, both when the link
// becomes active and when the record set reopens; the open itself happened.
TEST_F(DataLinkTest, AnAbsentColumnRaisesFieldNotFoundWithTheControlsName)
{
    ChangeRecorder recorder;
    store::FieldDataLink link(QStringLiteral("DBEdit13"), QStringLiteral("备注"));
    link.setDataSource(&recorder.source);
    EXPECT_EQ(str(errorOf([&] { recorder.attach(rs()); })), "DBEdit13: Field '备注' not found");
    EXPECT_EQ(link.field(), nullptr);
    EXPECT_TRUE(recorder.take().isEmpty()) << "the error ends the notification before the handler";

    rs().close();
    EXPECT_EQ(str(errorOf([&] { rs().open(); })), "DBEdit13: Field '备注' not found");
    EXPECT_TRUE(rs().isOpen());
}

// Post first gathers the text a bound control has not yet written; each field
// so written sends its own data change before the post's.
TEST_F(DataLinkTest, PostGathersUnwrittenTextFromBoundControls)
{
    ChangeRecorder recorder;
    store::FieldDataLink link(QStringLiteral("DBEdit2"), QStringLiteral("姓名"));
    link.onUpdateData = [&link] { link.field()->setAsString(QStringLiteral("typed")); };
    link.setDataSource(&recorder.source);
    recorder.attach(rs());
    ASSERT_TRUE(link.edit()) << "auto-edit of a modifiable field";
    EXPECT_EQ(rs().state(), DataSetState::Edit);
    link.setModified();
    recorder.take();

    rs().post();
    EXPECT_EQ(recorder.take(), (QStringList{QStringLiteral("姓名"), QStringLiteral("-")}));
    EXPECT_EQ(str(storedNames(path)), "typed,B,C");
    EXPECT_FALSE(link.isModified());
}

// Typing into a bound edit and moving on posts the text even though no field
// was assigned before the move; a control whose text was reset does not.
TEST_F(DataLinkTest, LeavingEditingPostsGatheredTextAndCancelsOtherwise)
{
    ChangeRecorder recorder;
    store::FieldDataLink link(QStringLiteral("DBEdit2"), QStringLiteral("姓名"));
    link.onUpdateData = [&link] { link.field()->setAsString(QStringLiteral("typed")); };
    link.setDataSource(&recorder.source);
    recorder.attach(rs());

    link.edit();
    link.setModified();
    rs().next();
    EXPECT_EQ(str(storedNames(path)), "typed,B,C");
    EXPECT_EQ(str(name()), "B");

    link.edit();
    link.setModified();
    link.reset(); // Esc: the text is reloaded, nothing left to write
    rs().next();
    EXPECT_EQ(str(storedNames(path)), "typed,B,C");
    EXPECT_EQ(str(name()), "C");
    EXPECT_EQ(rs().state(), DataSetState::Browse);
}

// Text that cannot be written stops the post; the record set keeps editing.
TEST_F(DataLinkTest, AControlWhoseTextCannotBeWrittenStopsThePost)
{
    ChangeRecorder recorder;
    store::FieldDataLink link(QStringLiteral("DBEdit2"), QStringLiteral("姓名"));
    link.onUpdateData = [] { throw store::ConversionError(QStringLiteral("'1-' is not a valid integer value for field 'x'")); };
    link.setDataSource(&recorder.source);
    recorder.attach(rs());
    link.edit();
    link.setModified();
    EXPECT_EQ(str(errorOf([&] { rs().post(); })), "'1-' is not a valid integer value for field 'x'");
    EXPECT_EQ(rs().state(), DataSetState::Edit);
    EXPECT_EQ(str(errorOf([&] { rs().next(); })), "'1-' is not a valid integer value for field 'x'");
    EXPECT_EQ(rs().state(), DataSetState::Edit);
    EXPECT_EQ(str(name()), "A");
}

TEST_F(DataLinkTest, AutoEditOnlyForModifiableFields)
{
    ChangeRecorder recorder;
    store::FieldDataLink idText(QStringLiteral("DBText1"), QStringLiteral("ID"));
    idText.setDataSource(&recorder.source);
    recorder.attach(rs());
    EXPECT_FALSE(idText.edit());
    EXPECT_EQ(rs().state(), DataSetState::Browse);

    // On an empty record set auto-edit starts a new row.
    s->openWith(QStringLiteral("select * from Contact where ID < 0"));
    store::FieldDataLink nameEdit(QStringLiteral("DBEdit2"), QStringLiteral("姓名"));
    nameEdit.setDataSource(&recorder.source);
    EXPECT_TRUE(nameEdit.edit());
    EXPECT_EQ(rs().state(), DataSetState::Insert);
}

// An error raised by the data-change handler ends the operation at that point
// and reaches the caller unchanged; the record set stays where it got to.
TEST_F(DataLinkTest, AnErrorFromTheDataChangeHandlerReachesTheCaller)
{
    store::DataSource source(QStringLiteral("DataSource1"));
    source.setDataSet(&rs());
    bool raise = true;
    int calls = 0;
    source.onDataChange = [&](store::Field *) {
        ++calls;
        if (raise)
            throw std::runtime_error("photo cannot be shown");
    };

    EXPECT_THROW(
        {
            try {
                rs().next();
            } catch (const std::runtime_error &e) {
                EXPECT_STREQ(e.what(), "photo cannot be shown");
                throw;
            }
        },
        std::runtime_error);
    EXPECT_EQ(str(name()), "B") << "the move happened before the notification";

    raise = false;
    rs().edit();
    rs().fieldByName(QStringLiteral("姓名")).setValue(QStringLiteral("B2"));
    raise = true;
    EXPECT_THROW(rs().post(), std::runtime_error);
    EXPECT_EQ(rs().state(), DataSetState::Browse) << "the row was written before the notification";
    EXPECT_EQ(str(storedNames(path)), "A,B2,C");

    raise = false;
    calls = 0;
    rs().next();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(str(name()), "C");
}

TEST_F(DataLinkTest, UnlinkingStopsNotifications)
{
    ChangeRecorder recorder;
    recorder.attach(rs());
    recorder.take();
    recorder.source.setDataSet(nullptr);
    EXPECT_FALSE(recorder.source.active());
    rs().next();
    EXPECT_TRUE(recorder.take().isEmpty());
}

} // namespace
