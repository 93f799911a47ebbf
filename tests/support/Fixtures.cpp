/*
 * Holds a table of recipes for the test media files and makes each file when it is first asked
 * for. path() looks up the recipe and hands FixtureMaker::path a function that calls Make, which
 * runs ffmpeg or gst-launch-1.0 or calls a writer function with the temporary name. info() answers
 * from the same table without making or opening the file. The remaining functions list groups of
 * names and tell tests what the pictures should show, so they must stay in step with the recipes:
 * colourBarRgb() feeds both sides, while stripeRgb() repeats a formula from ChromaStripes.
 */
#include "Fixtures.h"

#include "FileBytes.h"
#include "FixtureMaker.h"
#include "FrameNumbers.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QtDebug>
#include <algorithm>
#include <functional>
#include <map>
#include <vector>

namespace Fixtures {

namespace {

// How one fixture is made: a gst-launch-1.0 description (with %1 for the output
// file, as one token), an ffmpeg argument list (with %1), or a function writing the file itself.
struct Recipe {
    // Written by hand to match the recipe; nothing here measures the made file, so a change to the
    // frame count, size or rate must be made here too.
    Info info;
    // Used only when neither write nor ffmpeg is set, since Make tries those two first.
    QString gstLaunch;
    // "%1" must be the last argument, the only one Make fills in.
    QStringList ffmpeg;
    // Gets the temporary path and has to create that file itself; its result is taken as it is,
    // with no check of the file's size.
    std::function<bool(const QString&)> write;
    // The limit for all runs together: a gst-launch-1.0 recipe has three tries, so 120 allows 40 s
    // each, while an ffmpeg recipe has one try and the whole time. Writer functions are not given
    // it.
    int timeoutSeconds = 120;
    // A made file is kept only when this accepts it (when given).
    std::function<bool(const QString&)> accept = {};
};

QString Video(int frames, int width = 160, int height = 120, int fps = 25)
{
    // Ends in raw video so that the caller can append " ! " and an encoder. num-buffers sets the
    // length: 50 frames at 25 frames/s make 2 s.
    return QStringLiteral(
               "videotestsrc num-buffers=%1 pattern=smpte horizontal-speed=2 ! "
               "video/x-raw,width=%2,height=%3,framerate=%4/1 ! videoconvert")
        .arg(frames)
        .arg(width)
        .arg(height)
        .arg(fps);
}

// One audio buffer per video frame at 25 frames/s.
QString Audio(int buffers, int rate = 44100, int perSecond = 25)
{
    // Sound and picture end together when both get the same number of buffers: 44100 / 25 = 1764
    // samples, and 50 buffers hold 88200 samples, or 2 s. rate should be a multiple of perSecond,
    // because the division drops any remainder and the sound would come out short.
    return QStringLiteral(
               "audiotestsrc num-buffers=%1 samplesperbuffer=%2 wave=sine ! "
               "audio/x-raw,rate=%3,channels=2 ! audioconvert")
        .arg(buffers)
        .arg(rate / perSecond)
        .arg(rate);
}

QString Muxed(const QString& video, const QString& mux, const QString& audio)
{
    // All four values go in through one arg() call, which leaves the inserted "%1" alone for
    // gstLaunchArguments to fill in later. With chained calls the audio text would replace that
    // "%1" instead. The mux text may carry properties, as in "mplex format=8", since name=mux
    // simply follows it; the audio branch then joins the muxer by that name.
    return QStringLiteral("%1 ! %2 name=mux ! filesink location=%3 %4 ! mux.")
        .arg(video, mux, QStringLiteral("%1"), audio);
}

// 50 frames at 25 frames/s give the 2.0 s; wholeSound in Recipes() also measures against this
// length.
constexpr Info kClip{true, true, 160, 120, 50, 2.0};

bool WriteEmpty(const QString& file)
{
    QFile out(file);
    // Opening for writing is enough to create the file. This has to be a writer function, because
    // runUntilWritten treats a file of 0 bytes as a failed run.
    return out.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

bool WriteGarbage(const QString& file)
{
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // The fixed seed gives the same bytes on each machine and each run, so a test that fails on
    // them can be repeated.
    QRandomGenerator random(20240917u);
    QByteArray bytes(64 * 1024, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = static_cast<char>(random.bounded(256));
    bytes[0] = 'X';  // never a RIFF header by chance
    // A short write, on a full disk for example, counts as a failure, so path() does not keep a
    // cut file.
    return out.write(bytes) == bytes.size();
}

QString RawBgr(int width, int height)
{
    // 20 frames at 10 frames/s make 2 s. The "%1" for the output file must be put in by the last
    // arg() call, since a further call would replace it.
    return QStringLiteral(
               "videotestsrc num-buffers=20 pattern=smpte horizontal-speed=4 ! "
               "video/x-raw,format=BGR,width=%1,height=%2,framerate=10/1 ! avimux ! "
               "filesink location=%3")
        .arg(width)
        .arg(height)
        .arg(QStringLiteral("%1"));
}

QStringList RealMedia()
{
    // The format is named with -f because the temporary file's name ends in ".part", from which
    // ffmpeg cannot tell the container. The same holds for the other ffmpeg lists here. Both
    // sources last 2 s, which makes 50 frames at 25 frames/s as kClip states.
    return {QStringLiteral("-v"),
            QStringLiteral("error"),
            QStringLiteral("-y"),
            QStringLiteral("-f"),
            QStringLiteral("lavfi"),
            QStringLiteral("-i"),
            QStringLiteral("smptebars=size=160x120:rate=25:duration=2"),
            QStringLiteral("-f"),
            QStringLiteral("lavfi"),
            QStringLiteral("-i"),
            QStringLiteral("sine=frequency=440:sample_rate=48000:duration=2"),
            QStringLiteral("-c:v"),
            QStringLiteral("rv20"),
            QStringLiteral("-b:v"),
            QStringLiteral("200k"),
            QStringLiteral("-c:a"),
            QStringLiteral("ac3"),
            QStringLiteral("-ar"),
            QStringLiteral("48000"),
            QStringLiteral("-ac"),
            QStringLiteral("2"),
            QStringLiteral("-f"),
            QStringLiteral("rm"),
            QStringLiteral("%1")};
}

// Frame-numbered clips: 10 s at 25 frames/s, 250 frames, 160 x 120, key frames every
// 25 frames, with a sine tone. Frame n carries n in its pixels (numberedFrameIndex).
constexpr Info kNumbered{true, true, 160, 120, 250, 10.0};

QStringList Numbered(const QStringList& codecs)
{
    // codecs goes between the inputs and the output name, so its options apply to the output; it
    // must include -f with the container. 25 frames/s for 10 s make the 250 frames of kNumbered,
    // and -g 25 limits the distance between key frames to one second.
    return QStringList{QStringLiteral("-v"),
                       QStringLiteral("error"),
                       QStringLiteral("-y"),
                       QStringLiteral("-f"),
                       QStringLiteral("lavfi"),
                       QStringLiteral("-i"),
                       FrameNumbers::ffmpegSource(QStringLiteral("160x120"), 25, 10),
                       QStringLiteral("-f"),
                       QStringLiteral("lavfi"),
                       QStringLiteral("-i"),
                       QStringLiteral("sine=frequency=440:sample_rate=48000:duration=10"),
                       QStringLiteral("-g"),
                       QStringLiteral("25")} +
           codecs + QStringList{QStringLiteral("%1")};
}

// Colour bars (colourBarRgb) of 40 x 120 pixels side by side, 240 x 120, 10 frames,
// converted to Y'CbCr 4:4:4 with the given matrix and range, H.264 or H.265 lossless,
// tagged so in the stream and the container.
QStringList ColourBars(const QString& codec, const QString& matrix, bool full, const QString& format)
{
    QString graph;
    const std::vector<Rgb> bars = colourBarRgb();
    // One source per bar, its colour written as two hex digits per component: the first bar (180,
    // 120, 100) becomes "color=c=0xb47864:s=40x120:r=25:d=0.4[b0];". 0.4 s at 25 frames/s make 10
    // frames. The zero fill matters for values below 16, which would otherwise give one digit and
    // shift the rest.
    for (size_t i = 0; i < bars.size(); ++i)
        graph += QStringLiteral("color=c=0x%1%2%3:s=40x120:r=25:d=0.4[b%4];")
                     .arg(bars[i].r, 2, 16, QLatin1Char('0'))
                     .arg(bars[i].g, 2, 16, QLatin1Char('0'))
                     .arg(bars[i].b, 2, 16, QLatin1Char('0'))
                     .arg(i);
    // The labels are listed again in the same order as the inputs of hstack, which sets the bars
    // from left to right.
    for (size_t i = 0; i < bars.size(); ++i)
        graph += QStringLiteral("[b%1]").arg(i);
    // The scale filter and the tagging options use different names for the same matrix: "bt601"
    // there is "smpte170m" here. A matrix other than "bt601" is treated as bt709 in both places.
    const QString space = matrix == QLatin1String("bt601") ? QStringLiteral("smpte170m") : QStringLiteral("bt709");
    // The conversion is spelt out because the scaler would otherwise choose the matrix and range
    // itself, and the pixels might not agree with the tags set below. Six inputs of 40 pixels give
    // the width of 240.
    graph += QStringLiteral("hstack=inputs=%1,scale=out_color_matrix=%2:out_range=%3,format=yuv444p")
                 .arg(bars.size())
                 .arg(matrix == QLatin1String("bt601") ? QStringLiteral("bt601") : QStringLiteral("bt709"),
                      full ? QStringLiteral("full") : QStringLiteral("limited"));
    // Each encoder has its own way to be lossless: -qp 0 for libx264, a parameter string for
    // libx265. Lossless coding leaves the colour conversion and its rounding as the only source of
    // difference from colourBarRgb(). The colour options write the tags; the range is "pc" for
    // full and "tv" for limited.
    return QStringList{
        QStringLiteral("-v"),
        QStringLiteral("error"),
        QStringLiteral("-y"),
        QStringLiteral("-filter_complex"),
        graph,
        QStringLiteral("-c:v"),
        codec == QLatin1String("h265") ? QStringLiteral("libx265") : QStringLiteral("libx264"),
        codec == QLatin1String("h265") ? QStringLiteral("-x265-params") : QStringLiteral("-qp"),
        codec == QLatin1String("h265") ? QStringLiteral("lossless=1:log-level=error") : QStringLiteral("0"),
        QStringLiteral("-colorspace"),
        space,
        QStringLiteral("-color_primaries"),
        space == QLatin1String("bt709") ? space : QStringLiteral("smpte170m"),
        QStringLiteral("-color_trc"),
        space == QLatin1String("bt709") ? space : QStringLiteral("smpte170m"),
        QStringLiteral("-color_range"),
        full ? QStringLiteral("pc") : QStringLiteral("tv"),
        QStringLiteral("-f"),
        format,
        QStringLiteral("%1")};
}

// A chromaStripeVideos() clip: red where the column (4:4:4) or row (4:2:2) is odd.
QStringList ChromaStripes(bool full444, const QString& format)
{
    // The axis goes into both colour formulas: at an odd position mod gives 1, so red is 255 and
    // blue 0, and at an even one the reverse. stripeRgb() repeats this rule and must change with
    // it. arg() is called on the filter string alone, so the "%1" for the output file at the end
    // of the list stays.
    const QString axis = full444 ? QStringLiteral("X") : QStringLiteral("Y");
    return QStringList{
        QStringLiteral("-v"),
        QStringLiteral("error"),
        QStringLiteral("-y"),
        QStringLiteral("-f"),
        QStringLiteral("lavfi"),
        QStringLiteral("-i"),
        QStringLiteral("color=c=black:s=64x48:r=25:d=0.4,format=rgb24,geq=r='255*mod(%1,2)':g=0:b='255*(1-mod(%1,2))'")
            .arg(axis),
        QStringLiteral("-c:v"),
        QStringLiteral("mjpeg"),
        QStringLiteral("-pix_fmt"),
        full444 ? QStringLiteral("yuvj444p") : QStringLiteral("yuvj422p"),
        QStringLiteral("-q:v"),
        QStringLiteral("1"),
        QStringLiteral("-f"),
        format,
        QStringLiteral("%1")};
}

// numbered.vob's MPEG-2 video (written alone by ffmpeg), put into a program stream by
// mplex, the DVD tools' multiplexer, without sound (mplex with a second file source
// hangs at the end now and then). ffmpeg's own program-stream writer stamps some key
// frames one frame late (the frames after them follow it, until the next stamp doubles
// a time; ffmpeg's reader warns of a decoding time that does not increase there); mplex
// stamps every frame right. mplex leaves out the last frame.
bool WriteMplexVob(const QString& file)
{
    // The video stream lies beside the output under its name plus ".m2v"; the pipeline below finds
    // it as "%1.m2v", so the two spellings must agree.
    const QString video = file + QStringLiteral(".m2v");
    // -map 0:v takes only the numbered picture; the sine input that Numbered adds is left unused.
    QStringList arguments =
        Numbered({QStringLiteral("-map"), QStringLiteral("0:v"), QStringLiteral("-c:v"), QStringLiteral("mpeg2video"),
                  QStringLiteral("-b:v"), QStringLiteral("800k"), QStringLiteral("-f"), QStringLiteral("mpeg2video")});
    // Make does not fill in "%1" for a writer function, so the output name is set here.
    arguments.last() = video;
    const QString name = QStringLiteral("numbered-mplex.vob");
    // mplex runs only when ffmpeg has written the video. ffmpeg gets one run of up to 120 s, the
    // pipeline three of up to 40 s each.
    const bool made =
        FixtureMaker::runUntilWritten(name, QStringLiteral("ffmpeg"), arguments, video, 120) &&
        FixtureMaker::runUntilWritten(
            name, QStringLiteral("gst-launch-1.0"),
            FixtureMaker::gstLaunchArguments(
                QStringLiteral("filesrc location=%1.m2v ! mpegvideoparse ! mplex format=8 ! filesink location=%1"),
                file),
            file, 120, 3);
    // Removed on success and failure alike, because FixtureMaker::path knows only the name it gave
    // and would leave this file in the folder.
    QFile::remove(video);
    return made;
}

const std::map<QString, Recipe>& Recipes()
{
    // Built on the first call and not changed afterwards, so the references and iterators that
    // callers take stay valid until the program ends.
    static const std::map<QString, Recipe> recipes = [] {
        std::map<QString, Recipe> r;
        // clip.mpg and clip.dat share this description and differ only in name, for tests that go
        // by the file type.
        const QString mpeg1 = Muxed(Video(50) + QStringLiteral(" ! mpeg2enc format=0"), QStringLiteral("mplex"),
                                    Audio(50) + QStringLiteral(" ! twolamemp2enc"));
        const QString h264 = Video(50) + QStringLiteral(" ! x264enc speed-preset=ultrafast");
        // mplex now and then exits 0 with the last tenth of a second of sound missing.
        const auto wholeSound = [](const QString& file) {
            // The limit is 2.0 - 0.05 = 1.95 s: a file that lost its last tenth of a second
            // measures about 1.9 s and is refused, while small rounding passes. soundSeconds gives
            // 0 when ffprobe cannot read the file, so such a file is refused as well.
            return FixtureMaker::soundSeconds(file) >= kClip.seconds - 0.05;
        };
        // The values are matched to Recipe's fields by position, so the default of 120 has to be
        // written out to reach accept.
        r[QStringLiteral("clip.mpg")] = {kClip, mpeg1, {}, {}, 120, wholeSound};
        r[QStringLiteral("clip.dat")] = {kClip, mpeg1, {}, {}, 120, wholeSound};
        r[QStringLiteral("clip.vob")] = {
            kClip,
            Muxed(Video(50) + QStringLiteral(" ! mpeg2enc format=8"), QStringLiteral("mplex format=8"),
                  Audio(50, 48000) + QStringLiteral(" ! avenc_ac3")),
            {},
            {},
            120,
            wholeSound};
        // The encoder stamps its output 1000 hours on; identity makes it start at 0 for the ASF muxer.
        r[QStringLiteral("clip.wmv")] = {
            kClip,
            Muxed(Video(50) + QStringLiteral(" ! avenc_wmv2 ! identity single-segment=true"),
                  QStringLiteral("avmux_asf"), Audio(50) + QStringLiteral(" ! avenc_wmav2")),
            {},
            {}};
        r[QStringLiteral("clip.avi")] = {kClip,
                                         Muxed(Video(50) + QStringLiteral(" ! avenc_mpeg4"), QStringLiteral("avimux"),
                                               Audio(50) + QStringLiteral(" ! lamemp3enc")),
                                         {},
                                         {}};
        // Both RealMedia names are made with the same arguments, so the two files differ in name
        // and not in kind.
        r[QStringLiteral("clip.rm")] = {kClip, {}, RealMedia(), {}};
        r[QStringLiteral("clip.rmvb")] = {kClip, {}, RealMedia(), {}};
        r[QStringLiteral("clip.mkv")] = {
            kClip, Muxed(h264, QStringLiteral("matroskamux"), Audio(50) + QStringLiteral(" ! vorbisenc")), {}, {}};
        r[QStringLiteral("clip.mov")] = {
            kClip, Muxed(h264, QStringLiteral("qtmux"), Audio(50) + QStringLiteral(" ! avenc_aac")), {}, {}};
        r[QStringLiteral("clip.mp4")] = {
            kClip, Muxed(h264, QStringLiteral("mp4mux"), Audio(50) + QStringLiteral(" ! avenc_aac")), {}, {}};
        r[QStringLiteral("clip.flv")] = {kClip,
                                         Muxed(Video(50) + QStringLiteral(" ! avenc_flv"), QStringLiteral("flvmux"),
                                               Audio(50) + QStringLiteral(" ! lamemp3enc ! mpegaudioparse")),
                                         {},
                                         {}};
        r[QStringLiteral("clip.webm")] = {
            kClip,
            Muxed(Video(50) + QStringLiteral(" ! vp8enc deadline=1"), QStringLiteral("webmmux"),
                  Audio(50, 48000) + QStringLiteral(" ! vorbisenc")),
            {},
            {}};
        // 250 video frames and 250 audio buffers at 25 per second make 10 s.
        r[QStringLiteral("clip-10s.mkv")] = {
            Info{true, true, 160, 120, 250, 10.0},
            Muxed(Video(250) + QStringLiteral(" ! x264enc speed-preset=ultrafast"), QStringLiteral("matroskamux"),
                  Audio(250) + QStringLiteral(" ! vorbisenc")),
            {},
            {}};
        // Info gives the stored width of 720, not the 1024 pixels shown after the aspect ratio is
        // applied (720 x 64 / 45).
        r[QStringLiteral("anamorphic.mkv")] = {
            Info{true, false, 720, 576, 50, 2.0},
            QStringLiteral("videotestsrc num-buffers=50 pattern=smpte horizontal-speed=2 ! "
                           "video/x-raw,width=720,height=576,framerate=25/1,pixel-aspect-ratio=64/45 ! videoconvert ! "
                           "x264enc speed-preset=ultrafast ! matroskamux ! filesink location=%1"),
            {},
            {}};
        // Muxed needs a video branch, so this pipeline is written out with the sound going
        // straight to the muxer. Width, height and frames are 0 as there is no picture.
        r[QStringLiteral("audio-only.mkv")] = {
            Info{false, true, 0, 0, 0, 2.0},
            Audio(50) + QStringLiteral(" ! vorbisenc ! matroskamux ! filesink location=%1"),
            {},
            {}};
        // The default Info, all false and 0, says that there is nothing to play in this file or
        // the next.
        r[QStringLiteral("empty.avi")] = {Info{}, {}, {}, WriteEmpty};
        r[QStringLiteral("garbage.avi")] = {Info{}, {}, {}, WriteGarbage};
        r[QStringLiteral("bgr-raw.avi")] = {Info{true, false, 160, 120, 20, 2.0}, RawBgr(160, 120), {}, {}};
        // An odd width makes the row padding matter: 161 x 3 = 483 bytes are filled up to 484,
        // while the 480 bytes of the 160-pixel clip need no fill.
        r[QStringLiteral("bgr-raw-odd.avi")] = {Info{true, false, 161, 121, 20, 2.0}, RawBgr(161, 121), {}, {}};
        // 300 frames at 30 frames/s make 10 s. The sound is cut to the same step, 48000 / 30 =
        // 1600 samples per buffer, so 300 buffers also last 10 s. Encoding at this size takes
        // longer, so the limit is 600 s, or 200 s for each of the three tries.
        Recipe bench{Info{true, true, 1920, 1080, 300, 10.0},
                     Muxed(QStringLiteral("videotestsrc num-buffers=300 pattern=smpte horizontal-speed=4 ! "
                                          "video/x-raw,width=1920,height=1080,framerate=30/1 ! videoconvert ! "
                                          "x264enc speed-preset=veryfast bitrate=8000 key-int-max=60"),
                           QStringLiteral("mp4mux"), Audio(300, 48000, 30) + QStringLiteral(" ! avenc_aac")),
                     {},
                     {},
                     600};
        r[QStringLiteral("bench-1080p30.mp4")] = bench;

        // The settings are read back from the name: "bars-h264-bt601-limited.mp4" splits into
        // "bars", "h264", "bt601" and "limited", with "mp4" as the type. colourBarVideos()
        // therefore fixes the order of the parts, and a name added there gets its recipe here.
        // ffmpeg calls the mkv container "matroska"; for the others the type is the format name.
        for (const QString& name : colourBarVideos()) {
            const QStringList parts = QFileInfo(name).completeBaseName().split(QLatin1Char('-'));
            const QString type = QFileInfo(name).suffix();
            r[name] = {Info{true, false, 240, 120, 10, 0.4},
                       {},
                       ColourBars(parts.value(1), parts.value(2), parts.value(3) == QLatin1String("full"),
                                  type == QLatin1String("mkv") ? QStringLiteral("matroska") : type),
                       {}};
        }

        // "444" in the name selects stripes by column with full chroma; other names get stripes by
        // row with 4:2:2. stripeRgb() makes its choice by the same test.
        for (const QString& name : chromaStripeVideos()) {
            const QString type = QFileInfo(name).suffix();
            r[name] = {Info{true, false, 64, 48, 10, 0.4},
                       {},
                       ChromaStripes(name.contains(QLatin1String("444")),
                                     type == QLatin1String("mkv") ? QStringLiteral("matroska") : type),
                       {}};
        }

        // Adds "numbered.<type>" to the table. codecs is split at each single space, so a doubled
        // space would hand ffmpeg an empty argument, and no option value may contain a space.
        const auto numbered = [&r](const char* type, const char* codecs) {
            r[QStringLiteral("numbered.%1").arg(QLatin1String(type))] = {
                kNumbered, {}, Numbered(QString::fromLatin1(codecs).split(QLatin1Char(' '))), {}};
        };
        // -ar 44100 resamples the tone, which the source delivers at 48000.
        numbered("mpg", "-c:v mpeg1video -b:v 800k -c:a mp2 -ar 44100 -f mpeg");
        numbered("dat", "-c:v mpeg1video -b:v 800k -c:a mp2 -ar 44100 -f mpeg");
        numbered("vob", "-c:v mpeg2video -b:v 800k -c:a ac3 -f vob");
        numbered("wmv", "-c:v wmv2 -b:v 800k -c:a wmav2 -f asf");
        // MP2 sound: an MP3 encoder's delay makes ffmpeg's AVI writer skip the second frame.
        numbered("avi", "-c:v mpeg4 -b:v 800k -c:a mp2 -f avi");
        numbered("rm", "-c:v rv20 -b:v 800k -c:a ac3 -f rm");
        numbered("rmvb", "-c:v rv20 -b:v 800k -c:a ac3 -f rm");
        numbered("mkv", "-c:v libx264 -c:a libvorbis -f matroska");
        numbered("mov", "-c:v libx264 -c:a aac -f mov");
        numbered("flv", "-c:v flv -b:v 800k -c:a libmp3lame -ar 44100 -f flv");
        numbered("mp4", "-c:v libx264 -c:a aac -f mp4");
        numbered("webm", "-c:v libvpx -b:v 800k -c:a libvorbis -f webm");
        // The counts are derived from kNumbered: 250 - 1 = 249 frames, as the last one is lost,
        // with the nominal 10 s kept.
        r[QStringLiteral("numbered-mplex.vob")] = {
            Info{true, false, 160, 120, kNumbered.frames - 1, kNumbered.seconds}, {}, {}, WriteMplexVob};
        return r;
    }();
    return recipes;
}

bool Make(const Recipe& recipe, const QString& file, const QString& name)
{
    // The first kind that is set decides: a writer function, then an ffmpeg list, then the
    // gst-launch-1.0 description.
    if (recipe.write)
        return recipe.write(file);
    if (!recipe.ffmpeg.isEmpty()) {
        // A copy, since the recipe is shared and must keep its "%1" for later calls.
        QStringList arguments = recipe.ffmpeg;
        arguments.last() = arguments.last().arg(file);
        // One run with the whole time limit. accept is not passed on, so it takes effect only for
        // gst-launch-1.0 recipes.
        return FixtureMaker::runUntilWritten(name, QStringLiteral("ffmpeg"), arguments, file, recipe.timeoutSeconds);
    }
    // An encoding pipeline that hangs at its end now and then (seen once with mplex on a
    // fresh fixture folder) is killed and run again, within the recipe's time in all.
    return FixtureMaker::runUntilWritten(name, QStringLiteral("gst-launch-1.0"),
                                         FixtureMaker::gstLaunchArguments(recipe.gstLaunch, file), file,
                                         recipe.timeoutSeconds, 3, recipe.accept);
}

}  // namespace

QString path(const QString& name)
{
    const auto found = Recipes().find(name);
    if (found == Recipes().end()) {
        qWarning().noquote() << "no fixture named" << name;
        return {};
    }
    // Make is called only when the file is missing, and before this call returns, so capturing the
    // locals by reference is enough. It is given the temporary path; name serves for the warnings.
    return FixtureMaker::path(name, [&](const QString& file) { return Make(found->second, file, name); });
}

Info info(const QString& name)
{
    const auto found = Recipes().find(name);
    // An unknown name gives the default Info without a warning, the same answer as for empty.avi.
    return found == Recipes().end() ? Info{} : found->second.info;
}

QStringList playableVideos()
{
    // Each name needs its own entry in Recipes(), and so does "numbered." with the same suffix,
    // because numberedVideos() is derived from this list.
    return {QStringLiteral("clip.mpg"),  QStringLiteral("clip.dat"), QStringLiteral("clip.vob"),
            QStringLiteral("clip.wmv"),  QStringLiteral("clip.avi"), QStringLiteral("clip.rm"),
            QStringLiteral("clip.rmvb"), QStringLiteral("clip.mkv"), QStringLiteral("clip.mov"),
            QStringLiteral("clip.flv"),  QStringLiteral("clip.mp4"), QStringLiteral("clip.webm")};
}

QByteArray rawAviFrame(const QString& path, int index)
{
    const QByteArray data = testsupport::ReadFileBytes(path);
    // Reads a little-endian 32-bit number, as RIFF stores its sizes: the bytes 10 27 00 00 give
    // 0x2710 = 10000. The top byte is made unsigned before the shift, since shifting it as an int
    // could reach the sign bit. The caller must make sure that four bytes are there.
    auto u32 = [&](qsizetype at) {
        const auto* p = reinterpret_cast<const uchar*>(data.constData() + at);
        return static_cast<quint32>(p[0] | (p[1] << 8) | (p[2] << 16) | (quint32(p[3]) << 24));
    };
    // Walk RIFF/LIST chunks down to the "movi" list, then count its video chunks.
    std::function<QByteArray(qsizetype, qsizetype, int&)> walk = [&](qsizetype at, qsizetype end, int& seen) {
        // A chunk starts with a 4-byte name and a 4-byte size, so fewer than 8 bytes left means
        // there is no further chunk.
        while (at + 8 <= end) {
            const QByteArray id = data.mid(at, 4);
            const qsizetype size = u32(at + 4);
            if (id == "RIFF" || id == "LIST") {
                const bool movi = data.mid(at + 8, 4) == "movi";
                // A list has a 4-byte type after its size, so its first child is at at + 12, while
                // the size counts from at + 8. The end is clipped to the enclosing one so that a
                // wrong size cannot lead outside it. seen is passed by reference and goes on
                // counting through nested lists.
                const QByteArray inner = walk(at + 12, std::min(at + 8 + size, end), seen);
                // A list without the frame is passed over and the walk goes on behind it, except
                // for "movi": the search ends there, found or not, so chunks after it are not
                // counted as frames.
                if (!inner.isNull() || movi)
                    return inner;
            } else if (id == "00db" || id == "00dc") {
                // Counts from 0: index 2 returns the third video chunk. A negative index matches
                // none and gives an empty result.
                if (seen++ == index)
                    return data.mid(at + 8, size);
            }
            // Chunks start at even offsets, so an odd size is followed by one fill byte that the
            // size does not count: size 483 moves on by 8 + 483 + 1 = 492.
            at += 8 + size + (size & 1);
        }
        return QByteArray();
    };
    int seen = 0;
    return walk(0, data.size(), seen);
}

}  // namespace Fixtures

namespace Fixtures {

int numberedFrameIndex(const QByteArray& frame, int width, int height, int stride)
{
    // Refuses frames smaller than the numbered clips' 160 x 120 and buffers too short for their
    // rows, so that the pixel access below stays inside the data. The product is formed in
    // qsizetype to keep it from overflowing int.
    if (width < 160 || height < 120 || frame.size() < static_cast<qsizetype>(stride) * height)
        return -1;
    // Green of the pixel at (x, y), y counted from the top of the bottom-up frame.
    return FrameNumbers::read(width, height, [&](int x, int y) {
        // The top row is stored last: with height 120 and stride 480, pixel (2, 0) has its green
        // at 119 x 480 + 2 x 3 + 1 = 57127. The + 1 skips blue in the BGR order. The cast keeps
        // values above 127 from turning negative where char is signed.
        return static_cast<uchar>(frame[static_cast<qsizetype>(height - 1 - y) * stride + x * 3 + 1]);
    });
}

QStringList numberedVideos()
{
    QStringList names;
    // Only the suffix is taken over, so "clip.mpg" gives "numbered.mpg". numbered-mplex.vob is not
    // in this list and has to be asked for by name.
    for (const QString& clip : playableVideos())
        names << QStringLiteral("numbered.") + QFileInfo(clip).suffix();
    return names;
}

}  // namespace Fixtures

namespace Fixtures {

std::vector<Rgb> colourBarRgb()
{
    // Bar i covers the columns 40 x i to 40 x i + 39. ColourBars draws from this list, so a new
    // colour widens the clips, and the width of 240 in their Info must follow.
    return {{180, 120, 100}, {100, 150, 120}, {110, 110, 170}, {235, 235, 235}, {20, 20, 20}, {128, 128, 128}};
}

QStringList colourBarVideos()
{
    QStringList names;
    // 2 codecs x 2 matrices x 2 ranges x 3 types give 24 names. Recipes() takes the parts by their
    // position between the hyphens, so their order must not change and no part may contain a
    // hyphen.
    for (const char* codec : {"h264", "h265"})
        for (const char* matrix : {"bt601", "bt709"})
            for (const char* range : {"limited", "full"})
                for (const char* type : {"mp4", "mkv", "mov"})
                    names << QStringLiteral("bars-%1-%2-%3.%4")
                                 .arg(QLatin1String(codec), QLatin1String(matrix), QLatin1String(range),
                                      QLatin1String(type));
    return names;
}

QStringList chromaStripeVideos()
{
    // The "444" or "422" in a name is more than a label: the recipe and stripeRgb() both go by it.
    return {QStringLiteral("stripes-mjpeg-444.mkv"), QStringLiteral("stripes-mjpeg-444.mov"),
            QStringLiteral("stripes-mjpeg-422.avi"), QStringLiteral("stripes-mjpeg-422.mkv")};
}

Rgb stripeRgb(const QString& name, int x, int y)
{
    // In a 444 clip x = 3 is red and x = 2 blue, whatever y is; in a 422 clip y decides. y counts
    // from the top, as in the filter that draws the stripes. For a bottom-up frame of 48 rows it
    // has to be turned round first, since 47 - y is odd where y is even and the colours would be
    // swapped.
    const bool red = (name.contains(QLatin1String("444")) ? x : y) % 2 == 1;
    return red ? Rgb{255, 0, 0} : Rgb{0, 0, 255};
}

}  // namespace Fixtures
