#pragma once

#include <QObject>
#include <QUrl>

class QWebEngineView;
class QWidget;

// The help page: the browser WebBrowser1 on the third page, asked once for the
// online help when the main window first becomes visible, and the link button
// that opens the same address in the user's own browser. When the online page
// cannot be loaded (no network, the site gone) the help that ships with the
// program is shown in its place, without a message.
class HelpPage : public QObject {
    Q_OBJECT
public:
    // The online help, handed both to the browser and to the desktop.
    static constexpr const char *kAddress = "http://www.qingmiao.example/1x/vorizuv.html";
    // The help page bundled with the program.
    static constexpr const char *kBundledAddress = "qrc:/help/help.html";

    // The address the help pages made from now on ask for: kAddress, unless
    // tests pointed them elsewhere to stay off the network.
    static QUrl address();
    // For tests: every help page made from now on asks `address` instead;
    // an empty address brings back kAddress.
    static void redirect(const QUrl &address);

    // Watches `window` for its first showing; the browser is `WebBrowser1`.
    HelpPage(QWidget &window, QWebEngineView &WebBrowser1);

    // Asks the browser for the help page; fails when the request cannot start.
    void FormShow();
    // Opens the help page in the user's browser; the outcome is not looked at.
    void BtnSendMailClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Asks for the help page unless done already or the window is not up.
    void navigateOnce(bool onlyWhenExposed);
    void onLoadFinished(bool ok);

    QWidget &window_;
    QWebEngineView &WebBrowser1;
    const QUrl address_;
    bool navigated_ = false;
    bool awaitingOnlinePage_ = false;
};
