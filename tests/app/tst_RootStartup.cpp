// Start-up as root, the way the README's run command starts the program on a
// fresh machine: the program itself switches the browser engine's sandbox off,
// without which Chromium refuses to run as root and takes the process down.
// CTest runs this test without QTWEBENGINE_DISABLE_SANDBOX in its environment.
#include "FakeDialogs.h"
#include "LoopbackHttp.h"
#include "ScratchFolder.h"
#include "app/BrowserSandbox.h"
#include "app/Startup.h"
#include "ui/main/Form1.h"

#include <QApplication>
#include <QTimer>
#include <QWebEngineView>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

class RootStartupTest : public QObject {
    Q_OBJECT

private slots:
    void helpPageShowsAsRoot();
};

void RootStartupTest::helpPageShowsAsRoot()
{
#ifdef Q_OS_UNIX
    if (geteuid() != 0)
        QSKIP("not running as root: the engine's sandbox stays on, as it should");
#else
    QSKIP("only Unix systems have a root user");
#endif
    QCOMPARE(qgetenv("QTWEBENGINE_DISABLE_SANDBOX"), QByteArray("1"));

    ScratchFolder folder;
    QVERIFY(folder.createRegister({QStringLiteral("张三")}));
    FakeDialogs dialogs;
    OfflineHelp offlineHelp;

    QString title;
    StartupHooks hooks;
    hooks.afterStep = [&](StartupStep step, const TopLevelObjects &objects) {
        if (step != StartupStep::MainWindowShown)
            return;
        auto *view = objects.mainWindow->findChild<QWebEngineView *>(QStringLiteral("WebBrowser1"));
        // The bundled help, shown in the renderer process, proves the engine runs.
        connect(view, &QWebEngineView::loadFinished, qApp, [view, &title](bool ok) {
            if (ok && view->url().scheme() == QStringLiteral("qrc")) {
                title = view->title();
                QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            }
        });
        QTimer::singleShot(60000, qApp, &QCoreApplication::quit);
    };
    QCOMPARE(runProgram(*qApp, hooks), 0);
    QCOMPARE(title, QStringLiteral("软件使用帮助 — 青苗会员积分登记管理软件"));
    QCOMPARE(dialogs.boxes.size(), 0);
}

// As the program's own main(): the sandbox is decided before the application object.
int main(int argc, char **argv)
{
    allowBrowserAsRoot();
    QApplication app(argc, argv);
    RootStartupTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_RootStartup.moc"
