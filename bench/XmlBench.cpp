// Figures of the XML backup and import beside QFile with QXmlStreamWriter and
// QXmlStreamReader doing nothing else on a file of the same rows.
//
// For each register (members, photo size) four runs, each in a process of its
// own, each figure the median [min-max] of the samples:
//   backup      the record set over "select * from Contact" (opened first, not
//               timed) written to a file in ADO's XML format;
//   bare write  QXmlStreamWriter writing the same rows to a file: the first
//               row's values, taken from the backup, written for every row;
//   import      the backup read back into an in-memory result;
//   bare read   QXmlStreamReader reading the backup, each row's attributes
//               looked at, nothing kept.
// Memory: "held" is the process's size when the timed part begins (backup:
// the open record set) or ends (import: the imported rows); "peak" is the
// largest size during the timed part. Streaming shows as a peak that stays
// near the held size, whatever the photos add up to.
//
//   xml-bench [-n MEMBERS]... [--photo BYTES]... [--samples S]

#include "BenchSupport.h"

#include "store/Connection.h"
#include "store/RecordSet.h"
#include "store/sqlite/SqliteConnection.h"
#include "store/xml/RecordSetFile.h"

#include <QDir>
#include <QFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Starts the peak size afresh from the current size (Linux 4.0 and later).
void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

bench::Run backup(const QString &registerPath, const QString &file)
{
    store::Connection connection(QStringLiteral("ADOConnection1"),
                                 std::make_unique<store::sqlite::SqliteConnection>(registerPath));
    store::RecordSet rs(QStringLiteral("ADOQuery1"), connection);
    rs.addSql(QStringLiteral("select * from Contact"));
    rs.open();
    bench::Run r;
    resetPeak();
    r.markKb = bench::statusKb("VmRSS");
    const long long start = bench::nowNs();
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error(out.errorString().toStdString());
    store::xml::writeRecordSet(rs, out);
    out.close();
    r.ms = bench::millisecondsSince(start);
    r.rows = rs.recordCount();
    r.ok = out.error() == QFile::NoError;
    return r;
}

bench::Run import(const QString &file)
{
    bench::Run r;
    resetPeak();
    const long long start = bench::nowNs();
    const std::unique_ptr<store::ProviderResult> result = store::xml::readRecordSetFile(file);
    r.ms = bench::millisecondsSince(start);
    r.markKb = bench::statusKb("VmRSS");
    r.rows = result->rowCount();
    r.ok = true;
    return r;
}

// The first row of the backup as attribute names and values.
QXmlStreamAttributes firstRow(const QString &file)
{
    QFile in(file);
    in.open(QIODevice::ReadOnly);
    QXmlStreamReader xml(&in);
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("row"))
            return xml.attributes();
    return {};
}

bench::Run bareWrite(const QXmlStreamAttributes &row, long long rows, const QString &file)
{
    bench::Run r;
    resetPeak();
    r.markKb = bench::statusKb("VmRSS");
    const long long start = bench::nowNs();
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error(out.errorString().toStdString());
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(-1);
    const QString rs = QStringLiteral("urn:schemas-microsoft-com:rowset");
    const QString z = QStringLiteral("#RowsetSchema");
    xml.writeStartElement(QStringLiteral("xml"));
    xml.writeNamespace(rs, QStringLiteral("rs"));
    xml.writeNamespace(z, QStringLiteral("z"));
    xml.writeStartElement(rs, QStringLiteral("data"));
    for (long long i = 0; i < rows; ++i) {
        xml.writeEmptyElement(z, QStringLiteral("row"));
        for (const QXmlStreamAttribute &a : row)
            xml.writeAttribute(a.qualifiedName().toString(),
                               a.name() == QLatin1String("ID") ? QString::number(i + 1) : a.value().toString());
    }
    xml.writeEndDocument();
    out.close();
    r.ms = bench::millisecondsSince(start);
    r.rows = rows;
    r.ok = !xml.hasError() && out.error() == QFile::NoError;
    return r;
}

bench::Run bareRead(const QString &file)
{
    bench::Run r;
    resetPeak();
    r.markKb = bench::statusKb("VmRSS");
    const long long start = bench::nowNs();
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        throw std::runtime_error(in.errorString().toStdString());
    QXmlStreamReader xml(&in);
    qint64 characters = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("row")) {
            ++r.rows;
            for (const QXmlStreamAttribute &a : xml.attributes())
                characters += a.value().size();
        }
    }
    r.ms = bench::millisecondsSince(start);
    r.ok = !xml.hasError() && characters > 0;
    if (xml.hasError())
        std::snprintf(r.error, sizeof r.error, "%s", qPrintable(xml.errorString()));
    return r;
}

struct Figures {
    bool ok = true;
    std::string error;
    long long rows = 0;
    bench::Stats ms, cpu, held, peak;
};

Figures sample(int samples, const std::function<bench::Run()> &run)
{
    Figures f;
    std::vector<double> ms, cpu, held, peak;
    for (int i = 0; i < samples; ++i) {
        const bench::Run r = bench::measure(run);
        if (!r.ok) {
            f.ok = false;
            f.error = r.error[0] ? r.error : "failed";
            return f;
        }
        f.rows = r.rows;
        ms.push_back(r.ms);
        cpu.push_back(r.cpuMs);
        held.push_back(r.markKb / 1024.0);
        peak.push_back(r.peakKb / 1024.0);
    }
    f.ms = bench::summarise(ms);
    f.cpu = bench::summarise(cpu);
    f.held = bench::summarise(held);
    f.peak = bench::summarise(peak);
    return f;
}

void print(const char *name, const Figures &f, const Figures *bare)
{
    if (!f.ok) {
        std::printf("%-11s failed: %s\n", name, f.error.c_str());
        return;
    }
    char ratio[32] = "";
    if (bare && bare->ok && bare->ms.median > 0)
        std::snprintf(ratio, sizeof ratio, "%.2f", f.ms.median / bare->ms.median);
    std::printf("%-11s %8lld %26s %7s %26s %22s %22s\n", name, f.rows, bench::format(f.ms).c_str(), ratio,
                bench::format(f.cpu).c_str(), bench::format(f.held).c_str(), bench::format(f.peak).c_str());
}

void usage()
{
    std::fprintf(stderr,
                 "usage: xml-bench [-n MEMBERS]... [--photo BYTES]... [--samples S]\n"
                 "  -n, --members  register size, may be repeated (default 100k)\n"
                 "  --photo        photo size in bytes, 0 for none, may be repeated (default 20k)\n"
                 "  --samples      samples of each figure (default 3)\n"
                 "registers are built once into %s (set MEMBER_REGISTER_BENCH_CACHE to move it);\n"
                 "the files written go to a folder there and are removed at the end\n",
                 qPrintable(bench::cacheRoot()));
}

} // namespace

int main(int argc, char **argv)
{
    bool samplesGiven = false;
    for (int i = 1; i < argc; ++i)
        samplesGiven = samplesGiven || std::string(argv[i]) == "--samples";
    bench::Options options = bench::parseOptions(argc, argv);
    if (!options.valid || !options.pragmas.empty()) {
        usage();
        return options.help ? 0 : 2;
    }
    if (options.sizes.empty())
        options.sizes = {100000};
    if (options.photos.empty())
        options.photos = {20 * 1024};
    const int samples = samplesGiven ? options.samples : 3;
    const QString work = bench::cacheRoot() + QStringLiteral("/xml-bench");
    QDir().mkpath(work);

    std::printf("xml-bench: time of the timed part only (the record set is opened before a backup's);\n"
                "held = process size when a backup begins / when an import ends, peak = largest size during it;\n"
                "each figure: median [min-max] of %d samples, one process each, warm file cache;\n"
                "x bare = median time over that of QXmlStreamWriter / QXmlStreamReader alone on the same rows.\n",
                samples);
    for (const long long members : options.sizes) {
        for (const int photo : options.photos) {
            const QString registerPath = bench::registerFile(members, photo);
            const QString file = work + QStringLiteral("/backup-%1-%2.xml").arg(members).arg(photo);
            const QString bareFile = work + QStringLiteral("/bare-%1-%2.xml").arg(members).arg(photo);
            std::printf("\n== %lld members, %s\n", members,
                        photo ? qPrintable(QStringLiteral("photo %1 bytes").arg(photo)) : "no photos");
            std::printf("%-11s %8s %26s %7s %26s %22s %22s\n", "run", "rows", "time ms", "x bare", "cpu ms",
                        "held MiB", "peak MiB");
            const Figures written = sample(samples, [&] { return backup(registerPath, file); });
            const QXmlStreamAttributes row = firstRow(file);
            const Figures bareWritten = sample(samples, [&] { return bareWrite(row, written.rows, bareFile); });
            print("backup", written, &bareWritten);
            print("bare write", bareWritten, nullptr);
            std::printf("%-11s file %s MiB; bare file %s MiB\n", "", bench::mib(long(QFile(file).size() / 1024)).c_str(),
                        bench::mib(long(QFile(bareFile).size() / 1024)).c_str());
            QFile::remove(bareFile);
            const Figures imported = sample(samples, [&] { return import(file); });
            const Figures bareReadFigures = sample(samples, [&] { return bareRead(file); });
            print("import", imported, &bareReadFigures);
            print("bare read", bareReadFigures, nullptr);
            QFile::remove(file);
        }
    }
    return 0;
}
