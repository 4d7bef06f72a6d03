#pragma once

#include <QObject>
#include <functional>

class QTabWidget;
class QWidget;

// Every change of the shown page of the main window's page control goes
// through here: tab clicks, Ctrl+Tab / Ctrl+Shift+Tab (wrapping) and commands.
//
// When the focus is on a control of the page being left, that control is
// asked first whether it can let the focus go (a bound edit writes its text
// back); if it cannot, the error is shown and the old page stays. After the
// change such a focus goes to the new page's first tab stop; a focus on the
// tab strip stays where it is.
class PageSwitcher : public QObject {
    Q_OBJECT
public:
    // Called with the focused control of the page being left; throws to keep the page.
    using LeaveCheck = std::function<void(QWidget *focused)>;

    // `keepsTab` is a control that takes Ctrl+Tab for itself (the result grid).
    PageSwitcher(QTabWidget *pages, QWidget *keepsTab, LeaveCheck leaveCheck, QObject *parent = nullptr);

    void setLeaveCheck(LeaveCheck leaveCheck) { leaveCheck_ = std::move(leaveCheck); }

    // Shows page `index`. Returns false when the page did not change (already
    // shown, no such page, or the focused control refused to be left).
    bool showPage(int index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool tabBarEvent(QEvent *event);
    bool pageControlKey(QEvent *event);
    QWidget *firstTabStop(QWidget *page) const;

    QTabWidget *pages_;
    QWidget *keepsTab_;
    LeaveCheck leaveCheck_;
};
