/*
 * Supplies test clips made by ffmpeg from a generated source, and reads frame numbers back from
 * their pictures. path() looks a name up in a fixed table of recipes and hands FixtureMaker a
 * callback that builds the file with Make(). FrameNumber() is the other end: it takes a decoded
 * picture and returns the number read from it.
 */
#include "ExtractClips.h"

#include "FixtureMaker.h"
#include "FrameNumbers.h"

#include <QtDebug>
#include <map>

namespace ExtractClips {

namespace {

// rate times seconds gives the length in frames: 25 * 10 = 250 with the defaults. codecs holds
// ffmpeg's output options, container included.
struct Recipe {
    QString size;
    int rate = 25;
    int seconds = 10;
    int hold = 1;
    QStringList codecs;
};

const std::map<QString, Recipe>& Recipes()
{
    // Built on first use and never changed, so the iterator path() uses in its callback stays
    // valid.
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

bool Make(const QString& name, const Recipe& recipe, const QString& file)
{
    QStringList arguments{QStringLiteral("-v"),
                          QStringLiteral("error"),
                          QStringLiteral("-y"),
                          QStringLiteral("-f"),
                          QStringLiteral("lavfi"),
                          QStringLiteral("-i"),
                          FrameNumbers::ffmpegSource(recipe.size, recipe.rate, recipe.seconds, recipe.hold),
                          QStringLiteral("-g"),
                          QString::number(recipe.rate)};
    // ffmpeg applies options to the next file named, so these must follow the -i input and precede
    // the output. The -g above sets the longest keyframe distance to rate frames, one second.
    arguments << recipe.codecs << file;
    return FixtureMaker::runUntilWritten(name, QStringLiteral("ffmpeg"), arguments, file, 300);
}

}  // namespace

QString path(const QString& name)
{
    const auto found = Recipes().find(name);
    if (found == Recipes().end()) {
        qWarning().noquote() << "no extraction clip named" << name;
        return {};
    }
    // Each recipe names its container (-f), so the temporary name's ending does not matter.
    return FixtureMaker::path(name, [&](const QString& file) { return Make(name, found->second, file); });
}

// These names must match keys in Recipes(), or path() warns and returns an empty string.
QStringList numbered()
{
    return {QStringLiteral("extract-numbered.mp4"), QStringLiteral("extract-numbered.mkv"),
            QStringLiteral("extract-numbered.vob"), QStringLiteral("extract-numbered.mpg"),
            QStringLiteral("extract-numbered.rm")};
}

// Returns -1 for a null picture. Only the green channel is sampled.
int FrameNumber(const QImage& picture)
{
    if (picture.isNull())
        return -1;
    return FrameNumbers::read(picture.width(), picture.height(),
                              [&picture](int x, int y) { return qGreen(picture.pixel(x, y)); });
}

}  // namespace ExtractClips
