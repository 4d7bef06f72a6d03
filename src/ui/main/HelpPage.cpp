#include "HelpPage.h"

#include "Dialogs.h"
#include "ErrorBox.h"
#include "store/Errors.h"

#include <QEvent>
#include <QTimer>
#include <QWebEngineView>
#include <QWidget>
#include <QWindow>

// The bundled page lives in this static library; register it before the
// browser asks for it (at global scope, as Q_INIT_RESOURCE requires).
static void loadBundledHelp()
{
    static const bool loaded = [] {
        Q_INIT_RESOURCE(help);
        return true;
    }();
    (void)loaded;
}

namespace {

QUrl redirected;

// How long after showing the window the help page is asked for at the latest.
constexpr int kExposureWait = 1000;

} // namespace

QUrl HelpPage::address()
{
    return redirected.isEmpty() ? QUrl(QString::fromLatin1(kAddress)) : redirected;
}

void HelpPage::redirect(const QUrl &address)
{
    redirected = address;
}

HelpPage::HelpPage(QWidget &window, QWebEngineView &WebBrowser1)
    : QObject(&window), window_(window), WebBrowser1(WebBrowser1), address_(address())
{
    loadBundledHelp();
    window_.installEventFilter(this);
    connect(&WebBrowser1, &QWebEngineView::loadFinished, this, &HelpPage::onLoadFinished);
}

void HelpPage::FormShow()
{
    if (!address_.isValid())
        throw store::Error(QStringLiteral("Cannot open the help page %1: %2")
                               .arg(address_.toString(), address_.errorString()));
    awaitingOnlinePage_ = true;
    WebBrowser1.load(address_);
}

void HelpPage::BtnSendMailClick()
{
    Dialogs::current().openInBrowser(address_);
}

// The help page is asked for once per run, when the window has first become
// visible: shown, or restored after a minimised start. Starting the browser
// engine takes a noticeable moment, so the request waits until the window has
// been drawn once (its first exposure); the user sees the window at once.
bool HelpPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &window_ && event->type() == QEvent::Show && window_.windowHandle()) {
        window_.windowHandle()->installEventFilter(this);
        // Should the window system never report the exposure, ask all the same.
        QTimer::singleShot(kExposureWait, this, [this] { navigateOnce(false); });
    }
    if (event->type() == QEvent::Expose || event->type() == QEvent::WindowStateChange)
        QMetaObject::invokeMethod(this, [this] { navigateOnce(true); }, Qt::QueuedConnection);
    return QObject::eventFilter(watched, event);
}

void HelpPage::navigateOnce(bool onlyWhenExposed)
{
    const QWindow *handle = window_.windowHandle();
    const bool exposed = handle && handle->isExposed();
    if (navigated_ || !window_.isVisible() || window_.isMinimized() || (onlyWhenExposed && !exposed))
        return;
    navigated_ = true;
    window_.removeEventFilter(this);
    if (handle)
        window_.windowHandle()->removeEventFilter(this);
    guarded([this] { FormShow(); });
}

void HelpPage::onLoadFinished(bool ok)
{
    if (!awaitingOnlinePage_)
        return;
    awaitingOnlinePage_ = false;
    if (!ok)
        WebBrowser1.load(QUrl(QString::fromLatin1(kBundledAddress)));
}
