/*
 * Drives a real media graph for the tests and records what comes out of it. Rig binds the grabber,
 * the preview window and the receivers to one graph. Notices and events then collect as text in
 * the receiver's log, while frames go into FrameRecorder through the grabber's callback. That
 * callback runs on the streaming thread, so the recorder guards its data with a mutex and an
 * atomic count. The image helpers at the end reduce pictures to a yes or no or a mean that a test
 * can compare.
 */
#include "MediaTestKit.h"

#include "RenderWait.h"

#include <QTest>
#include <QtGlobal>
#include <chrono>
#include <thread>

namespace mediatest {

namespace {

QString NameOf(media::ControlNotice notice)
{
    // No default label, so a compiler can warn about an enumerator without a name; a value outside
    // the enum ends up as "?".
    switch (notice) {
        case media::ControlNotice::Play:
            return QStringLiteral("Play");
        case media::ControlNotice::Pause:
            return QStringLiteral("Pause");
        case media::ControlNotice::Stop:
            return QStringLiteral("Stop");
        case media::ControlNotice::FileRendering:
            return QStringLiteral("FileRendering");
        case media::ControlNotice::FileRendered:
            return QStringLiteral("FileRendered");
        case media::ControlNotice::Active:
            return QStringLiteral("Active");
    }
    return QStringLiteral("?");
}

QString NameOf(media::GraphEventCode code)
{
    switch (code) {
        case media::GraphEventCode::ClockChanged:
            return QStringLiteral("ClockChanged");
        case media::GraphEventCode::Complete:
            return QStringLiteral("Complete");
        case media::GraphEventCode::ErrorAbort:
            return QStringLiteral("ErrorAbort");
        case media::GraphEventCode::PositionSettled:
            return QStringLiteral("PositionSettled");
        case media::GraphEventCode::Other:
            return QStringLiteral("Other");
    }
    return QStringLiteral("?");
}

}  // namespace

void RecordingReceiver::ControlNotify(media::ControlNotice notice, int flag)
{
    // Only Active keeps its flag in the text; for the other notices the flag is dropped.
    log << (notice == media::ControlNotice::Active ? QStringLiteral("Active %1").arg(flag) : NameOf(notice));
    // The callback gets a reference into log, so it must not change log while still using the
    // entry.
    if (onEntry)
        onEntry(log.last());
}

void RecordingReceiver::GraphEventNotify(const media::GraphEvent& event)
{
    // The "event " prefix is what notices() filters on and what waitForComplete() searches for.
    log << QStringLiteral("event ") + NameOf(event.code);
    if (onEntry)
        onEntry(log.last());
}

QStringList RecordingReceiver::notices() const
{
    QStringList result;
    for (const QString& entry : log)
        if (!entry.startsWith(QLatin1String("event ")))
            result << entry;
    return result;
}

QByteArray FrameBytes(const media::TSampleGrabber& grabber, const media::FrameBuffer& buffer)
{
    if (!buffer.planes)
        return QByteArray(static_cast<const char*>(buffer.bytes), buffer.length);
    const std::optional<media::ConnectedFormat> format = grabber.GetConnectedMediaType();
    const std::shared_ptr<const picture::FrameImage> image =
        format ? picture::ConvertedFrameImage(*format, *buffer.planes) : nullptr;
    // Without a format or a converted image the result is a null array, so FrameRecorder tries
    // again with the next frame.
    return image ? QByteArray(reinterpret_cast<const char*>(image->bits.get()), image->sizeImage) : QByteArray();
}

void FrameRecorder::Install(media::TSampleGrabber& grabber)
{
    grabber.SetOnBuffer([this](media::TSampleGrabber* sender, double sampleTime, const media::FrameBuffer& buffer) {
        // Sleeps before taking the lock, so a slowed delivery does not block a test reading
        // firstFrame() or times().
        if (const int delay = delayMs.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        std::lock_guard lock(m_mutex);
        if (m_first.isNull())
            m_first = FrameBytes(*sender, buffer);
        m_times.push_back(sampleTime);
        // Counted last and under the lock: a test that sees count() at n finds at least n entries
        // in times().
        m_count.fetch_add(1);
    });
}

QByteArray FrameRecorder::firstFrame() const
{
    std::lock_guard lock(m_mutex);
    return m_first;
}

std::vector<double> FrameRecorder::times() const
{
    std::lock_guard lock(m_mutex);
    return m_times;
}

Rig::Rig()
{
    graph.BindSampleGrabber(&grabber);
    graph.BindVideoWindow(&window);
    graph.AddNoticeReceiver(&window);
    graph.AddNoticeReceiver(&receiver);
    frames.Install(grabber);
    window.resize(276, 187);
    window.show();
}

Rig::~Rig()
{
    // Members are destroyed in reverse order, so frames, receiver, window and grabber go before
    // graph. Deactivating here stops the graph while its callbacks still have live targets.
    graph.setActive(false);
}

media::RenderResult Rig::open(const QString& file)
{
    graph.setActive(true);
    return testsupport::RenderAndWait(graph, file);
}

bool Rig::waitForComplete(int timeoutMs)
{
    // Polls while events are processed. An "event Complete" left in log from an earlier run
    // satisfies the wait at once.
    return QTest::qWaitFor([this] { return receiver.log.contains(QStringLiteral("event Complete")); }, timeoutMs);
}

double Rig::positionSeconds() const
{
    int64_t position = 0;
    // Positions count 100-ns units, so 50'000'000 gives 5.0.
    return graph.GetCurrentPosition(position) ? position / 1e7 : -1.0;
}

bool IsBlack(const QImage& image)
{
    // One known 32-bit layout lets the loop mask off the alpha byte. An image without pixels
    // counts as black.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            if ((line[x] & 0xffffff) != 0)
                return false;
    }
    return true;
}

double RowMean(const QByteArray& frame, int stride, int row)
{
    double sum = 0;
    // The cast matters where char is signed: a byte of 200 would otherwise add -56. The caller
    // must pass a positive stride and a row inside the frame; padding bytes in the stride count
    // too.
    for (int i = 0; i < stride; ++i)
        sum += static_cast<uchar>(frame[row * stride + i]);
    return sum / stride;
}

double BandMean(const QImage& image, int top, int bottom)
{
    double sum = 0;
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < image.width(); ++x, ++count)
            sum += qGray(image.pixel(x, y));
    // An empty band, with top at or past bottom, gives 0.0 instead of dividing by zero.
    return count ? sum / count : 0.0;
}

void UseSilentAudioSink()
{
    // fakesink does not follow the clock by default; sync=true makes it consume audio at playing
    // speed.
    qputenv("OSTREVIN_AUDIO_SINK", "fakesink sync=true");
}

}  // namespace mediatest
