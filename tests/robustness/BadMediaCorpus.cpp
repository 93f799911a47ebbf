/*
 * Builds a folder of cut, random, mislabelled, oddly sized and unevenly timed media files and
 * returns their names and paths. Make runs one recipe after another through its local add, which
 * notes a failed recipe with an empty path and carries on, so a missing encoder costs one entry
 * and not the whole set. Recipes write bytes directly, copy a fixture, run ffmpeg or gst-launch
 * through FixtureMaker, or take a finished AVI and let PatchAviFrameSize overwrite the size in its
 * headers. The random files draw on one seeded generator, so their bytes depend on the order in
 * which they are made. Files from a folder named in the environment are listed last, as they are.
 */
#include "BadMediaCorpus.h"

#include "FileBytes.h"
#include "FixtureMaker.h"
#include "Fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QtDebug>

#include <functional>

namespace BadMedia {

namespace {

using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

bool Ffmpeg(QStringList arguments, const QString& out, const QString& name)
{
    // The prepends work backwards: the command line becomes "-v error -y", the caller's arguments,
    // then the output. The output has to be last, because ffmpeg applies options to the file that
    // follows them.
    arguments.prepend(QStringLiteral("-y"));
    arguments.prepend(QStringLiteral("error"));
    arguments.prepend(QStringLiteral("-v"));
    arguments << out;
    return FixtureMaker::runUntilWritten(name, QStringLiteral("ffmpeg"), arguments, out, 120);
}

// 25 frames of moving bars in a size; "%1" stands for the output file.
QString Frames(int width, int height)
{
    // 25 frames at 25 per second make one second of video. The videoconvert at the end lets each
    // caller demand its own pixel format in the next step.
    return QStringLiteral("videotestsrc num-buffers=25 pattern=smpte horizontal-speed=2 ! video/x-raw,width=") +
           QString::number(width) + QStringLiteral(",height=") + QString::number(height) +
           QStringLiteral(",framerate=25/1 ! videoconvert");
}

// The parts are joined with + and not with arg, which would fill the %1 that has to remain for the
// output file.
QString Raw(int width, int height, const QString& mux)
{
    return Frames(width, height) + QStringLiteral(" ! video/x-raw,format=BGR ! ") + mux +
           QStringLiteral(" ! filesink location=%1");
}

// x264 takes odd sizes only in 4:4:4.
QString H264(int width, int height)
{
    return Frames(width, height) + QStringLiteral(
                                       " ! video/x-raw,format=Y444 ! x264enc speed-preset=ultrafast ! matroskamux ! "
                                       "filesink location=%1");
}

bool GstLaunchTo(const QString& description, const QString& out, const QString& name)
{
    return FixtureMaker::runUntilWritten(name, QStringLiteral("gst-launch-1.0"),
                                         FixtureMaker::gstLaunchArguments(description, out), out, 120);
}

// Reads four bytes, lowest first; the caller makes sure that they exist. The last byte is widened
// to unsigned before the shift, since 0x80 or more moved up 24 places would run into the sign bit
// of an int.
quint32 U32(const QByteArray& d, qsizetype at)
{
    const auto* p = reinterpret_cast<const uchar*>(d.constData() + at);
    return static_cast<quint32>(p[0] | (p[1] << 8) | (p[2] << 16) | (quint32(p[3]) << 24));
}

// Writes the lowest byte first, so 16384 becomes 00 40 00 00. The four bytes must already exist.
void Put32(QByteArray& d, qsizetype at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        d[at + i] = static_cast<char>(v >> (8 * i));
}

void Put16(QByteArray& d, qsizetype at, quint16 v)
{
    d[at] = static_cast<char>(v);
    d[at + 1] = static_cast<char>(v >> 8);
}

}  // namespace

// Changes the size that an AVI claims without touching its frames. It returns true once the main
// header, the first video stream's header and that stream's format have all been changed. On false
// the array may be partly changed, so callers must not write it out. The stream header has 16-bit
// fields, so sizes above 65535 would be cut there.
bool PatchAviFrameSize(QByteArray& avi, int width, int height)
{
    bool mainHeader = false, streamHeader = false, bitmapHeader = false;
    bool inVideoStream = false;
    // Walks RIFF/LIST chunks; the movi list holds no headers and is skipped.
    std::function<void(qsizetype, qsizetype)> walk = [&](qsizetype at, qsizetype end) {
        // A chunk starts with a four-byte id and a four-byte size, so fewer than eight bytes left
        // cannot be one. A chunk that claims to run past the array ends the walk at its level,
        // which keeps the reads and writes below inside the data.
        while (at + 8 <= end) {
            const QByteArray id = avi.mid(at, 4);
            const qsizetype size = U32(avi, at + 4);
            const qsizetype data = at + 8;
            if (data + size > avi.size())
                return;
            if (id == "RIFF" || id == "LIST") {
                // The first four bytes of a RIFF or LIST chunk name its kind, so the chunks inside
                // it start at data + 4.
                if (avi.mid(data, 4) != "movi")
                    walk(data + 4, data + size);
            } else if (id == "avih" && size >= 40 && !mainHeader) {
                // Width and height are the fields at 32 and 36; the test for at least 40 bytes
                // covers the end of the second one.
                Put32(avi, data + 32, static_cast<quint32>(width));
                Put32(avi, data + 36, static_cast<quint32>(height));
                mainHeader = true;
            } else if (id == "strh" && size >= 56) {
                // A strf chunk does not say what kind of stream it describes, so the strh before
                // it has to be remembered. An audio strh clears the flag, which keeps the audio
                // format from being overwritten as if it were a bitmap header.
                inVideoStream = !streamHeader && avi.mid(data, 4) == "vids";
                if (inVideoStream) {
                    // The stream's frame rectangle: left, top, right and bottom, two bytes each.
                    // It ends at byte 56, hence the size check above.
                    Put16(avi, data + 48, 0);
                    Put16(avi, data + 50, 0);
                    Put16(avi, data + 52, static_cast<quint16>(width));
                    Put16(avi, data + 54, static_cast<quint16>(height));
                    streamHeader = true;
                }
            } else if (id == "strf" && size >= 40 && inVideoStream && !bitmapHeader) {
                Put32(avi, data + 4, static_cast<quint32>(width));
                Put32(avi, data + 8, static_cast<quint32>(height));
                const quint32 bitCount =
                    static_cast<quint8>(avi[data + 14]) | (static_cast<quint8>(avi[data + 15]) << 8);
                // Rows of a bitmap are padded to whole groups of four bytes. At 24 bits and a
                // width of 16384 a row has 393216 bits, or 49152 bytes, and 16384 rows make
                // 805306368 bytes, which still fits the 32-bit field.
                const quint64 stride = (quint64{bitCount} * static_cast<quint64>(width) + 31) / 32 * 4;
                Put32(avi, data + 20, static_cast<quint32>(stride * static_cast<quint64>(height)));
                bitmapHeader = true;
                inVideoStream = false;
            }
            // Chunks start at even offsets and the size leaves out the padding byte, so a chunk of
            // 5 bytes is followed by the next one after 6.
            at = data + size + (size & 1);
        }
    };
    walk(0, avi.size());
    return mainHeader && streamHeader && bitmapHeader;
}

QList<Item> Make(const QString& folder)
{
    const QDir dir(folder);
    QList<Item> items;
    // Runs the recipe at once, so recipes may capture loop variables by reference. The file must
    // also exist afterwards: a recipe that reports success without leaving one counts as failed.
    auto add = [&](const QString& name, const std::function<bool(const QString&)>& make) {
        const QString path = dir.filePath(name);
        const bool made = make(path) && QFileInfo::exists(path);
        if (!made)
            qWarning().noquote() << "bad-media file" << name << "could not be made";
        items.push_back(Item{name, made ? path : QString()});
    };

    const QStringList types = Fixtures::playableVideos();
    for (const int percent : {10, 60}) {
        for (const QString& type : types) {
            add(QStringLiteral("trunc%1-%2").arg(percent).arg(type), [&](const QString& out) {
                const QByteArray whole = ReadFileBytes(Fixtures::path(type));
                // A fixture of 1000 bytes is cut to its first 100 or 600. An unreadable or empty
                // fixture fails here instead of passing as a cut file of no length.
                return !whole.isEmpty() && WriteFileBytes(out, whole.left(whole.size() * percent / 100));
            });
        }
    }
    // One generator serves the whole loop, so each file continues the sequence and gets other
    // bytes than the one before. The fixed seed repeats them on the next run as long as the list
    // of types stays the same.
    QRandomGenerator random(kRandomSeed);
    for (const QString& type : types) {
        const QString extension = QFileInfo(type).suffix();
        add(QStringLiteral("random.%1").arg(extension), [&](const QString& out) {
            QByteArray bytes(64 * 1024, Qt::Uninitialized);
            // The count is in 32-bit words: 65536 bytes are 16384 of them.
            random.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
            return WriteFileBytes(out, bytes);
        });
    }
    add(QStringLiteral("zero-bytes.avi"), [](const QString& out) { return WriteFileBytes(out, QByteArray()); });
    add(QStringLiteral("text.avi"), [](const QString& out) {
        QByteArray text;
        for (int i = 0; i < 200; ++i)
            text += "This is a plain text file with the name of a video. Line " + QByteArray::number(i) + ".\n";
        return WriteFileBytes(out, text);
    });
    // QFile::copy does not overwrite, so this item needs a folder that does not hold the file from
    // an earlier run.
    add(QStringLiteral("audio-only.mkv"),
        [](const QString& out) { return QFile::copy(Fixtures::path(QStringLiteral("audio-only.mkv")), out); });
    add(QStringLiteral("1x1-raw.avi"), [](const QString& out) {
        return Ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                       QStringLiteral("testsrc=size=1x1:rate=25:duration=1"), QStringLiteral("-c:v"),
                       QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"), QStringLiteral("bgr24")},
                      out, QStringLiteral("1x1-raw.avi"));
    });
    add(QStringLiteral("1x1-raw.mkv"), [](const QString& out) {
        return GstLaunchTo(Raw(1, 1, QStringLiteral("matroskamux")), out, QStringLiteral("1x1-raw.mkv"));
    });
    add(QStringLiteral("1x1-h264.mkv"),
        [](const QString& out) { return GstLaunchTo(H264(1, 1), out, QStringLiteral("1x1-h264.mkv")); });
    // An odd width makes row padding matter: 321 pixels of 3 bytes are 963 bytes, stored as 964. A
    // reader that assumes tightly packed rows would drift by a byte per row.
    add(QStringLiteral("321x241-raw.avi"), [](const QString& out) {
        return GstLaunchTo(Raw(321, 241, QStringLiteral("avimux")), out, QStringLiteral("321x241-raw.avi"));
    });
    add(QStringLiteral("321x241-h264.mkv"),
        [](const QString& out) { return GstLaunchTo(H264(321, 241), out, QStringLiteral("321x241-h264.mkv")); });
    // The headers promise frames of 16384 by 16384 while the stored frames keep their small size,
    // so a reader that trusts the headers would expect far more data than there is.
    add(QStringLiteral("claims-16384-raw.avi"), [](const QString& out) {
        QByteArray avi = ReadFileBytes(Fixtures::path(QStringLiteral("bgr-raw.avi")));
        return PatchAviFrameSize(avi, 16384, 16384) && WriteFileBytes(out, avi);
    });
    add(QStringLiteral("claims-16384-mjpeg.avi"), [](const QString& out) {
        const QString plain = out + QStringLiteral(".plain");
        const bool made = GstLaunchTo(Frames(160, 120) + QStringLiteral(" ! jpegenc ! avimux ! filesink location=%1"),
                                      plain, QStringLiteral("claims-16384-mjpeg.avi"));
        QByteArray avi = ReadFileBytes(plain);
        // The intermediate file is removed before the result is judged, so a failed recipe does
        // not leave it in the folder.
        QFile::remove(plain);
        return made && PatchAviFrameSize(avi, 16384, 16384) && WriteFileBytes(out, avi);
    });
    // Frames 0, 1 and 2 fall at 0, 65 and 80 ms, frame 29 at 1185 and frame 30 at 2000.
    // Passthrough mode keeps these times; at a constant rate ffmpeg would repeat or drop frames to
    // even them out.
    add(QStringLiteral("vfr.mkv"), [](const QString& out) {
        // Frame times in milliseconds (the encoder's and the muxer's time base): 65 and
        // 15 ms apart in turn, and 0.8 s missing after frame 30.
        return Ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                       QStringLiteral("testsrc=size=160x120:rate=25:duration=2"), QStringLiteral("-vf"),
                       QStringLiteral("settb=1/1000,setpts='(N*0.04+mod(N\\,2)*0.025+gte(N\\,30)*0.8)/TB'"),
                       QStringLiteral("-fps_mode"), QStringLiteral("passthrough"), QStringLiteral("-enc_time_base:v"),
                       QStringLiteral("1:1000"), QStringLiteral("-c:v"), QStringLiteral("libx264"),
                       QStringLiteral("-preset"), QStringLiteral("ultrafast")},
                      out, QStringLiteral("vfr.mkv"));
    });

    // These files are listed where they lie, not copied, and sorted by name so that the order is
    // the same on each run. Subfolders are not searched, and a folder that does not exist adds
    // nothing.
    const QString extra = qEnvironmentVariable("OSTREVIN_EXTRA_MEDIA");
    if (!extra.isEmpty()) {
        const QDir extraDir(extra);
        for (const QFileInfo& file : extraDir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name))
            items.push_back(Item{QStringLiteral("extra/") + file.fileName(), file.absoluteFilePath()});
    }
    return items;
}

}  // namespace BadMedia
