// Creates an empty member register at the path given (data/Contact.db by default).
#include "store/Errors.h"
#include "store/MyDataModule.h"
#include "store/RegisterFile.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString path = args.size() > 1 ? args.at(1) : QString::fromLatin1(store::kRegisterPath);
    try {
        store::createRegister(path);
    } catch (const store::Error &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::printf("Created an empty member register: %s\n", qPrintable(path));
    return 0;
}
