#pragma once

#include <QObject>
#include <functional>

namespace Ui {
class Form1;
}
namespace store {
class DataSource;
class RecordSet;
} // namespace store

// The member query page (TabSheet1): the field list, the pattern query, the
// result grid and the two counts.
class QueryPage : public QObject {
    Q_OBJECT
public:
    QueryPage(Ui::Form1 &ui, store::RecordSet &ADOQuery1, QObject *parent = nullptr);
    ~QueryPage() override;

    // Binds the grid to the data link; `showPage` changes the shown page as
    // a command does (the grid's double click returns to the edit page).
    void bind(store::DataSource &DataSource1, std::function<bool(int)> showPage);

    // Opens the record set if it is closed and lists its field names in field
    // order, all but the photo column; selects the first entry. Throws when
    // the record set cannot be opened.
    void FillQueryFieldList();
    // Reopens the record set over the members whose chosen column contains
    // the typed value. Throws; an unlisted field text changes nothing.
    void RunFieldQuery();

public slots:
    void BtnQueryClick();
    void DBGrid1DblClick();
    void BtnQuitClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Ui::Form1 &ui;
    store::RecordSet &ADOQuery1;
    std::function<bool(int)> showPage_;
};

// Reopens the record set over every member ("显示所有").
void ShowAllRecords(store::RecordSet &ADOQuery1);
// Replaces the record set's statement: close, clear, add the one line, open.
void replaceStatement(store::RecordSet &ADOQuery1, const QString &statement);
