#pragma once

// What the benchmarks share: registers built once and kept in a cache folder,
// runs measured in a process of their own, and figures summarised over samples.

#include <QString>
#include <functional>
#include <string>
#include <vector>

namespace bench {

// ---- registers --------------------------------------------------------------------

// The folder that keeps built registers: $MEMBER_REGISTER_BENCH_CACHE, else
// member-register-bench in the user's cache folder.
QString cacheRoot();
// The folder of a register of `members` members with a photo of `photoBytes`
// bytes each (0: no photos), laid out as the program expects it
// (<folder>/data/Contact.db). Built on first use and reused after; a register
// is built under a temporary name and renamed when complete.
QString registerFolder(long long members, int photoBytes);
QString registerFile(long long members, int photoBytes);

// The row of a built register that the pattern statement looks for.
extern const char *const kPatternWord;

// ---- figures ----------------------------------------------------------------------

struct Stats {
    double median = 0, min = 0, max = 0;
};
Stats summarise(std::vector<double> samples);
// "median [min–max]" in a fixed width.
std::string format(const Stats &s, int decimals = 1);
std::string mib(long kb); // "n/a" for a negative value

// A field of /proc/self/status in kB, or -1 where there is none.
long statusKb(const char *key);
// User and system time of this process so far, or -1 where unknown.
double cpuMilliseconds();
double millisecondsSince(long long startNs);
long long nowNs(); // steady clock, comparable between processes on one machine

// One run measured in a process of its own, so that its peak memory is its own.
struct Run {
    bool ok = false;
    double ms = 0;
    long long rows = 0;
    double cpuMs = -1; // user and system time of the run, where known
    long peakKb = -1;  // VmHWM at the end of the run
    long startKb = -1; // VmRSS before the run
    long markKb = -1;  // VmRSS at a point the run chose (say, where its timed part began)
    char error[200] = {};
};
// Runs `run` in a child process (in this one where there is no fork). The
// function fills ms and rows; memory and errors are filled here.
Run measure(const std::function<Run()> &run);

// Several runs of one measurement: median, min and max of each figure.
struct Series {
    bool ok = true;
    std::string error;
    long long rows = 0;
    Stats ms, cpuMs, peakMiB, growthMiB;
};
Series repeated(int samples, const std::function<Run()> &run);

// The statement as the store sends it to SQLite: the photo column replaced by
// its length (the store fetches a photo by key when it is shown), the
// statement itself unchanged inside.
QString statementAsSent(const QString &registerPath, const QString &statement);
// The SQLite C library alone: open, prepare and step over every row, looking
// at every column; fills ms and rows. `pragmas` run right after opening.
Run stepWithSqlite(const QString &registerPath, const QString &statement, const QString &pragmas = {});
// The pattern statement the query page builds for a search of the name column.
QString patternStatement();

// Parses a size such as 10000, 100k, 1m, 20k (for bytes: 20k = 20480).
long long parseCount(const char *text, bool binary = false);

// The command line the benchmarks share: -n/--members N, --photo BYTES and
// --pragma SQL (each may be repeated), --samples S. `valid` is false on an
// unknown or incomplete argument or a negative size; `help` on -h/--help.
struct Options {
    std::vector<long long> sizes;
    std::vector<int> photos;
    std::vector<QString> pragmas;
    int samples = 5;
    bool valid = true, help = false;
};
Options parseOptions(int argc, char **argv);

} // namespace bench
