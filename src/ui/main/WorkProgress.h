#pragma once

#include <QElapsedTimer>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>

class QProgressDialog;
class QWidget;

// Feedback for work that runs on the GUI thread and may take a while (writing
// or reading a whole backup). Work that ends within about half a second shows
// nothing; longer work shows a modal progress dialog without a cancel button,
// and the windows are repainted while it shows instead of freezing. The
// dialog goes when the object does.
class WorkProgress {
public:
    WorkProgress(QWidget *window, QString label);
    ~WorkProgress();
    WorkProgress(const WorkProgress &) = delete;
    WorkProgress &operator=(const WorkProgress &) = delete;

    // What the work calls now and then: the amount done and the amount in all
    // (0 while that is not known).
    void report(qint64 done, qint64 total);
    std::function<void(qint64, qint64)> callback()
    {
        return [this](qint64 done, qint64 total) { report(done, total); };
    }

    // How long work runs before the dialog shows; tests make it 0 so that the
    // dialog shows at the first report whatever the machine's speed.
    static void setShowAfter(std::chrono::milliseconds delay);
    static std::chrono::milliseconds showAfter();

private:
    QWidget *window_;
    QString label_;
    QElapsedTimer clock_;
    std::unique_ptr<QProgressDialog> dialog_;
};
