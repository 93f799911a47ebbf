// Real pipelines on bit-exact raw BGR videos: the picture area receives each frame
// through the graph's grabber, and the saved BMP holds exactly the frame's bytes,
// the right way up and in the video's own size.

#include "FileBytes.h"
#include "Fixtures.h"
#include "GrabberToSink.h"
#include "RenderWait.h"
#include "media/FilterGraph.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

namespace {

constexpr int64_t kUnitsPerSecond = 10'000'000;  // 100-ns units

struct Picture {
    int width = 0;
    int height = 0;
    QByteArray file;
};

// The frame n of a raw video as GStreamer's own decoder gives it, top row first,
// through a separate gst-launch process.
QByteArray DecodedTopDownFrame(const QString& video, int n, const QString& folder)
{
    const QString out = folder + QStringLiteral("/decoded-%1.raw").arg(n);
    QProcess launch;
    launch.start(
        QStringLiteral("gst-launch-1.0"),
        {QStringLiteral("-q"), QStringLiteral("filesrc"), QStringLiteral("location=") + video, QStringLiteral("!"),
         QStringLiteral("avidemux"), QStringLiteral("!"), QStringLiteral("videoconvert"), QStringLiteral("!"),
         QStringLiteral("video/x-raw,format=BGR"), QStringLiteral("!"), QStringLiteral("multifilesink"),
         QStringLiteral("location=") + folder + QStringLiteral("/decoded-%d.raw")});
    if (!launch.waitForFinished(60000) || launch.exitCode() != 0)
        return {};
    return testsupport::ReadFileBytes(out);
}

class PipelineRun {
public:
    explicit PipelineRun(GrabberToSink& sink)
    {
        sink.Bind(m_grabber);
        m_graph.BindSampleGrabber(&m_grabber);
    }
    ~PipelineRun() { Close(); }

    // Takes down the previous graph, sets up a new one and renders the file, paused.
    bool Open(const QString& path)
    {
        Close();
        m_graph.setActive(true);
        if (testsupport::RenderAndWait(m_graph, path) != media::RenderResult::Ok)
            return false;
        m_graph.PauseGraph();
        return true;
    }
    void Close()
    {
        if (!m_graph.Active())
            return;
        m_graph.StopAndClearGraph();
        m_graph.setActive(false);
    }
    media::TFilterGraph& graph() { return m_graph; }

private:
    media::TSampleGrabber m_grabber;
    media::TFilterGraph m_graph;
};

// Compares the pixels of every row; the fill bytes after a row's last pixel are
// whatever each producer left there (the AVI writer zeroes them, the converter not).
QString SamePixelRows(const QByteArray& saved, const QByteArray& stored, int width, int stride)
{
    if (saved.size() != stored.size() || saved.size() % stride != 0)
        return QStringLiteral("sizes %1 and %2").arg(saved.size()).arg(stored.size());
    for (int row = 0; row < saved.size() / stride; ++row)
        if (saved.mid(row * stride, width * 3) != stored.mid(row * stride, width * 3))
            return QStringLiteral("stored row %1 differs").arg(row);
    return {};
}

int CurrentWidth(ui::Image& image)
{
    picture::CanvasLock lock(image.bitmap().canvas());
    const auto picture = image.bitmap().image();
    return picture ? picture->width : 0;
}

Picture SaveAndRead(ui::Image& image, const QString& path)
{
    {
        picture::CanvasLock lock(image.bitmap().canvas());
        if (image.bitmap().Empty())
            return {};
        image.SaveToFile(path);
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    Picture p;
    p.file = f.readAll();
    if (p.file.size() < 54)
        return {};
    std::memcpy(&p.width, p.file.constData() + 18, 4);
    std::memcpy(&p.height, p.file.constData() + 22, 4);
    return p;
}

}  // namespace

class PipelineTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void savedPictureIsTheDecodedFrame_data();
    void savedPictureIsTheDecodedFrame();
    void secondVideoReplacesPictureInItsSize();
    void savesWholeFramesWhilePlaying();

private:
    QTemporaryDir m_dir;
};

void PipelineTest::initTestCase()
{
    qputenv("OSTREVIN_AUDIO_SINK", "fakesink sync=true");  // no sound device on test machines
    for (const char* name : {"bgr-raw.avi", "bgr-raw-odd.avi"})
        QVERIFY2(!Fixtures::path(QString::fromLatin1(name)).isEmpty(), name);
}

void PipelineTest::savedPictureIsTheDecodedFrame_data()
{
    QTest::addColumn<QString>("video");
    QTest::addColumn<int>("frame");  // shown paused after an accurate seek (10 frames per second)
    QTest::newRow("160x120 first frame") << "bgr-raw.avi" << 0;
    QTest::newRow("160x120 frame 7") << "bgr-raw.avi" << 7;
    QTest::newRow("161x121 (padded rows) first frame") << "bgr-raw-odd.avi" << 0;
    QTest::newRow("161x121 frame 13") << "bgr-raw-odd.avi" << 13;
}

void PipelineTest::savedPictureIsTheDecodedFrame()
{
    QFETCH(QString, video);
    QFETCH(int, frame);
    const QString path = Fixtures::path(video);
    const Fixtures::Info info = Fixtures::info(video);
    const int stride = (info.width * 3 + 3) / 4 * 4;
    // The independent decode first, while no pipeline of ours streams.
    const QByteArray decoded = DecodedTopDownFrame(path, frame, m_dir.path());
    QCOMPARE(decoded.size(), stride * info.height);

    ui::Image image;
    image.CreateStartPicture(507, 418);
    GrabberToSink sink(image);
    PipelineRun run(sink);
    QVERIFY(run.Open(path));
    QTRY_VERIFY_WITH_TIMEOUT(sink.lastSampleTime >= 0.0, 20000);
    if (frame > 0) {
        sink.lastSampleTime = -1.0;
        QVERIFY(run.graph().SetPositions(frame * kUnitsPerSecond / 10, -1));
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(sink.lastSampleTime - frame / 10.0) < 0.001, 20000);
    }
    QCOMPARE(CurrentWidth(image), info.width);

    const Picture saved = SaveAndRead(image, m_dir.filePath(QStringLiteral("pipeline.bmp")));
    QCOMPARE(saved.width, info.width);
    QCOMPARE(saved.height, info.height);  // positive: bottom-up, as the AVI stores it
    QCOMPARE(saved.file.size(), 54 + stride * info.height);

    // Byte for byte the frame the file holds (its DIB chunk, read without a decoder).
    const QString fault = SamePixelRows(saved.file.mid(54), Fixtures::rawAviFrame(path, frame), info.width, stride);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));

    // The right way up: an independent BMP reader sees the picture GStreamer decodes.
    const QImage picture = QImageReader(m_dir.filePath(QStringLiteral("pipeline.bmp"))).read();
    QCOMPARE(picture.size(), QSize(info.width, info.height));
    for (int y = 0; y < info.height; ++y)
        for (int x = 0; x < info.width; ++x) {
            const auto* p = reinterpret_cast<const uint8_t*>(decoded.constData()) + y * stride + 3 * x;
            if (picture.pixel(x, y) != qRgb(p[2], p[1], p[0]))
                QFAIL(qPrintable(QStringLiteral("pixel %1,%2 differs from the decoded frame").arg(x).arg(y)));
        }
}

void PipelineTest::secondVideoReplacesPictureInItsSize()
{
    ui::Image image;
    image.CreateStartPicture(507, 418);
    GrabberToSink sink(image);
    PipelineRun run(sink);

    QVERIFY(run.Open(Fixtures::path(QStringLiteral("bgr-raw.avi"))));
    QVERIFY(run.graph().PlayGraph());
    QTRY_VERIFY_WITH_TIMEOUT(sink.lastSampleTime >= 0.5, 20000);
    QCOMPARE(CurrentWidth(image), 160);

    // Opening another video keeps the last picture until the new video's first frame.
    sink.SetLive(false);
    run.Close();
    const Picture kept = SaveAndRead(image, m_dir.filePath(QStringLiteral("kept.bmp")));
    QCOMPARE(kept.width, 160);
    sink.SetLive(true);
    sink.lastSampleTime = -1.0;
    const QString odd = Fixtures::path(QStringLiteral("bgr-raw-odd.avi"));
    QVERIFY(run.Open(odd));
    QTRY_VERIFY_WITH_TIMEOUT(sink.lastSampleTime >= 0.0, 20000);

    const Picture saved = SaveAndRead(image, m_dir.filePath(QStringLiteral("second.bmp")));
    QCOMPARE(saved.width, 161);
    QCOMPARE(saved.height, 121);
    QCOMPARE(saved.file.size(), 54 + 484 * 121);
    const QString fault = SamePixelRows(saved.file.mid(54), Fixtures::rawAviFrame(odd, 0), 161, 484);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

void PipelineTest::savesWholeFramesWhilePlaying()
{
    const QString path = Fixtures::path(QStringLiteral("bgr-raw.avi"));
    QList<QByteArray> stored;
    for (int n = 0; n < Fixtures::info(QStringLiteral("bgr-raw.avi")).frames; ++n)
        stored << Fixtures::rawAviFrame(path, n);

    ui::Image image;
    image.resize(507, 418);
    image.CreateStartPicture(507, 418);
    image.show();
    GrabberToSink sink(image);
    PipelineRun run(sink);
    QVERIFY(run.Open(path));
    QTRY_VERIFY_WITH_TIMEOUT(sink.lastSampleTime >= 0.0, 20000);
    QVERIFY(run.graph().PlayGraph());

    // Saves and paints on the UI thread while the streaming thread installs frames:
    // every file holds one whole frame of the video.
    QSet<int> seen;
    const QString file = m_dir.filePath(QStringLiteral("playing.bmp"));
    QDeadlineTimer deadline(30000);
    while (sink.lastSampleTime < 1.85 && !deadline.hasExpired()) {
        const Picture saved = SaveAndRead(image, file);
        QCOMPARE(saved.width, 160);
        int match = -1;
        for (int n = 0; n < stored.size() && match < 0; ++n)
            if (SamePixelRows(saved.file.mid(54), stored[n], 160, 480).isEmpty())
                match = n;
        QVERIFY2(match >= 0, "a saved picture is no whole frame of the video");
        seen.insert(match);
        image.repaint();
        QTest::qWait(5);
    }
    QVERIFY2(seen.size() >= 2, qPrintable(QString::number(seen.size())));
}

QTEST_MAIN(PipelineTest)
#include "tst_frames_pipeline.moc"
