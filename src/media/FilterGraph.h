#pragma once

#include "media/GraphState.h"
#include "media/NoticeQueue.h"
#include "media/NoticeReceiver.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <vector>

namespace media {

class GraphSession;
class TSampleGrabber;
class TVideoWindow;

// What became of a render (TFilterGraph::RenderMediaFile).
enum class RenderResult {
    Ok,       // the pipeline prerolled: the file is rendered
    Pending,  // the render goes on in the background
    Failed,   // the file was refused, reported an error, timed out, or the graph stopped first
    NoGraph,  // no graph: nothing done
};

// The media graph: one GStreamer pipeline (playbin with our own video and audio
// sinks) per activation. All calls on the UI thread; graph events reach the
// notice receivers on the UI thread too. Media failures are silent: operations
// give back a result and never raise, except a set-up that finds an element
// missing (AppError naming it).
class TFilterGraph : public QObject {
    Q_OBJECT
public:
    explicit TFilterGraph(QObject* parent = nullptr);
    ~TFilterGraph() override;

    // Settings.
    bool GraphEdit = true;          // dot files of each graph into GST_DEBUG_DUMP_DOT_DIR, when set
    bool LogarithmicVolume = true;  // true: the volume 0..10000 maps logarithmically to decibels; false: linearly

    // Bound components (non-owning); bind them before the first set-up. They must
    // outlive every graph: take the graph down (setActive(false)) before they go.
    void BindVideoWindow(TVideoWindow* window);
    void BindSampleGrabber(TSampleGrabber* grabber);
    void AddNoticeReceiver(NoticeReceiver* receiver);

    bool Active() const { return m_session != nullptr; }
    // true: a new, empty graph holding the bound components' places (AppError when an
    // element is missing; the graph stays inactive). false: the graph is taken down
    // and released; no frame, event or notice of it arrives afterwards.
    void setActive(bool active);

    // Builds the graph for the file without waiting for it: Pending when the pipeline
    // took the file and prerolls in the background, Failed when it refused it at once,
    // NoGraph without a graph. The outcome follows on the UI thread as renderFinished:
    // Ok once the pipeline prerolled (some streams only included; the stored volume is
    // applied and the file rendered notice sent first), Failed on an error, when the
    // render shows no progress for kRenderStall or has not prerolled after kRenderLimit
    // (GraphSession), or when the graph is stopped first. A render that a take-down cuts
    // short gives none.
    RenderResult RenderMediaFile(const QString& path);
    // Pending while a render goes on, else the last render's outcome (NoGraph before
    // the graph's first render and without a graph).
    RenderResult LastRenderResult() const { return m_renderResult; }
    bool PlayGraph();
    bool PauseGraph();
    void StopAndClearGraph();
    // Without waiting: uninitialised without a graph, else the pipeline's target state.
    GraphState GetGraphState() const;
    // Stores the volume clamped to 0..10000 and applies it while a graph exists.
    void SetGraphVolume(int volume);
    int Volume() const { return m_volume; }

    // The seeking interface (positions in 100-ns units); all false without a graph.
    bool HasSeeking() const;
    bool GetDuration(int64_t& duration) const;
    bool GetCurrentPosition(int64_t& position) const;
    // The stop position: the duration unless SetPositions set another.
    bool GetStopPosition(int64_t& position) const;
    // A flushing, accurate seek to `current`; a negative `stop`, or the present stop
    // position, leaves the stop position unchanged.
    bool SetPositions(int64_t current, int64_t stop);

    // One frame on (direction > 0) or back (< 0) from the frame shown; a playing graph
    // pauses first. While paused, the next frame comes from the decoder and a frame back
    // from those kept of late (GraphSession::StepWithoutSeek), otherwise by an exact
    // seek. False without a graph or a frame.
    bool StepFrame(int direction);

    // What the current graph holds, for inspection (all 0 without a graph).
    struct Inspection {
        int audioStreams = 0;
        int videoStreams = 0;
        double amplitude = 0.0;  // the pipeline's linear volume, 1.0 = full
    };
    Inspection Inspect() const;

signals:
    void renderFinished(media::RenderResult result);

private slots:
    // The queued wake-up call, on the UI thread: takes the oldest bus notice.
    void TakeBusNotice();

private:
    // Any thread: asks the UI thread for a TakeBusNotice call, without waiting.
    void PostNoticeWakeUp();
    void SetUp();
    void TakeDown();
    void Notify(ControlNotice notice, int flag = 0);
    void NotifyEvent(GraphEventCode code);
    void OnBusNotice(const BusNotice& notice);
    void ApplyVolume();
    bool Seek(int64_t current, int64_t stop, bool keepBefore);
    void FinishRender(bool rendered);
    void WatchRender();
    void DumpGraph(const char* label);

    // Declared before the session: it outlives every poster the session holds.
    NoticeQueue m_notices;
    std::unique_ptr<GraphSession> m_session;
    uint64_t m_generation = 0;
    int m_volume = 10000;
    int64_t m_stopPosition = -1;  // 100-ns units; -1: the duration
    bool m_seekPending = false;   // a seek's frame is yet to settle
    bool m_videoAhead = false;    // steps moved the video alone: playing seeks to its frame first
    RenderResult m_renderResult = RenderResult::NoGraph;
    QTimer m_renderTimer;           // watches a render under way (WatchRender)
    uint64_t m_renderProgress = 0;  // the session's progress count when last watched
    QElapsedTimer m_renderStarted;
    QElapsedTimer m_renderMoved;  // since the progress count last changed
    QPointer<TVideoWindow> m_videoWindow;
    QPointer<TSampleGrabber> m_grabber;
    std::vector<NoticeReceiver*> m_receivers;
};

}  // namespace media
