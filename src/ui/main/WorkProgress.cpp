#include "WorkProgress.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QProgressDialog>

namespace {

std::chrono::milliseconds delay{500};

// The bar counts in thousandths: the amounts may pass what an int holds.
constexpr int kSteps = 1000;

// The work cannot be stopped half-way, so nothing closes the dialog but the
// work's end: no cancel button, no close box, Esc does nothing.
class BusyDialog final : public QProgressDialog {
public:
    BusyDialog(const QString &label, QWidget *window)
        : QProgressDialog(label, QString(), 0, kSteps, window,
                          Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    {
        setObjectName(QStringLiteral("WorkProgress"));
        setWindowTitle(QCoreApplication::applicationName());
        setWindowModality(Qt::ApplicationModal);
        setAutoReset(false);
        setAutoClose(false);
        setMinimumDuration(0);
    }

protected:
    void closeEvent(QCloseEvent *event) override { event->ignore(); }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() != Qt::Key_Escape)
            QProgressDialog::keyPressEvent(event);
    }
};

} // namespace

WorkProgress::WorkProgress(QWidget *window, QString label) : window_(window), label_(std::move(label))
{
    clock_.start();
}

WorkProgress::~WorkProgress() = default;

void WorkProgress::setShowAfter(std::chrono::milliseconds showAfter)
{
    delay = showAfter;
}

std::chrono::milliseconds WorkProgress::showAfter()
{
    return delay;
}

void WorkProgress::report(qint64 done, qint64 total)
{
    if (!dialog_) {
        if (clock_.elapsed() < delay.count())
            return;
        dialog_ = std::make_unique<BusyDialog>(label_, window_);
        dialog_->show();
    }
    if (total > 0) {
        dialog_->setMaximum(kSteps);
        dialog_->setValue(int(qBound<qint64>(0, done, total) * kSteps / total));
    } else {
        dialog_->setMaximum(0); // a busy bar while the amount is not known
    }
    // The dialog is modal: the user cannot start another command meanwhile,
    // but the windows repaint.
    QCoreApplication::processEvents();
}
