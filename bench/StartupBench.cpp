// Figures of the program's start: from starting a process to the main window
// shown and painted, with the peak memory of the process at that moment.
//
// Each sample starts this program again as a child process, which runs the
// program's own start-up (runProgram, the same code as member-register) in a
// register folder from the bench cache and reports when the main window was
// first exposed, then quits. The time counts everything a user waits for:
// process start, loading the libraries, opening the register, building and
// painting the window. Memory is the child's VmHWM when the window is shown.
//
//   startup-bench [-n MEMBERS]... [--photo BYTES]... [--samples S]
//
// Run it under a display (for instance `xvfb-run -a build/bench/startup-bench`);
// without one the child uses Qt's offscreen platform.

#include "BenchSupport.h"

#include "app/BrowserSandbox.h"
#include "app/Startup.h"
#include "ui/main/Form1.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

const char *const kStepNames[] = {"data module created", "main window created", "about box created",
                                  "show() returned"};

// In the child: reports each start-up step and the first exposure, then quits.
class ExposeWatch : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *window = qobject_cast<QWindow *>(watched);
        if (event->type() == QEvent::Expose && window && window->isExposed())
            exposed();
        return false;
    }

    void exposed()
    {
        if (done_)
            return;
        done_ = true;
        // Queued, so that the exposure's painting and flushing come first.
        QTimer::singleShot(0, [] {
            std::printf("exposed %lld %ld %ld %ld %s\n", bench::nowNs(), bench::statusKb("VmHWM"),
                        bench::statusKb("RssAnon"), bench::statusKb("RssFile"),
                        qPrintable(QGuiApplication::platformName()));
            std::fflush(stdout);
            QCoreApplication::quit();
        });
    }

private:
    bool done_ = false;
};

int runChild(int argc, char **argv, const QString &folder)
{
    if (!QDir::setCurrent(folder)) {
        std::fprintf(stderr, "cannot enter %s\n", qPrintable(folder));
        return 2;
    }
    allowBrowserAsRoot(); // as the program's main() does
    QApplication app(argc, argv);
    ExposeWatch watch;
    StartupHooks hooks;
    hooks.afterStep = [&watch](StartupStep step, const TopLevelObjects &objects) {
        std::printf("step %d %lld\n", int(step), bench::nowNs());
        if (step == StartupStep::MainWindowShown && objects.mainWindow) {
            QWindow *window = objects.mainWindow->windowHandle();
            if (window->isExposed()) // exposed during show() already
                watch.exposed();
            window->installEventFilter(&watch);
        }
    };
    return runProgram(app, hooks);
}

struct Sample {
    bool ok = false;
    std::string error, platform;
    double exposedMs = 0;
    double stepMs[4] = {};
    long peakKb = -1;
    long anonKb = -1, fileKb = -1; // resident at that moment: private memory, and pages of files (libraries, fonts)
};

Sample startOnce(const QString &self, const QString &folder)
{
    Sample s;
    QProcess child;
    child.setProgram(self);
    child.setArguments({QStringLiteral("--child"), folder});
    child.setProcessChannelMode(QProcess::SeparateChannels);
    const long long start = bench::nowNs();
    child.start();
    if (!child.waitForFinished(120000)) {
        child.kill();
        child.waitForFinished();
        s.error = "the program did not show its window within two minutes";
        return s;
    }
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() == 3 && parts[0] == "step") {
            const int step = parts[1].toInt();
            if (step >= 0 && step < 4)
                s.stepMs[step] = double(parts[2].toLongLong() - start) / 1e6;
        } else if (parts.size() == 6 && parts[0] == "exposed") {
            s.exposedMs = double(parts[1].toLongLong() - start) / 1e6;
            s.peakKb = parts[2].toLong();
            s.anonKb = parts[3].toLong();
            s.fileKb = parts[4].toLong();
            s.platform = parts[5].toStdString();
            s.ok = true;
        }
    }
    if (!s.ok)
        s.error = "no window was shown: " + child.readAllStandardError().left(300).toStdString();
    return s;
}

void usage()
{
    std::fprintf(stderr,
                 "usage: startup-bench [-n MEMBERS]... [--photo BYTES]... [--samples S]\n"
                 "  -n, --members  register size, may be repeated (default 10k, 100k and 1m)\n"
                 "  --photo        photo size in bytes, 0 for none (default 0; 20k is added at 100k\n"
                 "                 when no -n is given)\n"
                 "  --samples      samples of each figure (default 5), after one discarded warm-up start\n");
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::string(argv[1]) == "--child")
        return runChild(argc, argv, QString::fromLocal8Bit(argv[2]));

    bench::Options options = bench::parseOptions(argc, argv);
    if (!options.valid || !options.pragmas.empty()) {
        usage();
        return options.help ? 0 : 2;
    }
    const std::vector<long long> &sizes = options.sizes;
    std::vector<int> &photos = options.photos;
    const int samples = options.samples;
    std::vector<std::pair<long long, int>> cases;
    if (sizes.empty()) {
        cases = {{10000, 0}, {100000, 0}, {100000, 20 * 1024}, {1000000, 0}};
        if (!photos.empty()) {
            cases.clear();
            for (long long n : {10000LL, 100000LL, 1000000LL})
                for (int p : photos)
                    cases.push_back({n, p});
        }
    } else {
        if (photos.empty())
            photos = {0};
        for (long long n : sizes)
            for (int p : photos)
                cases.push_back({n, p});
    }
#ifdef Q_OS_UNIX
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    QCoreApplication app(argc, argv); // for the process class and the cache folder
    const QString self = QCoreApplication::applicationFilePath();

    std::printf("startup-bench: time from starting the process to the main window shown and painted;\n"
                "peak = VmHWM of the program's process at that moment, of which resident then: anon = private\n"
                "memory (the rows among it), file = pages of libraries and fonts, shared with other processes\n"
                "(with no GPU, the software OpenGL driver loaded at start is among them);\n"
                "median [min-max] of %d samples after one discarded warm-up start (warm file cache).\n\n",
                samples);
    std::printf("%-9s %-7s %24s %24s %24s %22s %22s %22s  %s\n", "members", "photo", "shown ms", "data module ms",
                "window created ms", "peak MiB", "anon MiB", "file MiB", "platform");
    for (const auto &[members, photo] : cases) {
        const QString folder = bench::registerFolder(members, photo);
        startOnce(self, folder);
        std::vector<double> shown, dataModule, window, peak, anon, file;
        Sample last;
        for (int i = 0; i < samples; ++i) {
            last = startOnce(self, folder);
            if (!last.ok)
                break;
            shown.push_back(last.exposedMs);
            dataModule.push_back(last.stepMs[int(StartupStep::DataModuleCreated)]);
            window.push_back(last.stepMs[int(StartupStep::MainWindowCreated)]);
            peak.push_back(last.peakKb / 1024.0);
            anon.push_back(last.anonKb / 1024.0);
            file.push_back(last.fileKb / 1024.0);
        }
        if (!last.ok) {
            std::printf("%-9lld %-7d failed: %s\n", members, photo, last.error.c_str());
            continue;
        }
        std::printf("%-9lld %-7d %24s %24s %24s %22s %22s %22s  %s\n", members, photo,
                    bench::format(bench::summarise(shown)).c_str(), bench::format(bench::summarise(dataModule)).c_str(),
                    bench::format(bench::summarise(window)).c_str(), bench::format(bench::summarise(peak)).c_str(),
                    bench::format(bench::summarise(anon)).c_str(), bench::format(bench::summarise(file)).c_str(),
                    last.platform.c_str());
        std::fflush(stdout);
    }
    return 0;
}
