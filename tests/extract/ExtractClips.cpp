#include "ExtractClips.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QtDebug>
#include <cstdlib>
#include <map>

namespace ExtractClips {

namespace {

struct Recipe {
    QString size;
    int rate = 25;
    int seconds = 10;
    int hold = 1;
    QStringList codecs;
};

const std::map<QString, Recipe>& Recipes()
{
    static const std::map<QString, Recipe> recipes{
        {QStringLiteral("extract-numbered.mp4"),
         {QStringLiteral("160x120"), 25, 10, 1, {"-c:v", "libx264", "-f", "mp4"}}},
        {QStringLiteral("extract-numbered.mkv"),
         {QStringLiteral("160x120"), 25, 10, 1, {"-c:v", "libx264", "-f", "matroska"}}},
        {QStringLiteral("extract-numbered.vob"),
         {QStringLiteral("160x120"), 25, 10, 1, {"-c:v", "mpeg2video", "-b:v", "800k", "-f", "dvd"}}},
        {QStringLiteral("extract-numbered.mpg"),
         {QStringLiteral("160x120"), 25, 10, 1, {"-c:v", "mpeg1video", "-b:v", "800k", "-f", "mpeg"}}},
        {QStringLiteral("extract-numbered.rm"),
         {QStringLiteral("160x120"), 25, 10, 1, {"-c:v", "rv20", "-b:v", "800k", "-f", "rm"}}},
        {QStringLiteral("extract-held.mkv"),
         {QStringLiteral("160x120"), 25, 10, 5, {"-c:v", "libx264", "-f", "matroska"}}},
        {QStringLiteral("extract-720p.mkv"),
         {QStringLiteral("1280x720"), 30, 30, 1, {"-c:v", "libx264", "-preset", "ultrafast", "-f", "matroska"}}},
    };
    return recipes;
}

QString Folder()
{
    QString folder = qEnvironmentVariable("OSTREVIN_FIXTURES");
    if (folder.isEmpty())
        folder = QDir::temp().filePath(QStringLiteral("ostrevin-fixtures"));
    QDir().mkpath(folder);
    return folder;
}

bool Make(const Recipe& recipe, const QString& file)
{
    // Eight columns, bit k of the number in column k (bit 0 left): a set bit is a black
    // square over a white one, a clear bit the other way round.
    const QString frames =
        QStringLiteral(
            "color=c=black:size=%1:rate=%2:duration=%3,format=gray,"
            "geq=lum='if(eq(lt(Y\\,H/2)\\,mod(floor(floor(N/%4)/pow(2\\,floor(X*8/W)))\\,2))\\,16\\,235)',"
            "format=yuv420p")
            .arg(recipe.size)
            .arg(recipe.rate)
            .arg(recipe.seconds)
            .arg(recipe.hold);
    QStringList arguments{QStringLiteral("-v"),
                          QStringLiteral("error"),
                          QStringLiteral("-y"),
                          QStringLiteral("-f"),
                          QStringLiteral("lavfi"),
                          QStringLiteral("-i"),
                          frames,
                          QStringLiteral("-g"),
                          QString::number(recipe.rate)};
    arguments << recipe.codecs << file;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("ffmpeg"), arguments);
    if (!process.waitForFinished(300'000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning().noquote() << "ffmpeg" << arguments.join(u' ') << "failed:" << process.readAll();
        return false;
    }
    return QFileInfo(file).size() > 0;
}

}  // namespace

QString path(const QString& name)
{
    const auto found = Recipes().find(name);
    if (found == Recipes().end())
        return {};
    const QString target = QDir(Folder()).filePath(name);
    if (QFileInfo::exists(target))
        return target;
    QLockFile lock(target + QStringLiteral(".lock"));
    lock.setStaleLockTime(15 * 60 * 1000);
    if (!lock.lock())
        return {};
    if (QFileInfo::exists(target))
        return target;
    // Made under a temporary name, with the container's extension ffmpeg goes by.
    const QString temp = QDir(Folder()).filePath(QStringLiteral("making-") + name);
    if (!Make(found->second, temp) || !QFile::rename(temp, target)) {
        QFile::remove(temp);
        return {};
    }
    return target;
}

QStringList numbered()
{
    return {QStringLiteral("extract-numbered.mp4"), QStringLiteral("extract-numbered.mkv"),
            QStringLiteral("extract-numbered.vob"), QStringLiteral("extract-numbered.mpg"),
            QStringLiteral("extract-numbered.rm")};
}

int FrameNumber(const QImage& picture)
{
    if (picture.isNull())
        return -1;
    const int w = picture.width();
    const int h = picture.height();
    int number = 0;
    for (int bit = 0; bit < 8; ++bit) {
        const int x = (bit * 2 + 1) * w / 16;
        const int top = qGreen(picture.pixel(x, h / 4));
        const int bottom = qGreen(picture.pixel(x, h * 3 / 4));
        if (std::abs(top - bottom) < 64)
            return -1;
        if (top < bottom)
            number |= 1 << bit;
    }
    return number;
}

}  // namespace ExtractClips
