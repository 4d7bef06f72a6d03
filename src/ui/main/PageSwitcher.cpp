#include "PageSwitcher.h"

#include "ErrorBox.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTabBar>
#include <QTabWidget>

PageSwitcher::PageSwitcher(QTabWidget *pages, QWidget *keepsTab, LeaveCheck leaveCheck, QObject *parent)
    : QObject(parent), pages_(pages), keepsTab_(keepsTab), leaveCheck_(std::move(leaveCheck))
{
    pages_->installEventFilter(this);
    pages_->tabBar()->installEventFilter(this);
}

bool PageSwitcher::showPage(int index)
{
    const int old = pages_->currentIndex();
    if (index == old || index < 0 || index >= pages_->count())
        return false;

    QWidget *oldPage = pages_->widget(old);
    QWidget *focused = pages_->window()->focusWidget();
    const bool focusOnOldPage = focused && oldPage && oldPage->isAncestorOf(focused);
    if (focusOnOldPage) {
        if (leaveCheck_ && !guarded([&] { leaveCheck_(focused); })) {
            // As when the focus cannot leave it: the text to correct is selected.
            if (auto *edit = qobject_cast<QLineEdit *>(focused))
                edit->selectAll();
            return false;
        }
        // Let go of the old page's control before it is hidden, so that the
        // stacked pages do not hand the focus to some remembered control.
        focused->clearFocus();
    }

    pages_->setCurrentIndex(index);

    if (focusOnOldPage) {
        QWidget *page = pages_->widget(index);
        if (QWidget *first = firstTabStop(page))
            first->setFocus(Qt::TabFocusReason);
        else
            page->setFocus(Qt::OtherFocusReason);
    }
    return true;
}

QWidget *PageSwitcher::firstTabStop(QWidget *page) const
{
    for (QWidget *w = page->nextInFocusChain(); w && w != page; w = w->nextInFocusChain()) {
        if (page->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && w->isVisibleTo(page)
            && w->isEnabled())
            return w;
    }
    return nullptr;
}

bool PageSwitcher::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == pages_->tabBar())
        return tabBarEvent(event);
    if (watched == pages_)
        return pageControlKey(event);
    return false;
}

// A click on another tab changes the page here, so that a refusal can keep
// the old one before the tab bar has moved.
bool PageSwitcher::tabBarEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        const int index = pages_->tabBar()->tabAt(mouse->position().toPoint());
        if (index < 0 || index == pages_->currentIndex())
            return false;
        showPage(index);
        return true;
    }
    case QEvent::Wheel:
        // The wheel does not turn pages: it would skip the leave check of a
        // control that keeps the focus meanwhile.
        return true;
    default:
        return false;
    }
}

// Ctrl+Tab and Ctrl+Shift+Tab reach the page control when the focused control
// did not take them.
bool PageSwitcher::pageControlKey(QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (!(key->modifiers() & Qt::ControlModifier) || (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab))
        return false;
    QWidget *focused = pages_->window()->focusWidget();
    if (keepsTab_ && focused && (focused == keepsTab_ || keepsTab_->isAncestorOf(focused)))
        return true;
    const int count = pages_->count();
    if (count > 1) {
        const bool back = key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
        showPage((pages_->currentIndex() + (back ? count - 1 : 1)) % count);
    }
    return true;
}
