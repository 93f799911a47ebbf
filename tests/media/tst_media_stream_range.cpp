// The full-range flag read out of H.264 and H.265 sequence parameter sets and decoder
// configuration records, on streams that x264 and x265 write at test time with the
// encoder options that take the parsers down their different paths. ffprobe's reading
// of each raw stream is the reference. Every prefix of a set or record reads as
// nothing or as the whole does; records with bytes overwritten (lengths pointing past
// their end) are read without a read outside them.

#include "media/H264FullRange.h"
#include "media/H265FullRange.h"

#include "FixtureMaker.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <optional>

namespace {

using Reader = std::optional<bool> (*)(const uint8_t*, size_t);

bool IsH265(const QString& codec)
{
    return codec == QLatin1String("h265");
}

// The range ffprobe reads from a raw stream's parameter sets: "pc", "tv" or "unknown".
QString ProbedRange(const QString& file)
{
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                 QStringLiteral("v:0"), QStringLiteral("-show_entries"), QStringLiteral("stream=color_range"),
                 QStringLiteral("-of"), QStringLiteral("default=nw=1:nk=1"), file});
    if (!probe.waitForFinished(60000))
        return {};
    return QString::fromLatin1(probe.readAllStandardOutput()).trimmed();
}

// The named stream in the fixture folder, made by ffmpeg with arguments (the output last)
// when missing.
QString Made(const QString& name, const QStringList& arguments)
{
    return FixtureMaker::path(name, [&](const QString& file) {
        return FixtureMaker::runUntilWritten(
            name, QStringLiteral("ffmpeg"),
            QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")} + arguments +
                QStringList{file},
            file, 120);
    });
}

// The first NAL unit of the given type in an Annex B byte stream, header included.
QByteArray FirstNal(const QByteArray& stream, bool h265, int type)
{
    qsizetype at = 0;
    while ((at = stream.indexOf(QByteArray("\0\0\1", 3), at)) >= 0) {
        const qsizetype start = at + 3;
        qsizetype end = stream.indexOf(QByteArray("\0\0\1", 3), start);
        if (end < 0)
            end = stream.size();
        else if (stream[end - 1] == 0)
            --end;  // a four-byte start code follows
        if (start < stream.size()) {
            const int nalType =
                h265 ? (static_cast<uchar>(stream[start]) >> 1) & 0x3f : static_cast<uchar>(stream[start]) & 0x1f;
            if (nalType == type)
                return stream.mid(start, end - start);
        }
        at = start;
    }
    return {};
}

// The payload of the first box of the given type (avcC, hvcC) in an MP4 file.
QByteArray BoxPayload(const QByteArray& file, const char* type)
{
    const qsizetype at = file.indexOf(type);
    if (at < 4)
        return {};
    const auto* size = reinterpret_cast<const uchar*>(file.constData() + at - 4);
    const qsizetype length = (qsizetype(size[0]) << 24) | (size[1] << 16) | (size[2] << 8) | size[3];
    return length >= 8 && at - 4 + length <= file.size() ? file.mid(at + 4, length - 8) : QByteArray();
}

std::optional<bool> Read(Reader reader, const QByteArray& bytes, qsizetype length)
{
    return reader(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(length));
}

QString Describe(std::optional<bool> full)
{
    return full ? (*full ? QStringLiteral("full") : QStringLiteral("limited")) : QStringLiteral("none");
}

// Every prefix of `bytes` reads as nothing or as the whole does.
void CheckPrefixes(Reader reader, const QByteArray& bytes, std::optional<bool> whole, const char* what)
{
    for (qsizetype length = 0; length < bytes.size(); ++length) {
        const std::optional<bool> part = Read(reader, bytes, length);
        QVERIFY2(!part || part == whole, qPrintable(QStringLiteral("%1 cut at %2 of %3 bytes reads %4, whole %5")
                                                        .arg(QLatin1String(what))
                                                        .arg(length)
                                                        .arg(bytes.size())
                                                        .arg(Describe(part), Describe(whole))));
    }
}

}  // namespace

class TestStreamRange : public QObject {
    Q_OBJECT
private slots:
    void rangeFlag_data()
    {
        QTest::addColumn<QString>("codec");
        QTest::addColumn<QStringList>("options");
        const QString h264 = QStringLiteral("h264");
        const QString h265 = QStringLiteral("h265");
        const auto x265 = [](const char* params) {
            return QStringList{QStringLiteral("-x265-params"),
                               QStringLiteral("log-level=error:") + QLatin1String(params)};
        };
        const QStringList size{QStringLiteral("-s"), QStringLiteral("250x122")};
        const QStringList aspect{QStringLiteral("-vf"), QStringLiteral("setsar=64/45")};
        QTest::newRow("H.264 high") << h264 << QStringList();
        QTest::newRow("H.264 baseline") << h264
                                        << QStringList{QStringLiteral("-profile:v"), QStringLiteral("baseline")};
        QTest::newRow("H.264 4:4:4 lossless") << h264
                                              << QStringList{QStringLiteral("-qp"), QStringLiteral("0"),
                                                             QStringLiteral("-pix_fmt"), QStringLiteral("yuv444p")};
        QTest::newRow("H.264 no B-frames") << h264 << QStringList{QStringLiteral("-bf"), QStringLiteral("0")};
        QTest::newRow("H.264 cropped 250 x 122") << h264 << size;
        QTest::newRow("H.264 extended aspect ratio") << h264 << aspect;
        QTest::newRow("H.265 main") << h265 << QStringList();
        QTest::newRow("H.265 4:4:4 lossless")
            << h265 << QStringList{QStringLiteral("-pix_fmt"), QStringLiteral("yuv444p")} + x265("lossless=1");
        QTest::newRow("H.265 default scaling lists") << h265 << x265("scaling-list=default");
        QTest::newRow("H.265 temporal layers") << h265 << x265("temporal-layers=1");
        QTest::newRow("H.265 cropped 250 x 122") << h265 << size;
        QTest::newRow("H.265 extended aspect ratio") << h265 << aspect;
    }

    // Each stream written untagged, limited and full range: the flag read from the raw
    // stream's set and from the MP4 record is what ffprobe reads. (A parse that lost its
    // place could still land on a set bit; the three versions differ in the flag alone.)
    void rangeFlag()
    {
        QFETCH(QString, codec);
        QFETCH(QStringList, options);
        const bool h265 = IsH265(codec);
        for (const char* range : {"", "tv", "pc"}) {
            QString stem = QStringLiteral("stream-range-%1-%2")
                               .arg(QString::fromLatin1(QTest::currentDataTag()),
                                    *range ? QLatin1String(range) : QLatin1String("untagged"));
            stem.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9.-]")), QStringLiteral("_"));
            QStringList arguments{QStringLiteral("-f"),   QStringLiteral("lavfi"),
                                  QStringLiteral("-i"),   QStringLiteral("testsrc2=size=160x120:rate=25:duration=0.4"),
                                  QStringLiteral("-c:v"), h265 ? QStringLiteral("libx265") : QStringLiteral("libx264")};
            arguments << options;
            // A matrix tag too: an encoder leaves out the video signal type that would
            // carry a limited range alone.
            if (*range)
                arguments << QStringLiteral("-color_range") << QLatin1String(range) << QStringLiteral("-colorspace")
                          << QStringLiteral("bt709");
            arguments << QStringLiteral("-f") << (h265 ? QStringLiteral("hevc") : QStringLiteral("h264"));
            const QString raw = Made(stem + (h265 ? QStringLiteral(".hevc") : QStringLiteral(".h264")), arguments);
            QVERIFY(!raw.isEmpty());
            const QString mp4 = Made(stem + QStringLiteral(".mp4"),
                                     {QStringLiteral("-i"), raw, QStringLiteral("-c"), QStringLiteral("copy"),
                                      QStringLiteral("-f"), QStringLiteral("mp4")});
            QVERIFY(!mp4.isEmpty());
            checkStream(h265, raw, mp4, QLatin1String(range));
            if (QTest::currentTestFailed())
                return;
        }
    }

    void badInput_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("one byte") << QByteArray("\x67", 1);
        QTest::newRow("H.264 set header only") << QByteArray("\x67\x64\x00\x1f", 4);
        QTest::newRow("H.265 set header only") << QByteArray("\x42\x01\x01\x01", 4);
        QTest::newRow("all zeros") << QByteArray(64, '\0');
        QTest::newRow("all ones") << QByteArray(64, char(0xff));
        QTest::newRow("H.265 set of zeros") << QByteArray("\x42\x01", 2) + QByteArray(64, '\0');
        QTest::newRow("record of ones") << QByteArray(1, char(0x01)) + QByteArray(64, char(0xff));
        // A scaling list whose delta is far outside -128 to 127 (the sum overflowed once).
        QTest::newRow("H.264 scaling delta out of range")
            << QByteArray::fromBase64("Z/RDR7dMZ6ysrKysrKysrB+s9ExnAAAAAf///wlnt7clJQ==");
        QTest::newRow("emulation prevention bytes only")
            << QByteArray("\x42\x01\x00\x00\x03\x00\x00\x03\x00\x00\x03", 11);
    }

    // Streams no encoder wrote: no answer, nothing read outside the bytes.
    void badInput()
    {
        QFETCH(QByteArray, bytes);
        const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
        const auto size = static_cast<size_t>(bytes.size());
        QVERIFY(!media::H264SpsFullRange(data, size));
        QVERIFY(!media::H265SpsFullRange(data, size));
        QVERIFY(!media::AvcConfigFullRange(data, size));
        QVERIFY(!media::HevcConfigFullRange(data, size));
    }

private:
    // The stream written as `requested` (pc, tv, or empty for untagged: some encoders
    // signal limited range then, some nothing) reads as ffprobe reads it, whole and cut.
    void checkStream(bool h265, const QString& raw, const QString& mp4, const QString& requested)
    {
        const QString probed = ProbedRange(raw);
        if (!requested.isEmpty())
            QCOMPARE(probed, requested);
        QVERIFY2(probed == QLatin1String("pc") || probed == QLatin1String("tv") || probed == QLatin1String("unknown"),
                 qPrintable(probed));
        const std::optional<bool> expected =
            probed == QLatin1String("unknown") ? std::nullopt : std::optional<bool>(probed == QLatin1String("pc"));

        QFile rawFile(raw);
        QVERIFY(rawFile.open(QIODevice::ReadOnly));
        const QByteArray sps = FirstNal(rawFile.readAll(), h265, h265 ? 33 : 7);
        QVERIFY(!sps.isEmpty());
        const Reader setReader = h265 ? &media::H265SpsFullRange : &media::H264SpsFullRange;
        QCOMPARE(Describe(Read(setReader, sps, sps.size())), Describe(expected));

        QFile mp4File(mp4);
        QVERIFY(mp4File.open(QIODevice::ReadOnly));
        const QByteArray record = BoxPayload(mp4File.readAll(), h265 ? "hvcC" : "avcC");
        QVERIFY(!record.isEmpty());
        const Reader recordReader = h265 ? &media::HevcConfigFullRange : &media::AvcConfigFullRange;
        QCOMPARE(Describe(Read(recordReader, record, record.size())), Describe(expected));

        CheckPrefixes(setReader, sps, expected, "parameter set");
        CheckPrefixes(recordReader, record, expected, "record");
        // The set handed to the other codec's reader.
        QVERIFY(!Read(h265 ? &media::H264SpsFullRange : &media::H265SpsFullRange, sps, sps.size()));

        // Each pair of bytes of the record set to ff ff (a length pointing past the end,
        // among others): any answer, but AddressSanitizer sees every read stay inside.
        for (qsizetype at = 0; at + 1 < record.size(); ++at) {
            QByteArray broken = record;
            broken[at] = char(0xff);
            broken[at + 1] = char(0xff);
            const std::optional<bool> read = Read(recordReader, broken, broken.size());
            Q_UNUSED(read);
        }
    }
};

QTEST_MAIN(TestStreamRange)
#include "tst_media_stream_range.moc"
