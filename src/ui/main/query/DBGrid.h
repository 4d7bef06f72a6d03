#pragma once

#include <QTableView>
#include <functional>

namespace store {
class DataSource;
class RecordSet;
} // namespace store

class RecordSetModel;

// The read-only grid over the shared record set. Its current row is always
// the record set's current record: keys and clicks move the record set, and
// the record set's moves move the grid.
class DBGrid : public QTableView {
    Q_OBJECT
public:
    explicit DBGrid(QWidget *parent = nullptr);
    ~DBGrid() override;

    void bind(store::DataSource *source);
    RecordSetModel *recordSetModel() const { return model_; }

    // Runs on a double click anywhere in the grid.
    std::function<void()> onDblClick;

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    store::RecordSet *recordSet() const;
    bool moveRecordTo(int row); // false when leaving the current record failed
    void followRecordSet(int row);
    void sizeColumns();
    void doubleClicked();

    RecordSetModel *model_;
    bool following_ = false;
};
