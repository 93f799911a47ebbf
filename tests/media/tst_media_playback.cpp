// Real pipelines over every file type a user opens: each plays with sound and
// frames, the frames reach the grabber bottom-up and the preview right side up;
// audio-only and unrenderable files leave the preview black.

#include "Fixtures.h"
#include "MediaTestKit.h"
#include "media/VideoRenderer.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using media::GraphState;
using media::RenderResult;
using mediatest::Rig;

namespace {

// An audio sink that writes what reaches it, in step with the clock, as 8 kHz
// 16-bit stereo: 32000 bytes per second of sound.
constexpr int kCapturedBytesPerSecond = 8000 * 2 * 2;

// Sound that must reach the capturing sink: 1.5 s of the 2 s clips. The synchronised
// sink drops what arrives too late, and instrumented builds run several times slower,
// so there only some sound is required.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr qint64 kSoundRequired = 1;
#else
constexpr qint64 kSoundRequired = kCapturedBytesPerSecond * 3 / 2;
#endif

void CaptureAudioInto(const QString& file)
{
    const QString description = QStringLiteral(
                                    "audioconvert ! audioresample ! audio/x-raw,format=S16LE,channels=2,rate=8000 ! "
                                    "filesink sync=true location=\"%1\"")
                                    .arg(file);
    qputenv("OSTREVIN_AUDIO_SINK", description.toUtf8());
}

int StrideOf(int width)
{
    return ((24 * width + 31) / 32) * 4;
}

}  // namespace

class MediaPlayback : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void everyTypePlaysWithSoundAndFrames_data();
    void everyTypePlaysWithSoundAndFrames();
    void audioOnlyPlaysWithBlackPreview();
    void unrenderableFileFailsQuietly_data();
    void unrenderableFileFailsQuietly();
    void rawFramesArriveByteForByte_data();
    void rawFramesArriveByteForByte();

private:
    QTemporaryDir m_scratch;
};

void MediaPlayback::initTestCase()
{
    QVERIFY(m_scratch.isValid());
    // Make the fixtures before any timing starts.
    for (const QString& name : Fixtures::playableVideos())
        QVERIFY2(!Fixtures::path(name).isEmpty(), qPrintable(name));
}

void MediaPlayback::init()
{
    mediatest::UseSilentAudioSink();
}

void MediaPlayback::everyTypePlaysWithSoundAndFrames_data()
{
    QTest::addColumn<QString>("name");
    for (const QString& name : Fixtures::playableVideos())
        QTest::newRow(qPrintable(name)) << name;
}

void MediaPlayback::everyTypePlaysWithSoundAndFrames()
{
    QFETCH(QString, name);
    const Fixtures::Info info = Fixtures::info(name);
    const QString audioFile = m_scratch.filePath(name + QStringLiteral(".pcm"));
    CaptureAudioInto(audioFile);

    Rig rig;
    QCOMPARE(rig.open(Fixtures::path(name)), RenderResult::Ok);
    QCOMPARE(rig.graph.Inspect().videoStreams, 1);
    QCOMPARE(rig.graph.Inspect().audioStreams, 1);
    // The preview stays black until the play notice places the video.
    QVERIFY(!rig.window.Placed());
    QVERIFY(mediatest::IsBlack(rig.window.grab().toImage()));

    // The grabber's connection: bottom-up 24-bit BGR in the video's frame size.
    const std::optional<media::ConnectedFormat> format = rig.grabber.GetConnectedMediaType();
    QVERIFY(format.has_value());
    QCOMPARE(format->width, info.width);
    QCOMPARE(format->height, info.height);
    QCOMPARE(format->bitCount, uint16_t{24});
    QCOMPARE(format->sizeImage, uint32_t(StrideOf(info.width) * info.height));
    QCOMPARE(format->block, media::ConnectedFormat::Block::VideoInfo);
    QCOMPARE(format->blockSize, 88u);

    QVERIFY(rig.graph.PlayGraph());
    QCOMPARE(rig.graph.GetGraphState(), GraphState::Playing);
    QVERIFY(rig.window.Placed());
    QVERIFY2(rig.waitForComplete(20000), qPrintable(rig.receiver.log.join(QStringLiteral(", "))));

    // Every frame passed the grabber once and the preview saw frames too.
    QVERIFY2(rig.frames.count() >= info.frames - 3 && rig.frames.count() <= info.frames + 3,
             qPrintable(QStringLiteral("%1 frames").arg(rig.frames.count())));
    QVERIFY(rig.window.Renderer()->PresentedCount() > 0);
    // The sound reached the audio sink in full. On a heavily loaded machine the
    // synchronised sink can come out short once; a second playing of the file tells that
    // from a fault that loses sound every time.
    if (!QTest::qWaitFor([&] { return QFileInfo(audioFile).size() >= kSoundRequired; }, 10000)) {
        qWarning().noquote() << name << ":" << QFileInfo(audioFile).size() << "bytes of sound; playing it once more";
        const QString again = audioFile + QStringLiteral(".again");
        CaptureAudioInto(again);
        Rig second;
        QCOMPARE(second.open(Fixtures::path(name)), RenderResult::Ok);
        QVERIFY(second.graph.PlayGraph());
        QVERIFY(second.waitForComplete(20000));
        QTRY_VERIFY2_WITH_TIMEOUT(QFileInfo(again).size() >= kSoundRequired,
                                  qPrintable(QStringLiteral("%1 bytes of sound").arg(QFileInfo(again).size())), 10000);
    }

    // SMPTE bars: bright bars at the top of the picture, dark strips at the bottom.
    // Bottom-up rows put the dark ones first in the grabber's buffer.
    const QByteArray first = rig.frames.firstFrame();
    const int stride = StrideOf(info.width);
    QCOMPARE(first.size(), stride * info.height);
    QVERIFY(mediatest::RowMean(first, stride, 2) + 30 < mediatest::RowMean(first, stride, info.height - 3));
    // The preview shows the picture right side up.
    const QImage preview = rig.window.grab().toImage();
    QVERIFY(!mediatest::IsBlack(preview));
    QVERIFY(mediatest::BandMean(preview, 0, 40) > mediatest::BandMean(preview, 160, 187) + 30);

    // At the end of the media the graph stays playing.
    QCOMPARE(rig.graph.GetGraphState(), GraphState::Playing);
}

void MediaPlayback::audioOnlyPlaysWithBlackPreview()
{
    const QString audioFile = m_scratch.filePath(QStringLiteral("audio-only.pcm"));
    CaptureAudioInto(audioFile);
    Rig rig;
    QCOMPARE(rig.open(Fixtures::path(QStringLiteral("audio-only.mkv"))), RenderResult::Ok);
    QCOMPARE(rig.graph.Inspect().videoStreams, 0);
    QCOMPARE(rig.graph.Inspect().audioStreams, 1);
    QVERIFY(rig.graph.PlayGraph());
    QVERIFY(!rig.window.Placed());
    QVERIFY(rig.waitForComplete(20000));

    QVERIFY(QFileInfo(audioFile).size() >= kSoundRequired);
    QCOMPARE(rig.frames.count(), 0);
    QVERIFY(!rig.grabber.GetConnectedMediaType().has_value());
    QVERIFY(mediatest::IsBlack(rig.window.grab().toImage()));
}

void MediaPlayback::unrenderableFileFailsQuietly_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("zero bytes") << Fixtures::path(QStringLiteral("empty.avi"));
    QTest::newRow("random bytes") << Fixtures::path(QStringLiteral("garbage.avi"));
    QTest::newRow("no such file") << m_scratch.filePath(QStringLiteral("missing.avi"));
}

void MediaPlayback::unrenderableFileFailsQuietly()
{
    QFETCH(QString, file);
    Rig rig;
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(rig.open(file), RenderResult::Failed);
    // It failed on what GStreamer said, well before the render's time-out.
    QVERIFY2(clock.elapsed() < 3000, qPrintable(QStringLiteral("%1 ms").arg(clock.elapsed())));
    QCOMPARE(rig.receiver.notices(), (QStringList{QStringLiteral("Active 1"), QStringLiteral("FileRendering")}));

    // The opening goes on as usual: play, then nothing arrives and the preview stays black.
    rig.graph.PlayGraph();
    rig.graph.SetGraphVolume(1000);
    QTest::qWait(300);
    // GStreamer refuses to run a pipeline with nothing rendered: it stays stopped, so
    // the pause button and the captures have nothing to act on.
    QCOMPARE(rig.graph.GetGraphState(), GraphState::Stopped);
    QCOMPARE(rig.frames.count(), 0);
    QVERIFY(!rig.window.Placed());
    QVERIFY(mediatest::IsBlack(rig.window.grab().toImage()));
    int64_t duration = 0;
    QVERIFY(!rig.graph.GetDuration(duration));

    clock.restart();
    rig.graph.StopAndClearGraph();
    rig.graph.setActive(false);
    QVERIFY(clock.elapsed() < 3000);
}

void MediaPlayback::rawFramesArriveByteForByte_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("160 x 120") << QStringLiteral("bgr-raw.avi");
    QTest::newRow("161 x 121, padded rows") << QStringLiteral("bgr-raw-odd.avi");
}

void MediaPlayback::rawFramesArriveByteForByte()
{
    QFETCH(QString, name);
    const QString file = Fixtures::path(name);
    const Fixtures::Info info = Fixtures::info(name);
    Rig rig;
    QCOMPARE(rig.open(file), RenderResult::Ok);
    const std::optional<media::ConnectedFormat> format = rig.grabber.GetConnectedMediaType();
    QVERIFY(format.has_value());
    QCOMPARE(format->sizeImage, uint32_t(StrideOf(info.width) * info.height));
    QVERIFY(rig.graph.PlayGraph());
    QVERIFY(rig.waitForComplete(20000));

    // Each frame once, in order, at its own time.
    const std::vector<double> times = rig.frames.times();
    QCOMPARE(int(times.size()), info.frames);
    for (size_t i = 0; i < times.size(); ++i)
        QVERIFY2(qAbs(times[i] - 0.1 * double(i)) < 0.002,
                 qPrintable(QStringLiteral("frame %1 at %2").arg(i).arg(times[i])));
    // The pixels are the file's own: bottom-up rows of the BMP stride. The fill bytes
    // at the end of a row carry no picture and may differ.
    const QByteArray expected = Fixtures::rawAviFrame(file, 0);
    const QByteArray got = rig.frames.firstFrame();
    const int stride = StrideOf(info.width);
    QCOMPARE(expected.size(), stride * info.height);
    QCOMPARE(got.size(), expected.size());
    for (int row = 0; row < info.height; ++row)
        QVERIFY2(got.mid(row * stride, info.width * 3) == expected.mid(row * stride, info.width * 3),
                 qPrintable(QStringLiteral("row %1 differs").arg(row)));
}

QTEST_MAIN(MediaPlayback)
#include "tst_media_playback.moc"
