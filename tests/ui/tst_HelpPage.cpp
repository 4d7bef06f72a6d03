// The help page: the browser on the third page asks for the help address once,
// when the main window first becomes visible; the bundled help stands in when
// the site cannot be reached; the link button hands the same address to the
// user's browser whatever the record set is doing. Runs a real browser engine.
#include "LoopbackHttp.h"
#include "ProgramUnderTest.h"
#include "ui/main/HelpPage.h"

#include <QPushButton>
#include <QTabWidget>
#include <QWebEngineView>
#include <QtTest>

namespace {

// Title the bundled help page carries; the tests know the fallback is showing when the browser's
// title equals it.
const QString kBundledTitle = QStringLiteral("软件使用帮助 — 青苗会员积分登记管理软件");
// Path of the help address, used both to check HelpPage::address and to build the loopback URL, so
// requests to the redirected site are counted under the same path.
const QString kHelpPath = QStringLiteral("/1x/vorizuv.html");
// Thirty seconds in milliseconds, used for page loads and for script answers, since a real browser
// engine has to start and load before anything can be read.
constexpr int kLoadTimeout = 30000;

// The result of `script` in the page the browser shows.
QVariant evaluate(QWebEngineView &view, const QString &script)
{
    // runJavaScript answers later through the callback, so the result and a done flag are captured
    // by reference and the event loop is spun until the callback has run.
    QVariant result;
    bool done = false;
    view.page()->runJavaScript(script, [&](const QVariant &value) {
        result = value;
        done = true;
    });
    // qWaitFor keeps processing events until `done` is set or the timeout passes; on timeout the
    // marker string is returned, so the caller's comparison fails with a readable value instead of
    // an empty QVariant.
    if (!QTest::qWaitFor([&] { return done; }, kLoadTimeout))
        return QStringLiteral("(no answer)");
    return result;
}

} // namespace

class HelpPageTest : public QObject {
    Q_OBJECT

private slots:
    void onlineAddress();
    void asksForTheHelpPageOnceAtFirstShow();
    void showsTheBundledHelpWhenTheSiteFails_data();
    void showsTheBundledHelpWhenTheSiteFails();
    void minimisedStartAsksAtFirstRestore();
    void requestThatCannotStartIsReportedAndTheWindowShown();
    void linkButtonOpensTheAddressInEveryState_data();
    void linkButtonOpensTheAddressInEveryState();
    void browserFillsItsPageAndFollowsResizes();
};

void HelpPageTest::onlineAddress()
{
    const QUrl address = HelpPage::address();
    // The address must be exactly the constant read as Latin-1, so tests that compare with
    // address() also pin that constant.
    QCOMPARE(address, QUrl(QString::fromLatin1(HelpPage::kAddress)));
    QCOMPARE(address.scheme(), QStringLiteral("http"));
    QVERIFY(!address.host().isEmpty());
    QCOMPARE(address.path(), kHelpPath);
}

void HelpPageTest::asksForTheHelpPageOnceAtFirstShow()
{
    // The loopback site serves this page for the help path; its title is what the test waits for
    // to know the online page, not the bundled one, loaded.
    LoopbackHttpServer site(LoopbackHttpServer::Reply::Page,
                            QStringLiteral("<html><head><title>在线帮助</title></head><body>在线</body></html>").toUtf8());
    ProgramUnderTest program;
    QVERIFY(program.folder.createRegister({QStringLiteral("张三")}));
    // The redirect is set before start and before the window is shown, because the request is made
    // at first show.
    HelpPage::redirect(site.url(kHelpPath));
    program.start();
    auto *view = program.find<QWebEngineView>("WebBrowser1");
    QVERIFY(view);
    // Started but not yet shown: no request yet, which shows the request is tied to showing and
    // not to building the window.
    QCOMPARE(site.requests(kHelpPath), 0);

    program.window->show();
    // The title changes only once the page has loaded, so waiting on it also waits for the request
    // to finish.
    QTRY_COMPARE_WITH_TIMEOUT(view->title(), QStringLiteral("在线帮助"), kLoadTimeout);
    QCOMPARE(view->url(), site.url(kHelpPath));

    // Showing it again, minimising and restoring, and looking at the page ask for nothing.
    program.window->hide();
    program.window->show();
    program.window->showMinimized();
    program.window->showNormal();
    program.window->showPage(2);
    // Gives any second request time to reach the site; a count of one afterwards shows that none
    // of the later shows, the minimise and restore, or switching to the help page asked again.
    QTest::qWait(1500);
    QCOMPARE(site.requests(kHelpPath), 1);
    QCOMPARE(view->url(), site.url(kHelpPath));
    QCOMPARE(program.dialogs.boxes.size(), 0);
}

void HelpPageTest::showsTheBundledHelpWhenTheSiteFails_data()
{
    QTest::addColumn<int>("reply");
    // -1 is not a Reply value: it means no loopback server is made and no redirect is set.
    QTest::newRow("nothing listens") << -1;
    QTest::newRow("page not found") << int(LoopbackHttpServer::Reply::NotFound);
    QTest::newRow("connection dropped") << int(LoopbackHttpServer::Reply::HangUp);
}

void HelpPageTest::showsTheBundledHelpWhenTheSiteFails()
{
    QFETCH(int, reply);
    std::unique_ptr<LoopbackHttpServer> site;
    // Only non-negative values are cast back to Reply, so the -1 row never builds a server.
    if (reply >= 0)
        site = std::make_unique<LoopbackHttpServer>(LoopbackHttpServer::Reply(reply), "<html><body>404</body></html>");
    ProgramUnderTest program;
    QVERIFY(program.folder.createRegister());
    if (site)
        HelpPage::redirect(site->url(kHelpPath));
    program.start();
    auto *view = program.find<QWebEngineView>("WebBrowser1");
    program.window->show();

    QTRY_COMPARE_WITH_TIMEOUT(view->title(), kBundledTitle, kLoadTimeout);
    // The title can appear before the page's other resources have arrived; waiting until loading
    // stops makes the computed-style check below see the applied style sheet.
    QTRY_VERIFY_WITH_TIMEOUT(!view->page()->isLoading(), kLoadTimeout);
    QCOMPARE(evaluate(*view, QStringLiteral("document.querySelector('h1').textContent")).toString(),
             QStringLiteral("软件使用帮助"));
    // The style sheet came along with the page.
    QCOMPARE(evaluate(*view, QStringLiteral("getComputedStyle(document.querySelector('h1')).color")).toString(),
             QStringLiteral("rgb(74, 42, 106)"));
    QCOMPARE(program.dialogs.boxes.size(), 0);
    // Even when the site fails, it was asked exactly once: the fallback does not retry.
    if (site)
        QCOMPARE(site->requests(kHelpPath), 1);
}

void HelpPageTest::minimisedStartAsksAtFirstRestore()
{
    LoopbackHttpServer site(LoopbackHttpServer::Reply::Page, "<html><head><title>online</title></head></html>");
    ProgramUnderTest program;
    QVERIFY(program.folder.createRegister());
    HelpPage::redirect(site.url(kHelpPath));
    program.start();
    auto *view = program.find<QWebEngineView>("WebBrowser1");

    program.window->showMinimized();
    // The window has been minimised for a while with no request, so a minimised start does not
    // count as the first show.
    QTest::qWait(1500);
    QCOMPARE(site.requests(kHelpPath), 0);

    program.window->showNormal();
    QTRY_COMPARE_WITH_TIMEOUT(view->title(), QStringLiteral("online"), kLoadTimeout);
    QCOMPARE(site.requests(kHelpPath), 1);
}

void HelpPageTest::requestThatCannotStartIsReportedAndTheWindowShown()
{
    ProgramUnderTest program;
    QVERIFY(program.folder.createRegister());
    // The IPv6 bracket is never closed, so the address is malformed and the request cannot start
    // at all, unlike a site that answers badly.
    HelpPage::redirect(QUrl(QStringLiteral("http://[::1/1x/vorizuv.html")));
    program.start();
    program.window->show();

    // Exactly one error box must appear within five seconds.
    QTRY_COMPARE_WITH_TIMEOUT(program.dialogs.count(FakeDialogs::Kind::Error), 1, 5000);
    QVERIFY(program.dialogs.boxes.first().text.startsWith(QStringLiteral("Cannot open the help page")));
    // The error does not stop the window from showing; waiting and counting the boxes again shows
    // the error is reported only once.
    QVERIFY(program.window->isVisible());
    QTest::qWait(1500);
    QCOMPARE(program.dialogs.boxes.size(), 1);
}

void HelpPageTest::linkButtonOpensTheAddressInEveryState_data()
{
    QTest::addColumn<int>("members");
    QTest::addColumn<int>("state");
    using S = store::DataSetState;
    // Each row has two members except the last, which browses an empty register.
    QTest::newRow("closed") << 2 << int(S::Closed);
    QTest::newRow("browsing") << 2 << int(S::Browse);
    QTest::newRow("editing") << 2 << int(S::Edit);
    QTest::newRow("inserting") << 2 << int(S::Insert);
    QTest::newRow("no members") << 0 << int(S::Browse);
}

void HelpPageTest::linkButtonOpensTheAddressInEveryState()
{
    QFETCH(int, members);
    QFETCH(int, state);
    ProgramUnderTest program;
    QStringList names;
    for (int i = 0; i < members; ++i)
        names << QStringLiteral("会员%1").arg(i);
    QVERIFY(program.folder.createRegister(names));
    program.start();
    store::RecordSet &set = program.dataModule->ADOQuery1;
    // Puts the record set into the row's state; Browse needs no call because that is the state
    // after start, which the comparison after the switch confirms.
    switch (store::DataSetState(state)) {
    case store::DataSetState::Closed:
        set.close();
        break;
    case store::DataSetState::Edit:
        set.edit();
        break;
    case store::DataSetState::Insert:
        set.append();
        break;
    case store::DataSetState::Browse:
        break;
    }
    // Guards the setup: if the record set did not reach the state, the rest of the row would test
    // the wrong case.
    QCOMPARE(int(set.state()), state);
    // Remembered so the click can be shown not to move the current record.
    const int row = set.currentRow();

    QTest::mouseClick(program.find<QPushButton>("BtnSendMail"), Qt::LeftButton);

    // Exactly one URL was handed to the user's browser, and it is the unredirected help address.
    QCOMPARE(program.dialogs.openedInBrowser, QList<QUrl>{HelpPage::address()});
    QCOMPARE(int(set.state()), state);
    QCOMPARE(set.currentRow(), row);
    QCOMPARE(program.dialogs.boxes.size(), 0);
    // The stored count is unchanged, so the click posted nothing, not even the appended record in
    // the inserting row.
    QCOMPARE(program.folder.storedMemberCount(), members);
}

void HelpPageTest::browserFillsItsPageAndFollowsResizes()
{
    ProgramUnderTest program;
    QVERIFY(program.folder.createRegister());
    program.start();
    auto *view = program.find<QWebEngineView>("WebBrowser1");
    auto *page = program.find<QWidget>("TabSheet3");
    // The browser sits directly on the third page, which the main window test names TabSheet3.
    QCOMPARE(view->parentWidget(), page);
    program.window->show();
    program.window->showPage(2);

    // QTRY because layout is applied after showing; the browser's geometry matches the page's
    // whole rectangle.
    QTRY_COMPARE(view->geometry(), page->rect());
    const QSize before = page->size();
    // Growing the window by 200 x 120 must grow the page by the same amount, since the page
    // control fills the client area, and the browser must follow.
    program.window->resize(program.window->size() + QSize(200, 120));
    QTRY_COMPARE(page->size(), before + QSize(200, 120));
    QTRY_COMPARE(view->geometry(), page->rect());
}

QTEST_MAIN(HelpPageTest)
#include "tst_HelpPage.moc"
