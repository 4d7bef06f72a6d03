// Prints the folder of a benchmark register, building it first when it is not
// in the cache yet. The folder holds data/Contact.db, so the program started
// there opens it:  cd "$(build/bench/bench-register -n 100k)" && .../member-register
//
//   bench-register [-n MEMBERS] [--photo BYTES]

#include "BenchSupport.h"

#include <QCoreApplication>
#include <cstdio>
#include <string>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bench::Options options = bench::parseOptions(argc, argv);
    if (!options.valid || options.sizes.size() > 1 || options.photos.size() > 1 || !options.pragmas.empty()) {
        std::fprintf(stderr, "usage: bench-register [-n MEMBERS (default 100k)] [--photo BYTES (default 0)]\n");
        return options.help ? 0 : 2;
    }
    const long long members = options.sizes.empty() ? 100000 : options.sizes[0];
    const int photo = options.photos.empty() ? 0 : options.photos[0];
    std::printf("%s\n", qPrintable(bench::registerFolder(members, photo)));
    return 0;
}
