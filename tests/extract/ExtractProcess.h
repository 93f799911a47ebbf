/*
 * Starts the built program as a child process with a cleaned environment and collects what it
 * leaves behind. RunExtract hands the work to StartExtract, waits, then gathers exit state and
 * both output streams into an ExtractRun; a test that must act while the program runs calls
 * StartExtract with its own QProcess. An exit code means something only when crashed is false.
 */
#pragma once

// Runs the built `ostrevin extract` as a user would from a terminal, with no display:
// DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM removed from its environment.
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

struct ExtractRun {
    int exitCode = -1;
    bool crashed = false;
    QString out;
    QString err;
};

inline QProcessEnvironment HeadlessEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    return environment;
}

inline void StartExtract(QProcess& process, const QStringList& arguments, const QString& workingDir = {},
                         const QProcessEnvironment& environment = HeadlessEnvironment())
{
    process.setProcessEnvironment(environment);
    if (!workingDir.isEmpty())
        process.setWorkingDirectory(workingDir);
    process.start(QStringLiteral(OSTREVIN_BINARY), QStringList{QStringLiteral("extract")} + arguments);
}

inline ExtractRun RunExtract(const QStringList& arguments, const QString& workingDir = {}, int timeoutMs = 120'000,
                             const QProcessEnvironment& environment = HeadlessEnvironment())
{
    QProcess process;
    StartExtract(process, arguments, workingDir, environment);
    ExtractRun run;
    // False on a timeout and also when the program could not be started; both end as crashed. The
    // second wait lets the killed child end before its status is read.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        run.crashed = true;
    }
    run.crashed = run.crashed || process.exitStatus() != QProcess::NormalExit;
    run.exitCode = process.exitCode();
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}
