#pragma once

#include "store/DataLink.h"
#include "store/RecordSet.h"

#include <QAbstractTableModel>
#include <functional>

// The shared record set as a table: one column per field, one row per record
// (a pending new row included). It follows the record set through the data
// link and turns only the cells a view asks for into text.
class RecordSetModel : public QAbstractTableModel, private store::DataLink {
    Q_OBJECT
public:
    explicit RecordSetModel(QObject *parent = nullptr);
    ~RecordSetModel() override;

    void setDataSource(store::DataSource *source);
    store::RecordSet *recordSet() const { return dataSet(); }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &, const QVariant &, int) override { return false; }

    // Marks of the indicator column for the current row.
    static QString indicatorMark(store::DataSetState state);

    // Called after the record set moved or changed, with its current row.
    std::function<void(int row)> onCurrentRowChanged;
    // Called after the fields were made anew (the record set opened).
    std::function<void()> onColumnsChanged;

private:
    void dataEvent(store::DataEvent event, store::Field *field) override;
    void resync(bool columnsChanged);

    int rows_ = 0;
    int columns_ = 0;
};
