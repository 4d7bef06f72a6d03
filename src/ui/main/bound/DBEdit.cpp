#include "DBEdit.h"

#include "ui/main/ErrorBox.h"
#include "ui/main/bound/InputMethod.h"

#include "store/DataLink.h"
#include "store/Errors.h"
#include "store/Field.h"
#include "store/RecordSet.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <algorithm>

namespace {

// Keys that change the text and so first put the record set into edit state.
bool changesText(const QKeyEvent *event)
{
    // Qt's own editing shortcuts (undo, redo, deleting words and lines) too.
    for (const auto key : {QKeySequence::Undo, QKeySequence::Redo, QKeySequence::Cut, QKeySequence::Paste,
                           QKeySequence::DeleteStartOfWord, QKeySequence::DeleteEndOfWord,
                           QKeySequence::DeleteEndOfLine, QKeySequence::DeleteCompleteLine})
        if (event->matches(key))
            return true;
    const auto mods = event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    switch (event->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        return true;
    case Qt::Key_V:
    case Qt::Key_X:
        if (mods == Qt::ControlModifier)
            return true;
        break;
    case Qt::Key_Insert:
        return mods == Qt::ShiftModifier;
    default:
        break;
    }
    const QString text = event->text();
    return !text.isEmpty() && text.at(0).isPrint() && !(mods & (Qt::ControlModifier | Qt::AltModifier));
}

// Swallows mouse and key input until the error of a failed write-back has
// been shown, so that the click that took the focus away does not go on to
// run its command on the unwritten record.
class InputBlocker : public QObject {
public:
    explicit InputBlocker(QObject *parent) : QObject(parent) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            return true;
        default:
            return false;
        }
    }
};

} // namespace

DBEdit::DBEdit(QWidget *parent) : QLineEdit(parent)
{
    setReadOnly(true);
    connect(this, &QLineEdit::textEdited, this, [this] {
        if (link_ && !loading_)
            link_->setModified();
    });
}

DBEdit::~DBEdit() = default;

store::Field *DBEdit::field() const
{
    return link_ ? link_->field() : nullptr;
}

void DBEdit::bind(store::DataSource *source, const QString &fieldName)
{
    link_ = std::make_unique<store::FieldDataLink>(objectName(), fieldName);
    link_->onDataChange = [this] { loadText(); };
    link_->onEditingChange = [this] { updateAppearance(); };
    link_->onActiveChange = [this] { updateAppearance(); };
    link_->onUpdateData = [this] {
        if (store::Field *f = link_->field())
            f->setAsString(text());
    };
    guarded([&] { link_->setDataSource(source); });
    loadText();
}

void DBEdit::loadText()
{
    const store::Field *f = field();
    const bool active = link_ && link_->active() && f;
    QString value;
    if (active)
        value = hasFocus() && f->canModify() ? f->editText() : f->displayText();
    // The limit follows the column as the record set is now open. It limits
    // typing only: a longer stored text (SQLite does not enforce declared
    // sizes) is shown whole, so that nothing is cut that the user did not edit.
    const int declared = active && f->kind() == store::FieldKind::WideString && f->size() > 0 ? f->size() : 32767;
    const int limit = std::max(declared, int(value.size()));
    if (limit != maxLength()) // setting it resets the selection
        setMaxLength(limit);
    // Setting the same text again would lose the selection and the cursor.
    if (value != text()) {
        loading_ = true;
        setText(value);
        loading_ = false;
        if (!hasFocus())
            setCursorPosition(0); // show the start of a long text, not its end
    }
    updateAppearance();
}

void DBEdit::updateAppearance()
{
    const store::Field *f = field();
    const bool canModify = link_ && link_->canModify();
    // Writable while editing, and while focused so that an input method can
    // compose text in it; the first change then starts the edit.
    setReadOnly(!(link_ && (link_->editing() || (hasFocus() && canModify))));
    const bool right = f && f->isNumeric() && !hasFocus();
    setAlignment((right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
}

bool DBEdit::startEdit()
{
    if (!link_)
        return false;
    bool editing = false;
    guarded([&] { editing = link_->edit(); });
    updateAppearance();
    return editing;
}

void DBEdit::commitText()
{
    if (link_ && link_->isModified() && link_->active())
        link_->updateRecord();
}

void DBEdit::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // Drop the unwritten text; the record set keeps its state.
        if (link_)
            link_->reset();
        selectAll();
        event->accept();
        return;
    }
    if (changesText(event)) {
        const QString text = event->text();
        const store::Field *f = field();
        if (f && !text.isEmpty() && text.at(0).isPrint() && !f->acceptsCharacter(text.at(0))) {
            QApplication::beep();
            event->accept();
            return;
        }
        if (!startEdit()) {
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void DBEdit::inputMethodEvent(QInputMethodEvent *event)
{
    if ((!event->commitString().isEmpty() || !event->preeditString().isEmpty()) && !startEdit()) {
        event->accept();
        return;
    }
    QLineEdit::inputMethodEvent(event);
}

void DBEdit::focusInEvent(QFocusEvent *event)
{
    ui::requestInputMethod(this);
    QLineEdit::focusInEvent(event);
    if (link_ && !link_->isModified())
        loadText();
    else
        updateAppearance();
    const auto reason = event->reason();
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason)
        selectAll();
}

void DBEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    ui::releaseInputMethod(this);
    try {
        commitText();
    } catch (const std::exception &error) {
        reportWriteFailure(error);
        return;
    }
    if (link_ && !link_->isModified())
        loadText();
    else
        updateAppearance();
}

void DBEdit::reportWriteFailure(const std::exception &error)
{
    // The message is shown once the focus change has finished; until then
    // nothing else may act on the record.
    auto *blocker = new InputBlocker(this);
    const QString message = QString::fromUtf8(error.what());
    const bool silent = dynamic_cast<const store::Abort *>(&error) != nullptr;
    QPointer<DBEdit> self(this);
    QTimer::singleShot(0, this, [self, blocker, message, silent] {
        delete blocker;
        if (!silent)
            showError(store::Error(message));
        if (self) {
            self->setFocus(Qt::OtherFocusReason);
            self->selectAll();
        }
    });
}

// Text dropped or pasted with the middle button changes the text as typing does.
void DBEdit::dropEvent(QDropEvent *event)
{
    if (!startEdit()) {
        event->ignore();
        return;
    }
    QLineEdit::dropEvent(event);
}

void DBEdit::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection() && !startEdit()) {
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void DBEdit::contextMenuEvent(QContextMenuEvent *event)
{
    if (link_ && link_->canModify())
        setReadOnly(false);
    std::unique_ptr<QMenu> menu(createStandardContextMenu());
    // Every command that changes the text starts the edit first. Newer Qt
    // names the standard actions; Qt 6.4 tells them only by their text.
    const struct {
        const char *name;
        const char *text;
        void (QLineEdit::*run)();
    } changing[] = {
        {"edit-undo", QT_TRANSLATE_NOOP("QLineEdit", "&Undo"), &QLineEdit::undo},
        {"edit-redo", QT_TRANSLATE_NOOP("QLineEdit", "&Redo"), &QLineEdit::redo},
        {"edit-cut", QT_TRANSLATE_NOOP("QLineEdit", "Cu&t"), &QLineEdit::cut},
        {"edit-paste", QT_TRANSLATE_NOOP("QLineEdit", "&Paste"), &QLineEdit::paste},
        {"edit-delete", QT_TRANSLATE_NOOP("QLineEdit", "Delete"), &QLineEdit::del},
    };
    for (QAction *action : menu->actions()) {
        const QString name = action->objectName();
        const QString text = action->text().section(QLatin1Char('\t'), 0, 0);
        for (const auto &command : changing) {
            if (name.isEmpty() ? text != QLineEdit::tr(command.text) : name != QLatin1String(command.name))
                continue;
            disconnect(action, &QAction::triggered, nullptr, nullptr);
            connect(action, &QAction::triggered, this, [this, run = command.run] {
                if (startEdit())
                    (this->*run)();
            });
        }
    }
    menu->exec(event->globalPos());
    updateAppearance();
}
