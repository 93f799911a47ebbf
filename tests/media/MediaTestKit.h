#pragma once

// Helpers shared by the media tests: a notice receiver that records what it is
// told, and a frame sink that counts what the grabber delivers.

#include "media/FilterGraph.h"
#include "media/NoticeReceiver.h"
#include "media/SampleGrabber.h"
#include "media/VideoWindow.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

namespace mediatest {

// A delivered frame's bytes in the connected format (bottom-up BGR): YUV planes are
// converted by the frame copy's conversion. Streaming thread, inside OnBuffer.
QByteArray FrameBytes(const media::TSampleGrabber& grabber, const media::FrameBuffer& buffer);

// Records every control notice and graph event as text, e.g. "Active 1", "Play", "event ClockChanged".
class RecordingReceiver : public media::NoticeReceiver {
public:
    void ControlNotify(media::ControlNotice notice, int flag) override;
    void GraphEventNotify(const media::GraphEvent& event) override;

    QStringList log;
    QStringList notices() const;  // without the events
    // Called with each entry as it is logged.
    std::function<void(const QString&)> onEntry;
};

// The frame sink under test: counts frames and keeps the first one and every time.
// OnBuffer runs on the streaming thread.
class FrameRecorder {
public:
    void Install(media::TSampleGrabber& grabber);

    int count() const { return m_count.load(); }
    QByteArray firstFrame() const;
    std::vector<double> times() const;

    // Slows every delivery down (milliseconds), to widen races with the UI thread.
    std::atomic<int> delayMs{0};

private:
    std::atomic<int> m_count{0};
    mutable std::mutex m_mutex;  // streaming thread (delivery) and UI thread (test reads)
    QByteArray m_first;
    std::vector<double> m_times;
};

// A graph with its bound components as the main window binds them: the grabber
// (with a recording frame sink), the preview (shown, at its form size) and a
// recording receiver. Takes the graph down before the components go.
struct Rig {
    Rig();
    ~Rig();
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    // Active graph rendering the file; the render's outcome, once it has one.
    media::RenderResult open(const QString& file);
    // Waits (bounded) for the graph's end-of-media event.
    bool waitForComplete(int timeoutMs);
    // The play position in seconds, or -1 when the graph gives none.
    double positionSeconds() const;

    media::TFilterGraph graph;
    media::TSampleGrabber grabber;
    media::TVideoWindow window;
    RecordingReceiver receiver;
    FrameRecorder frames;
};

// True when every pixel is black.
bool IsBlack(const QImage& image);
// The mean of the bytes of one row of a bottom-up BGR frame (row 0 is the bottom).
double RowMean(const QByteArray& frame, int stride, int row);
// The mean brightness (0..255) of the image's rows from `top` to `bottom` (exclusive).
double BandMean(const QImage& image, int top, int bottom);

// The audio sink that media tests use: a synchronised fake sink, so nothing sounds
// on a developer's machine and no sound device is needed.
void UseSilentAudioSink();

}  // namespace mediatest
