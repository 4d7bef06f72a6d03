#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <string>

// Runs one of the installed or built programs to its end, for tests of what
// a user sees on the command line.
struct ProcessRun {
    bool finished = false; // false: did not start, crashed or timed out
    int exitCode = -1;
    std::string out;
    std::string err;
};

ProcessRun runProcess(const QString &program, const QStringList &arguments, const QString &folder,
                      const QProcessEnvironment &environment);
