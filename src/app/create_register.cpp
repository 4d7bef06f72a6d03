// Creates an empty member register at the path given (data/Contact.db by default).
#include "CommandLine.h"
#include "store/Errors.h"
#include "store/MyDataModule.h"
#include "store/RegisterFile.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    CommandLine commandLine(QStringLiteral("Creates an empty member register; never touches an existing file."));
    commandLine.addPositionalArgument(QStringLiteral("path"),
                                      QStringLiteral("Where to create it (default: data/Contact.db)."),
                                      QStringLiteral("[path]"));
    if (const auto exitCode = commandLine.read(app.arguments()))
        return *exitCode;
    const QStringList args = commandLine.positionalArguments();
    const QString path = args.isEmpty() ? QString::fromLatin1(store::kRegisterPath) : args.first();
    try {
        store::createRegister(path);
    } catch (const store::Error &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::printf("Created an empty member register: %s\n", qPrintable(path));
    return 0;
}
