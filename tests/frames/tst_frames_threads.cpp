// Frames arriving on a streaming thread while the UI thread saves, paints and
// takes the grabber down.

#include "GrabberToSink.h"
#include "public/AppError.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using media::ConnectedFormat;
using media::TSampleGrabber;

namespace {

// A negative height marks top-down rows, as in a DIB header.
ConnectedFormat Format(int width, int height)
{
    ConnectedFormat f;
    f.width = width;
    f.height = height;
    return f;
}

// Row bytes rounded up to a multiple of 4: width 37 gives 111, padded to 112; width 64 gives 192,
// which needs no padding.
uint32_t Stride(int width)
{
    return uint32_t(width * 3 + 3) / 4 * 4;
}

// A streaming thread: frames of two sizes in turn, frame n filled with the byte
// n % 250 + 1 (row padding too), with the connected format switched before each.
class Streaming {
public:
    Streaming(TSampleGrabber& grabber, int frames) : m_grabber(grabber), m_frames(frames) {}
    // Each test declares its Streaming after the grabber and whatever the callback captures, so
    // this join ends the thread while those still exist.
    ~Streaming() { Join(); }

    void Start()
    {
        m_thread = std::thread([this] {
            std::vector<uint8_t> buffer;
            for (int n = 0; m_frames < 0 ? !m_stop.load() : n < m_frames; ++n) {
                // Even n gives 37 x 21 top-down (2352 bytes), odd n gives 64 x 48 bottom-up (9216
                // bytes), so a mixed-up format and buffer shows in the size.
                const ConnectedFormat format = n % 2 ? Format(64, 48) : Format(37, -21);
                // The fill byte runs from 1 to 250 and then repeats: frame 249 holds 250, frame
                // 250 holds 1 again.
                buffer.assign(Stride(format.width) * uint32_t(std::abs(format.height)), uint8_t(n % 250 + 1));
                m_grabber.SetConnectedFormat(format);
                m_grabber.DeliverFrame(n / 25.0, buffer.data(), int32_t(buffer.size()));
                // Counted only after DeliverFrame returns, so the tests can take a rise in the
                // count as a finished delivery.
                ++delivered;
            }
        });
    }
    void Stop() { m_stop = true; }
    // Doesn't set m_stop itself: with a negative frame count, Stop() must come first or the join
    // waits forever.
    void Join()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

    std::atomic<int> delivered{0};

private:
    TSampleGrabber& m_grabber;
    int m_frames;  // < 0: until stopped
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// A saved frame picture is whole: a header of one of the two sizes and pixel rows
// of one frame's byte only.
QString CheckWholeFrame(const QByteArray& file)
{
    if (file.size() < 54 || !file.startsWith("BM"))
        return QStringLiteral("no BMP header");
    int32_t width = 0;
    int32_t height = 0;
    // The BMP header keeps the width at byte 18 and the height at byte 22, both signed, so a
    // top-down frame reads back as -21.
    std::memcpy(&width, file.constData() + 18, 4);
    std::memcpy(&height, file.constData() + 22, 4);
    if (!((width == 64 && height == 48) || (width == 37 && height == -21)))
        return QStringLiteral("size %1x%2").arg(width).arg(height);
    if (file.size() != 54 + qsizetype(Stride(width)) * std::abs(height))
        return QStringLiteral("file size %1 for %2x%3").arg(file.size()).arg(width).arg(height);
    // Every byte after the 54 header bytes, padding included, must equal the first one; a single
    // row from a neighbouring frame makes the count fall short.
    const char first = file[54];
    if (file.mid(54).count(first) != file.size() - 54)
        return QStringLiteral("pixels of two frames");
    return {};
}

}  // namespace

class FrameThreadsTest : public QObject {
    Q_OBJECT

private slots:
    void savesAndPaintsWhileFramesStream();
    void noFrameAfterDetach();
    void detachWhileSinkWaitsForLock();
    void callBackOffFreezesPicture();
};

void FrameThreadsTest::savesAndPaintsWhileFramesStream()
{
    ui::Image image;
    image.resize(507, 418);
    image.CreateStartPicture(507, 418);
    image.show();
    GrabberToSink sink(image);
    TSampleGrabber grabber;
    sink.Bind(grabber);
    grabber.Attach();

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("live.bmp"));
    Streaming streaming(grabber, -1);
    streaming.Start();
    QTRY_VERIFY(streaming.delivered > 0);

    int saves = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // Runs for at least two seconds and at least 20 saves, whichever takes longer, so a slow
    // machine still gets enough rounds.
    while (std::chrono::steady_clock::now() < until || saves < 20) {
        {
            // A saver: lock, test, write, unlock.
            picture::CanvasLock lock(image.bitmap().canvas());
            // The test and the write share one lock, so no thread that takes the canvas lock can
            // swap the picture between them.
            QVERIFY(!image.bitmap().Empty());
            image.SaveToFile(path);
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // 507 is 0x01fb, stored low byte first as fb 01 00 00.
        if (bytes.mid(18, 4) != QByteArray::fromHex("fb010000")) {  // not the 507-wide start picture
            const QString fault = CheckWholeFrame(bytes);
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
        }
        ++saves;
        image.repaint();
        (void)image.grab();
        QCoreApplication::processEvents();
    }
    // Stop only raises a flag, so Detach may still meet a delivery in progress.
    streaming.Stop();
    grabber.Detach();
    streaming.Join();
    QVERIFY(streaming.delivered > 20);
}

void FrameThreadsTest::noFrameAfterDetach()
{
    TSampleGrabber grabber;
    std::atomic<bool> detached{false};
    std::atomic<int> late{0};
    std::atomic<int> calls{0};
    grabber.SetOnBuffer([&](TSampleGrabber*, double, const media::FrameBuffer&) {
        ++calls;
        // The sleep widens the window: a callback still running when Detach returns would wake to
        // find the flag set and count as late.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (detached)
            ++late;
    });
    grabber.Attach();
    Streaming streaming(grabber, -1);
    streaming.Start();
    QTRY_VERIFY(calls > 10);

    grabber.Detach();
    detached = true;
    const int deliveredAtDetach = streaming.delivered;
    QTRY_VERIFY(streaming.delivered > deliveredAtDetach + 10);  // frames keep coming, none reaches OnBuffer
    streaming.Stop();
    streaming.Join();
    QCOMPARE(late.load(), 0);
    QVERIFY(!grabber.IsAttached());
}

void FrameThreadsTest::detachWhileSinkWaitsForLock()
{
    // A saver holds the canvas lock while a frame waits for it inside OnBuffer; once
    // the saver is done, the UI thread takes the grabber down without a deadlock.
    ui::Image image;
    image.CreateStartPicture(507, 418);
    std::atomic<bool> waiting{false};
    TSampleGrabber grabber;
    grabber.SetOnBuffer([&](TSampleGrabber* sender, double, const media::FrameBuffer& buffer) {
        // Set before the lock is requested, so the UI thread can see that a frame has arrived
        // while it holds the lock itself.
        waiting = true;
        picture::CanvasLock lock(image.bitmap().canvas());
        sender->CopyFrameToBitmap(&image.bitmap(), buffer);
    });
    grabber.Attach();
    Streaming streaming(grabber, -1);
    {
        // Taken before the thread starts, so not even the first frame can get past the callback's
        // lock.
        picture::CanvasLock lock(image.bitmap().canvas());
        const auto start = image.bitmap().image();
        streaming.Start();
        QTRY_VERIFY(waiting.load());
        QCOMPARE(image.bitmap().image(), start);  // the frame waits; it is not skipped
    }
    // Called only after the canvas lock is released: a Detach that waits for the running callback
    // would otherwise never return, as that callback waits for the lock.
    grabber.Detach();
    streaming.Stop();
    streaming.Join();
    picture::CanvasLock lock(image.bitmap().canvas());
    QVERIFY(image.bitmap().image()->width == 64 || image.bitmap().image()->width == 37);
}

void FrameThreadsTest::callBackOffFreezesPicture()
{
    ui::Image image;
    image.CreateStartPicture(507, 418);
    GrabberToSink sink(image);
    TSampleGrabber grabber;
    sink.Bind(grabber);
    grabber.Attach();
    Streaming streaming(grabber, -1);
    streaming.Start();
    QTRY_VERIFY(streaming.delivered > 5);

    sink.SetLive(false);
    const int deliveredAtUntick = streaming.delivered;
    // With the count at 5, one frame may still be in the sink and finish as the 6th; waiting for 8
    // means later frames have gone through as well.
    QTRY_VERIFY(streaming.delivered > deliveredAtUntick + 2);  // a frame in the sink at the untick has finished
    // Holding the pointer keeps the picture alive, so no new picture can reuse its address and
    // pass the comparison below.
    std::shared_ptr<const picture::FrameImage> frozen;
    {
        picture::CanvasLock lock(image.bitmap().canvas());
        frozen = image.bitmap().image();
    }
    const int deliveredAtFreeze = streaming.delivered;
    QTRY_VERIFY(streaming.delivered > deliveredAtFreeze + 20);
    {
        picture::CanvasLock lock(image.bitmap().canvas());
        QCOMPARE(image.bitmap().image(), frozen);
    }

    sink.SetLive(true);
    // The lambda takes the lock anew for each try and drops it in between, which lets the
    // streaming thread install a frame.
    QTRY_VERIFY([&] {
        picture::CanvasLock lock(image.bitmap().canvas());
        return image.bitmap().image() != frozen;
    }());
    grabber.Detach();
    streaming.Stop();
}

QTEST_MAIN(FrameThreadsTest)
#include "tst_frames_threads.moc"
