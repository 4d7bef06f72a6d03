#pragma once

#include <QLineEdit>
#include <memory>

namespace store {
class DataSource;
class Field;
class FieldDataLink;
} // namespace store

// A single-line edit bound to one field of the shared record set: it shows
// the current record's value, starts an edit when the user types, and writes
// its text back when it loses the focus or when the record set gathers text.
class DBEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit DBEdit(QWidget *parent = nullptr);
    ~DBEdit() override;

    // Binds the edit; the object name must be set already (it goes into errors).
    void bind(store::DataSource *source, const QString &fieldName);
    store::Field *field() const;

    // Writes changed text into the field now; throws store::Error when the
    // text is not a valid value for the field. Used before the focus leaves.
    void commitText();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void loadText();
    void updateAppearance();
    bool startEdit(); // auto-edit; false when the record set refused
    void reportWriteFailure(const std::exception &error);

    std::unique_ptr<store::FieldDataLink> link_;
    bool loading_ = false;
};
