#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTest>

#include <unistd.h>

// Runs settings_helper (tests/public/settings_helper.cpp) and hands files to the
// user it runs as. Permission tests need a user whom permissions bind: when the
// tests run as root, the helper drops to nobody.
namespace helper {

inline constexpr unsigned kNobody = 65534;

inline bool RunningAsRoot()
{
    return ::geteuid() == 0;
}

struct Result {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs the helper to its end; `unprivileged` runs it as nobody when we are root.
inline Result Run(QStringList args, bool unprivileged = false)
{
    if (unprivileged && RunningAsRoot())
        args = QStringList{QStringLiteral("--uid"), QString::number(kNobody)} + args;
    QProcess process;
    process.start(QStringLiteral(SETTINGS_HELPER), args);
    Result result;
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
        return result;
    result.exitCode = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

// Gives a path to nobody when we are root, so that its mode bits, not root's
// privileges, decide what an unprivileged helper may do.
inline bool HandOver(const QString& path)
{
    return !RunningAsRoot() || ::chown(QFile::encodeName(path).constData(), kNobody, kNobody) == 0;
}

}  // namespace helper
