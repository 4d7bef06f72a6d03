// Figures of the photo: our JPEG compression and decoding beside
// libjpeg-turbo's own cjpeg and djpeg on the same 1600 x 1200 picture, and a
// walk through members with 20 KB photos in the main window, hidden (each
// move reads the photo's header only) and shown (each photo is also decoded
// and drawn).
//
//   photo-bench [--samples S] [--members N]
//
// cjpeg and djpeg (package libjpeg-turbo-progs) run as processes, so their
// figures include starting the process and reading or writing the PPM file;
// a run of each on a 1 x 1 picture is printed as that overhead.

#include "BenchSupport.h"

#include "imaging/JpegCodec.h"
#include "store/MyDataModule.h"
#include "store/RecordSet.h"
#include "store/RegisterFile.h"
#include "ui/main/Dialogs.h"
#include "ui/main/Form1.h"
#include "ui/main/ImageBox.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <utility>
#include <sqlite3.h>

namespace {

// Something like a photo: soft gradients, a few shapes, fine noise; `seed`
// varies it.
QImage photoLike(int width, int height, quint32 seed)
{
    // The same seed gives the same picture, because the generator is seeded with it. The seed also
    // shifts the phase of the red sine, so members' photos differ.
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const double u = double(x) / width, v = double(y) / height;
            // bounded(17) gives 0 to 16, so the noise is -8 to +8 on each channel, kept within 0
            // to 255 by qBound.
            const int noise = int(random.bounded(17)) - 8;
            line[x] = qRgb(qBound(0, int(120 + 100 * std::sin(6 * u + seed)) + noise, 255),
                           qBound(0, int(90 + 80 * v + 40 * std::cos(9 * u * v)) + noise, 255),
                           qBound(0, int(160 - 90 * u * v) + noise, 255));
        }
    }
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Twelve antialiased ellipses at random places and hues, with radii of a twelfth of the width
    // and a tenth of the height.
    for (int i = 0; i < 12; ++i) {
        p.setBrush(QColor::fromHsv(int(random.bounded(360)), 160, 200));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(random.bounded(width), random.bounded(height)), width / 12.0, height / 10.0);
    }
    return image;
}

double timeOf(const std::function<void()> &work)
{
    const long long start = bench::nowNs();
    work();
    return bench::millisecondsSince(start);
}

// Runs work the given number of times, back to back in this process, and summarises the wall
// times.
bench::Stats timed(int samples, const std::function<void()> &work)
{
    std::vector<double> ms;
    for (int i = 0; i < samples; ++i)
        ms.push_back(timeOf(work));
    return bench::summarise(ms);
}

// Wall time of a tool run to its end; exits when it cannot run.
std::function<void()> tool(const QString &program, const QStringList &arguments)
{
    // Captures program and arguments by value, so the returned function outlives the caller's
    // lists. A failure to start, a crash, a non-zero exit or more than 60 s all end the bench with
    // status 2.
    return [program, arguments] {
        QProcess process;
        process.start(program, arguments);
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
            std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), process.readAllStandardError().constData());
            std::exit(2);
        }
    };
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // Gives an empty array when the file cannot be opened.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void printRow(const char *what, const bench::Stats &ours, const bench::Stats &theirs)
{
    // ratio is ours over theirs, so a value above 1 means our code took longer.
    std::printf("  %-26s ours %s ms   libjpeg-turbo tool %s ms   ratio %.2f\n", what, bench::format(ours, 2).c_str(),
                bench::format(theirs, 2).c_str(), ours.median / theirs.median);
}

void codecFigures(const QString &dir, int samples)
{
    const QImage picture = photoLike(1600, 1200, 7);
    const QString ppm = dir + QStringLiteral("/picture.ppm"), theirs = dir + QStringLiteral("/cjpeg.jpg");
    const QString tinyPpm = dir + QStringLiteral("/tiny.ppm"), tinyJpg = dir + QStringLiteral("/tiny.jpg");
    // Saved as 24-bit PPM, the input cjpeg reads. The 1 x 1 file gives the tools' fixed cost of
    // starting and reading.
    picture.convertToFormat(QImage::Format_RGB888).save(ppm, "PPM");
    photoLike(1, 1, 1).convertToFormat(QImage::Format_RGB888).save(tinyPpm, "PPM");

    QByteArray ours;
    // ours keeps the last sample's output for the size comparison below.
    const bench::Stats compressOurs = timed(samples, [&] { ours = imaging::jpeg::compress(picture, 90); });
    const bench::Stats compressTool =
        timed(samples, tool(QStringLiteral("cjpeg"), {"-quality", "90", "-outfile", theirs, ppm}));
    const bench::Stats toolStart =
        timed(samples, tool(QStringLiteral("cjpeg"), {"-quality", "90", "-outfile", tinyJpg, tinyPpm}));
    // Read after the timed runs; every sample rewrote the same output file.
    const QByteArray fromTool = readAll(theirs);

    // Both decoders get cjpeg's stream, so they decode the same bytes.
    const bench::Stats decodeOurs =
        timed(samples, [&] { imaging::jpeg::decode(fromTool, imaging::jpeg::Output::Color32); });
    const bench::Stats decodeTool =
        timed(samples, tool(QStringLiteral("djpeg"), {"-outfile", QStringLiteral("/dev/null"), theirs}));
    const bench::Stats djpegStart =
        timed(samples, tool(QStringLiteral("djpeg"), {"-outfile", QStringLiteral("/dev/null"), tinyJpg}));

    std::printf("1600 x 1200 picture, median [min-max] of %d runs:\n", samples);
    printRow("compress, quality 90", compressOurs, compressTool);
    printRow("decode, 32-bit colour", decodeOurs, decodeTool);
    std::printf("  cjpeg / djpeg on a 1 x 1 picture (process start): %s / %s ms\n", bench::format(toolStart, 2).c_str(),
                bench::format(djpegStart, 2).c_str());
    std::printf("  our stream %lld bytes, cjpeg's %lld bytes, %s\n", (long long)ours.size(),
                (long long)fromTool.size(), ours == fromTool ? "byte for byte the same" : "different bytes");
}

// A register of `members` members, each with a different photo of about 20 KB.
void buildRegister(const QString &path, int members)
{
    store::createRegister(path);
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    // Only the name and the photo are filled, so the other columns take their defaults. All
    // inserts share one transaction.
    sqlite3_prepare_v2(db, "INSERT INTO Contact (姓名, 照片) VALUES (?, ?)", -1, &insert, nullptr);
    qint64 total = 0;
    for (int i = 0; i < members; ++i) {
        // Each member's photo comes from its own seed i, so every photo differs: 320 x 240 at
        // quality 90.
        const QByteArray photo = imaging::jpeg::compress(photoLike(320, 240, quint32(i)), 90);
        total += photo.size();
        const QByteArray name = QByteArray("member ") + QByteArray::number(i);
        sqlite3_bind_text(insert, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        // SQLITE_TRANSIENT copies name and photo, which are destroyed at the end of each pass.
        sqlite3_bind_blob(insert, 2, photo.constData(), int(photo.size()), SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    // qMax keeps the average from dividing by zero when there are no members.
    std::printf("%d members, photos of %lld bytes on average (320 x 240)\n", members, total / qMax(members, 1));
}

// Errors would stop a walk with a message box; here they are counted.
class CountedErrors final : public Dialogs {
public:
    void error(const QString &, const QString &text) override
    {
        // Only the first message is printed, but every call raises count, which walkFigures
        // reports.
        if (count++ == 0)
            std::fprintf(stderr, "error: %s\n", qPrintable(text));
    }
    // Warnings are declined and file requests answered with nothing, so a walk never waits on a
    // dialog.
    bool confirmWarning(const QString &) override { return false; }
    void fatal(const QString &text) override { error({}, text); }
    std::optional<QString> chooseFile(const FileRequest &) override { return std::nullopt; }
    void openInBrowser(const QUrl &) override {}
    int count = 0;
};

void walkFigures(const QString &dir, int members, int samples)
{
    QDir(dir).mkpath(QStringLiteral("data"));
    buildRegister(dir + QStringLiteral("/data/Contact.db"), members);
    const QString previous = QDir::currentPath();
    // The data module starts with dir as the working folder, where data/Contact.db was just built.
    // The previous folder is restored after the walks.
    QDir::setCurrent(dir);
    CountedErrors errors;
    Dialogs::install(&errors);
    {
        // The enclosing block makes sure the window and the module are destroyed before the
        // dialogs are uninstalled and the folder is restored.
        store::MyDataModule module([](const std::exception &e) { std::fprintf(stderr, "start: %s\n", e.what()); });
        Form1 window(module);
        store::RecordSet &set = module.ADOQuery1;
        // The photo box, found by its object name. It is repainted after each move when drawing.
        auto *box = window.findChild<ImageBox *>(QStringLiteral("Image1"));
        const auto walk = [&](bool draw) {
            // first() followed by members - 1 calls to next() visits each member once, e.g. 1000
            // members take 999 moves.
            set.first();
            for (int i = 1; i < members; ++i) {
                set.next();
                if (draw)
                    box->repaint();
            }
        };
        const bench::Stats hidden = timed(samples, [&] { walk(false); });
        // The same walk with the photo box unhooked: what the rest of the window costs.
        const auto photoHandler = std::exchange(window.DataSource1.onDataChange, nullptr);
        const bench::Stats unhooked = timed(samples, [&] { walk(false); });
        window.DataSource1.onDataChange = photoHandler;
        // Shown, with events processed, before timing starts, so the first layout and paint are
        // not counted in the shown walk.
        window.show();
        QApplication::processEvents();
        const bench::Stats shown = timed(samples, [&] { walk(true); });
        std::printf("walking through %d members, first to last, median [min-max] of %d walks:\n", members, samples);
        // The per-member figure is the median walk divided by the member count.
        std::printf("  window hidden (header only) %s ms, %.3f ms a member\n", bench::format(hidden, 1).c_str(),
                    hidden.median / members);
        std::printf("  window shown (decode, draw) %s ms, %.3f ms a member\n", bench::format(shown, 1).c_str(),
                    shown.median / members);
        std::printf("  hidden, photo box unhooked  %s ms, %.3f ms a member\n", bench::format(unhooked, 1).c_str(),
                    unhooked.median / members);
    }
    // Uninstalled only after the block, once nothing can report through errors any more.
    Dialogs::install(nullptr);
    QDir::setCurrent(previous);
    if (errors.count)
        std::printf("  %d errors during the walks\n", errors.count);
}

} // namespace

int main(int argc, char **argv)
{
    // Falls back to offscreen drawing only when there is no X display and no platform has been
    // chosen.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int samples = 7, members = 1000;
    // Arguments are read in pairs, so an unknown flag is skipped together with its value, and a
    // lone last argument is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--samples") == 0)
            samples = qMax(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--members") == 0)
            members = qMax(1, int(bench::parseCount(argv[i + 1])));
    }
    // Checked before any picture or register is built.
    if (QStandardPaths::findExecutable(QStringLiteral("cjpeg")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("djpeg")).isEmpty()) {
        std::fprintf(stderr, "cjpeg and djpeg are needed (package libjpeg-turbo-progs)\n");
        return 2;
    }
    // The temporary folder, and the register inside it, are removed when dir goes out of scope.
    QTemporaryDir dir;
    codecFigures(dir.path(), samples);
    walkFigures(dir.path(), members, samples);
    return 0;
}
