#pragma once

#include <QObject>

namespace Ui {
class Form1;
}
namespace store {
class DataSource;
class RecordSet;
} // namespace store

// The member edit page (TabSheet2): the bound fields, the navigation and
// record commands that its buttons and the main menu share, and leaving the
// program. Each command performs its one operation on the record set; what
// that does in each state is the record set's business.
class EditPage : public QObject {
    Q_OBJECT
public:
    EditPage(Ui::Form1 &ui, store::RecordSet &ADOQuery1, QObject *parent = nullptr);

    // Binds the edits and the ID text to their columns through the data link.
    void bind(store::DataSource &DataSource1);

public slots:
    void BtnFirstClick();
    void BtnPriorClick();
    void BtnNextClick();
    void BtnLastClick();
    // Record commands; the menu items N12/N8, N6, N7, N9 and N10 run these.
    void BtnEditClick();
    void BtnAddClick();
    void BtnDeleteClick();
    void BtnSaveClick();
    void BtnAllClick(); // also the query page's BtnShowAll
    void BtnExitClick();

private:
    Ui::Form1 &ui;
    store::RecordSet &ADOQuery1;
};
