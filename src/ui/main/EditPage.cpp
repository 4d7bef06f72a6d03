/*
 * Routes the edit page's buttons and shared menu commands to single record-set operations, each
 * run inside guarded. A failing operation therefore ends in the error box, and the window goes on.
 * The constructor connects all buttons from one table, and BtnAll and BtnShowAll share
 * BtnAllClick. bind attaches eleven edits and the ID text to named columns through the data
 * source.
 */
#include "EditPage.h"

#include "Dialogs.h"
#include "ErrorBox.h"
#include "QueryPage.h"
#include "Terminate.h"
#include "store/RecordSet.h"
#include "ui_Form1.h"

EditPage::EditPage(Ui::Form1 &ui, store::RecordSet &ADOQuery1, QObject *parent)
    : QObject(parent), ui(ui), ADOQuery1(ADOQuery1)
{
    // One table of button and handler keeps every connection in one place; a new button needs only
    // a row here.
    const std::pair<QPushButton *, void (EditPage::*)()> commands[] = {
        {ui.BtnFirst, &EditPage::BtnFirstClick}, {ui.BtnPrior, &EditPage::BtnPriorClick},
        {ui.BtnNext, &EditPage::BtnNextClick},   {ui.BtnLast, &EditPage::BtnLastClick},
        {ui.BtnAdd, &EditPage::BtnAddClick},     {ui.BtnDelete, &EditPage::BtnDeleteClick},
        {ui.BtnEdit, &EditPage::BtnEditClick},   {ui.BtnSave, &EditPage::BtnSaveClick},
        {ui.BtnAll, &EditPage::BtnAllClick},     {ui.BtnShowAll, &EditPage::BtnAllClick},
        {ui.BtnExit, &EditPage::BtnExitClick},
    };
    for (const auto &[button, handler] : commands)
        connect(button, &QPushButton::clicked, this, handler);
}

void EditPage::bind(store::DataSource &DataSource1)
{
    // The third row is captioned "积分" but edits the nickname column.
    const std::pair<DBEdit *, const char *> columns[] = {
        {ui.DBEdit2, "姓名"},     {ui.DBEdit3, "性别"},     {ui.DBEdit4, "生日"},     {ui.DBEdit5, "住址"},
        {ui.DBEdit6, "家庭电话"}, {ui.DBEdit7, "工作单位"}, {ui.DBEdit8, "昵称"},     {ui.DBEdit9, "移动电话"},
        {ui.DBEdit10, "电子邮件"}, {ui.DBEdit11, "QQ"},      {ui.DBEdit12, "邮政编码"},
    };
    // The column names are UTF-8 Chinese literals, so each is converted with fromUtf8 before
    // binding.
    for (const auto &[edit, column] : columns)
        edit->bind(&DataSource1, QString::fromUtf8(column));
    ui.DBText1->bind(&DataSource1, QStringLiteral("ID"));
}

void EditPage::BtnFirstClick()
{
    guarded([this] { ADOQuery1.first(); });
}

void EditPage::BtnPriorClick()
{
    guarded([this] { ADOQuery1.prior(); });
}

void EditPage::BtnNextClick()
{
    guarded([this] { ADOQuery1.next(); });
}

void EditPage::BtnLastClick()
{
    guarded([this] { ADOQuery1.last(); });
}

void EditPage::BtnEditClick()
{
    guarded([this] { ADOQuery1.edit(); });
}

void EditPage::BtnAddClick()
{
    guarded([this] { ADOQuery1.append(); });
}

void EditPage::BtnDeleteClick()
{
    guarded([this] {
        // Only an OK answer deletes; Cancel, Esc or closing the box leaves the record and record
        // set as they were.
        if (Dialogs::current().confirmWarning(QStringLiteral("你确信要删除记录?")))
            ADOQuery1.remove();
    });
}

void EditPage::BtnSaveClick()
{
    guarded([this] { ADOQuery1.post(); });
}

void EditPage::BtnAllClick()
{
    guarded([this] { ShowAllRecords(ADOQuery1); });
}

void EditPage::BtnExitClick()
{
    // Not guarded: leaving the program is not meant to end in the error box.
    terminateApplication();
}
