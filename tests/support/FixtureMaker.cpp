/*
 * Makes files by running outside programs under a time limit and keeps them in a shared folder.
 * path() checks the folder, takes a lock, lets the caller's maker write under a temporary name and
 * renames the result into place. A maker can build on runUntilWritten(), which runs one command
 * until its output passes, and on gstLaunchArguments(), which prepares such a command. The
 * finished file's existence is the only state processes share, so nothing but a complete file may
 * take the final name.
 */
#include "FixtureMaker.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QtDebug>
#include <algorithm>
#include <cstdio>

namespace FixtureMaker {

namespace {

bool Run(const QString& name, const QString& program, const QStringList& arguments, int timeoutSeconds)
{
    QProcess process;
    // Error output is merged into standard output so that the readAll() below shows what the
    // program complained of.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted()) {
        qWarning().noquote() << "fixture" << name << ":" << program << "does not start";
        return false;
    }
    if (!process.waitForFinished(timeoutSeconds * 1000)) {
        process.kill();
        // Waits for the killed process to be gone, so that it cannot still be writing when the
        // caller removes the file and tries again.
        process.waitForFinished();
        qWarning().noquote() << "fixture" << name << ":" << program << "timed out";
        return false;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning().noquote() << "fixture" << name << ":" << program << arguments.join(QLatin1Char(' '))
                             << "failed:" << process.readAll();
        return false;
    }
    return true;
}

}  // namespace

QString folder()
{
    QString folder = qEnvironmentVariable("OSTREVIN_FIXTURES");
    if (folder.isEmpty())
        folder = QDir::temp().filePath(QStringLiteral("ostrevin-fixtures"));
    QDir().mkpath(folder);
    return folder;
}

bool runUntilWritten(const QString& name, const QString& program, const QStringList& arguments, const QString& file,
                     int timeoutSeconds, int tries, const std::function<bool(const QString& file)>& accept)
{
    for (int attempt = 1; attempt <= tries; ++attempt) {
        // The share is a whole number of seconds: 120 s over 3 tries gives 40 s each.
        // timeoutSeconds must be at least tries, or the share becomes 0.
        if (Run(name, program, arguments, timeoutSeconds / tries) && QFileInfo(file).size() > 0) {
            if (!accept || accept(file))
                return true;
            qWarning().noquote() << "fixture" << name << ": the file written is refused, made again";
        }
        QFile::remove(file);
    }
    return false;
}

double soundSeconds(const QString& file)
{
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), QStringLiteral("a"),
                 QStringLiteral("-show_entries"), QStringLiteral("packet=pts_time,duration_time"),
                 QStringLiteral("-of"), QStringLiteral("csv=p=0"), file});
    if (!probe.waitForFinished(30000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        return 0.0;
    // -1 means that no packet has been read yet.
    double first = -1.0;
    double end = 0.0;
    for (const QByteArray& line : probe.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split(',');
        bool timeOk = false;
        bool lengthOk = false;
        const double time = fields.value(0).toDouble(&timeOk);
        const double length = fields.value(1).toDouble(&lengthOk);
        // Skips the empty last line and packets whose time or duration is not a number.
        if (!timeOk || !lengthOk)
            continue;
        if (first < 0.0 || time < first)
            first = time;
        // Packets need not come in time order, so the latest end is kept: packets at 0.5 s and 2.4
        // s, each 0.1 s long, give 2.5 - 0.5 = 2.0.
        end = std::max(end, time + length);
    }
    return first < 0.0 ? 0.0 : end - first;
}

QStringList gstLaunchArguments(const QString& description, const QString& file)
{
    QStringList arguments{QStringLiteral("-q"), QStringLiteral("-e")};
    // The description is split before the path goes in, so a space in the path cannot break a
    // token in two.
    for (const QString& token : description.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        arguments << (token.contains(QLatin1String("%1")) ? token.arg(file) : token);
    return arguments;
}

QString path(const QString& name, const std::function<bool(const QString& file)>& make)
{
    const QDir cache(folder());
    const QString target = cache.filePath(name);
    if (QFileInfo::exists(target))
        return target;

    QLockFile lock(target + QStringLiteral(".lock"));
    // A lock older than 15 minutes may be taken over, so a maker has to finish well within that
    // time.
    lock.setStaleLockTime(15 * 60 * 1000);
    if (!lock.lock()) {
        qWarning().noquote() << "fixture" << name << ": cannot lock" << lock.fileName();
        return {};
    }
    // Another process may have made the file while this one waited for the lock.
    if (QFileInfo::exists(target))
        return target;
    // The process id keeps a maker that took over a stale lock off a file still being
    // written by the one it took it from.
    const QString temporary =
        cache.filePath(QStringLiteral(".%1.%2.part").arg(name).arg(QCoreApplication::applicationPid()));
    QFile::remove(temporary);
    // The rename stays within one folder, so other processes see either no file or the whole one.
    if (!make(temporary) ||
        std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) != 0) {
        QFile::remove(temporary);
        qWarning().noquote() << "fixture" << name << "could not be made";
        return {};
    }
    return target;
}

}  // namespace FixtureMaker
