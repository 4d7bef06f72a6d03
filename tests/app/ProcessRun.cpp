/*
 * Starts a program with the given arguments, folder and environment, waits up to 30 seconds, and
 * returns whether it ended normally, its exit code and both output streams.
 */
#include "ProcessRun.h"

#include <QProcess>

ProcessRun runProcess(const QString &program, const QStringList &arguments, const QString &folder,
                      const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(folder);
    process.setProcessEnvironment(environment);
    process.start();
    ProcessRun run;
    run.finished = process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit;
    // A run still going after the timeout is killed and reaped before its exit code and output are
    // read.
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
    }
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput().toStdString();
    run.err = process.readAllStandardError().toStdString();
    return run;
}
