/*
 * Exposes the record set behind a data link as a read-only table model. setDataSource and
 * data-link events call resync, which caches the row and column counts in rows_ and columns_.
 * Cells and headers are read from the record set on demand. After each resync, onCurrentRowChanged
 * reports the current row, or -1 when the set is closed. onColumnsChanged fires only after a reset
 * caused by new fields.
 */
#include "RecordSetModel.h"

#include "store/RecordSet.h"

RecordSetModel::RecordSetModel(QObject *parent) : QAbstractTableModel(parent) {}

RecordSetModel::~RecordSetModel() = default;

void RecordSetModel::setDataSource(store::DataSource *source)
{
    DataLink::setDataSource(source);
    // A reset is forced even when the counts match, because the new source's fields may differ.
    resync(true);
}

int RecordSetModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat: valid parents have no children.
    return parent.isValid() ? 0 : rows_;
}

int RecordSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : columns_;
}

QVariant RecordSetModel::data(const QModelIndex &index, int role) const
{
    const store::RecordSet *set = dataSet();
    // The column bound guards against a cached columns_ that runs ahead of the set's fields until
    // the next resync.
    if (!index.isValid() || !set || !set->isOpen() || index.column() >= set->fieldCount())
        return QVariant();
    const store::Field &field = set->field(index.column());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return field.rowText(index.row(), role == Qt::EditRole);
    case Qt::TextAlignmentRole:
        // Numeric fields are right-aligned and all others left-aligned, both vertically centred.
        return QVariant::fromValue((field.isNumeric() ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    default:
        return QVariant();
    }
}

QString RecordSetModel::indicatorMark(store::DataSetState state)
{
    switch (state) {
    case store::DataSetState::Browse:
        return QStringLiteral("\u25B6"); // arrow
    case store::DataSetState::Edit:
        return QStringLiteral("I");
    case store::DataSetState::Insert:
        return QStringLiteral("*");
    case store::DataSetState::Closed:
        break;
    }
    // Closed, and any value outside the listed cases, gives no mark.
    return QString();
}

QVariant RecordSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    const store::RecordSet *set = dataSet();
    if (role != Qt::DisplayRole || !set || !set->isOpen())
        return QVariant();
    if (orientation == Qt::Horizontal)
        return section < set->fieldCount() ? set->field(section).name() : QVariant();
    // In the vertical header only the current row gets a mark; every other row gets an empty
    // string.
    return section == set->currentRow() ? indicatorMark(set->state()) : QString();
}

Qt::ItemFlags RecordSetModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Editable only so that a read-only cell editor can show the text for copying.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

void RecordSetModel::dataEvent(store::DataEvent event, store::Field *field)
{
    switch (event) {
    case store::DataEvent::ActiveChanged:
        resync(true);
        break;
    case store::DataEvent::FieldChanged: {
        const store::RecordSet *set = dataSet();
        // Only the current row's cell for that field is repainted, and only when that row lies
        // within the cached row count.
        if (field && set && set->currentRow() >= 0 && set->currentRow() < rows_) {
            const QModelIndex cell = index(set->currentRow(), field->index());
            emit dataChanged(cell, cell);
        }
        break;
    }
    // UpdateRecord needs no repaint.
    case store::DataEvent::UpdateRecord:
        break;
    default:
        // Any other event rechecks the counts without forcing a reset.
        resync(false);
        break;
    }
}

void RecordSetModel::resync(bool columnsChanged)
{
    const store::RecordSet *set = dataSet();
    const bool open = set && set->isOpen();
    const int rows = open ? set->displayRowCount() : 0;
    const int columns = open ? set->fieldCount() : 0;
    // A reset happens when it is forced or when a count changed. For example, 10 rows growing to
    // 11 when a pending new row appears resets the model. Otherwise every cell and the indicator
    // column are repainted.
    if (columnsChanged || rows != rows_ || columns != columns_) {
        beginResetModel();
        rows_ = rows;
        columns_ = columns;
        endResetModel();
        if (columnsChanged && onColumnsChanged)
            onColumnsChanged();
    } else if (rows_ > 0 && columns_ > 0) {
        // This step runs only on a non-empty table, since index(-1, …) would be invalid.
        emit dataChanged(index(0, 0), index(rows_ - 1, columns_ - 1));
        emit headerDataChanged(Qt::Vertical, 0, rows_ - 1);
    }
    if (onCurrentRowChanged)
        onCurrentRowChanged(open ? set->currentRow() : -1);
}
