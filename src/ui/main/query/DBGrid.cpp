#include "DBGrid.h"

#include "RecordSetModel.h"
#include "ui/main/ErrorBox.h"
#include "ui/main/bound/InputMethod.h"

#include "store/RecordSet.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyledItemDelegate>

namespace {

// No column is made wider than this, whatever its declared size.
constexpr qint64 kMaxColumnWidth = 32767;

// Shows a cell's text in an editor whose text can be selected and copied but
// not changed.
class ReadOnlyCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *editor = new QLineEdit(parent);
        editor->setReadOnly(true);
        editor->installEventFilter(this->parent()); // the grid sees double clicks on it
        editor->setFrame(false);
        return editor;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        auto *line = static_cast<QLineEdit *>(editor);
        line->setText(index.data(Qt::EditRole).toString());
        line->selectAll();
    }
    void setModelData(QWidget *, QAbstractItemModel *, const QModelIndex &) const override {}
};

} // namespace

DBGrid::DBGrid(QWidget *parent) : QTableView(parent), model_(new RecordSetModel(this))
{
    setModel(model_);
    setItemDelegate(new ReadOnlyCellDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed
                    | QAbstractItemView::SelectedClicked);
    setTabKeyNavigation(true);
    setWordWrap(false);
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    // Titles start at the column's left edge like the cells below them: a
    // centred title of a wide column (姓名 is 50 characters) would sit
    // beyond the visible part of the grid and the column would look untitled.
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Fixed row heights keep a register of any size cheap to lay out.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    verticalHeader()->setFixedWidth(14);
    verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    verticalHeader()->setHighlightSections(false);
    horizontalHeader()->viewport()->installEventFilter(this);
    verticalHeader()->viewport()->installEventFilter(this);
    model_->onCurrentRowChanged = [this](int row) { followRecordSet(row); };
    model_->onColumnsChanged = [this] { sizeColumns(); };
}

DBGrid::~DBGrid() = default;

void DBGrid::bind(store::DataSource *source)
{
    guarded([&] { model_->setDataSource(source); });
}

store::RecordSet *DBGrid::recordSet() const
{
    return model_->recordSet();
}

void DBGrid::sizeColumns()
{
    const store::RecordSet *set = recordSet();
    if (!set || !set->isOpen())
        return;
    const QFontMetrics text(font());
    const QFontMetrics title(horizontalHeader()->font());
    for (int c = 0; c < set->fieldCount(); ++c) {
        const store::Field &field = set->field(c);
        // A declared size can be anything up to two thousand million characters.
        const qint64 wanted = qint64(field.displayWidth()) * text.averageCharWidth() + 4;
        const int width = int(std::min<qint64>(wanted, kMaxColumnWidth));
        setColumnWidth(c, std::max(width, title.horizontalAdvance(field.name()) + 8));
    }
}

void DBGrid::followRecordSet(int row)
{
    following_ = true;
    if (row >= 0 && row < model_->rowCount()) {
        const int column = std::max(0, currentIndex().column());
        const QModelIndex target = model_->index(row, std::min(column, model_->columnCount() - 1));
        if (target != currentIndex())
            selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
        scrollTo(target);
    } else {
        selectionModel()->clearCurrentIndex();
    }
    following_ = false;
}

bool DBGrid::moveRecordTo(int row)
{
    store::RecordSet *set = recordSet();
    if (!set || !set->isOpen() || row == set->currentRow())
        return true;
    return guarded([&] { set->moveTo(row); });
}

QModelIndex DBGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex target = QTableView::moveCursor(action, modifiers);
    store::RecordSet *set = recordSet();
    if (!target.isValid() || !set || !set->isOpen())
        return target;
    if (target.row() != set->currentRow() && !moveRecordTo(target.row()))
        return currentIndex();
    // The record set may have settled elsewhere (a new row was dropped).
    const int row = set->currentRow();
    return row >= 0 ? model_->index(row, target.column()) : QModelIndex();
}

void DBGrid::keyPressEvent(QKeyEvent *event)
{
    store::RecordSet *set = recordSet();
    switch (event->key()) {
    case Qt::Key_Escape:
        if (set && set->isOpen())
            guarded([&] { set->cancel(); });
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (currentIndex().isValid())
            edit(currentIndex());
        event->accept();
        return;
    case Qt::Key_Insert:
    case Qt::Key_Delete:
        event->accept(); // the grid neither inserts nor deletes
        return;
    default:
        break;
    }
    QTableView::keyPressEvent(event);
}

void DBGrid::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && !moveRecordTo(index.row())) {
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}

void DBGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        event->accept();
        doubleClicked();
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
}

bool DBGrid::eventFilter(QObject *watched, QEvent *event)
{
    // The title row and the indicator column take part in the double click;
    // a click on a title does not move the record.
    if (event->type() == QEvent::MouseButtonDblClick
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        doubleClicked();
        return true;
    }
    if (event->type() == QEvent::MouseButtonPress && watched == verticalHeader()->viewport()) {
        const int row = verticalHeader()->logicalIndexAt(static_cast<QMouseEvent *>(event)->position().toPoint());
        if (row >= 0)
            moveRecordTo(row);
        return true;
    }
    return QTableView::eventFilter(watched, event);
}

void DBGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    QTableView::closeEditor(editor, hint);
    // Esc in the cell editor also drops the record set's pending change.
    if (hint == QAbstractItemDelegate::RevertModelCache)
        if (store::RecordSet *set = recordSet(); set && set->isOpen())
            guarded([&] { set->cancel(); });
}

void DBGrid::doubleClicked()
{
    if (onDblClick)
        onDblClick();
}

void DBGrid::focusInEvent(QFocusEvent *event)
{
    ui::requestInputMethod(this);
    QTableView::focusInEvent(event);
}

void DBGrid::focusOutEvent(QFocusEvent *event)
{
    ui::releaseInputMethod(this);
    QTableView::focusOutEvent(event);
}
