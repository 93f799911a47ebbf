#include "media/FilterGraph.h"

#include "media/BusNotice.h"
#include "media/GraphSession.h"
#include "media/SampleGrabber.h"
#include "media/VideoRenderer.h"
#include "media/VideoWindow.h"
#include "media/VolumeMapping.h"
#include "public/Log.h"
#include "ui/ErrorHandler.h"

#include <algorithm>

namespace media {

namespace {

constexpr int64_t kNanosecondsPerUnit = 100;

// How often a render's progress is looked at.
constexpr std::chrono::milliseconds kRenderWatch{250};

GraphState StateOf(GstState state)
{
    switch (state) {
        case GST_STATE_PAUSED:
            return GraphState::Paused;
        case GST_STATE_PLAYING:
            return GraphState::Playing;
        case GST_STATE_VOID_PENDING:
        case GST_STATE_NULL:
        case GST_STATE_READY:
            break;
    }
    return GraphState::Stopped;
}

}  // namespace

TFilterGraph::TFilterGraph(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("FilterGraph"));
    m_renderTimer.setInterval(kRenderWatch);
    connect(&m_renderTimer, &QTimer::timeout, this, [this] {
        if (m_session && m_renderResult == RenderResult::Pending)
            ui::Guarded([this] { WatchRender(); });
    });
}

TFilterGraph::~TFilterGraph()
{
    // A graph still up at destruction goes without notices (the receivers may be gone).
    if (!m_session)
        return;
    if (m_grabber)
        m_grabber->Detach();
    if (m_videoWindow)
        m_videoWindow->Renderer()->Detach();
    m_session.reset();
}

void TFilterGraph::BindVideoWindow(TVideoWindow* window)
{
    m_videoWindow = window;
}

void TFilterGraph::BindSampleGrabber(TSampleGrabber* grabber)
{
    m_grabber = grabber;
}

void TFilterGraph::AddNoticeReceiver(NoticeReceiver* receiver)
{
    if (receiver && std::find(m_receivers.begin(), m_receivers.end(), receiver) == m_receivers.end())
        m_receivers.push_back(receiver);
}

void TFilterGraph::setActive(bool active)
{
    if (active == Active())
        return;
    if (active)
        SetUp();
    else
        TakeDown();
}

void TFilterGraph::SetUp()
{
    // Every element is made before the graph counts as active: a missing one (AppError
    // names it) leaves the graph inactive and nothing half built.
    auto session = std::make_unique<GraphSession>(m_generation + 1);
    m_session = std::move(session);
    m_generation = m_session->generation();
    m_stopPosition = -1;
    m_seekPending = false;
    m_videoAhead = false;
    m_renderResult = RenderResult::NoGraph;
    // Bus messages reach this object on the UI thread through our queue (the queued call
    // that wakes the UI thread carries none), tagged with the generation, so that one still
    // queued when this graph is taken down is known and dropped.
    m_session->StartEvents([this](const BusNotice& notice) {
        if (m_notices.Push(notice))
            PostNoticeWakeUp();
    });
    // The bound components are attached only once the video path holds them, so that the
    // first frame they see is one of this graph's.
    std::shared_ptr<VideoRenderer> renderer = m_videoWindow ? m_videoWindow->Renderer() : nullptr;
    m_session->ConnectVideoPath(m_grabber.data(), renderer);
    if (m_grabber)
        m_grabber->Attach();
    if (renderer)
        renderer->Attach();
    // Receivers hear of the graph when it is complete: they may use it at once.
    Notify(ControlNotice::Active, 1);
}

void TFilterGraph::TakeDown()
{
    // Receivers hear first, while the graph is still whole and may still be asked.
    Notify(ControlNotice::Active, 0);
    // The bound components let go: no frame reaches them after this.
    if (m_grabber)
        m_grabber->Detach();
    if (m_videoWindow)
        m_videoWindow->Renderer()->Detach();
    // Events off before the generation moves on: no notice of this pipeline is made after
    // it, and those still queued go with the queue or carry the old generation and are dropped.
    m_session->StopEvents();
    m_notices.Clear();
    ++m_generation;
    m_renderTimer.stop();
    m_renderResult = RenderResult::NoGraph;
    // The pipeline and every element in it go (no lock of ours is held here).
    m_session->Release();
    m_session.reset();
}

RenderResult TFilterGraph::RenderMediaFile(const QString& path)
{
    if (!m_session)
        return RenderResult::NoGraph;
    Notify(ControlNotice::FileRendering);
    m_renderTimer.stop();
    m_videoAhead = false;
    m_session->KeepFrames(true);
    qCInfo(lcMedia, "pipeline %llu: rendering %s", static_cast<unsigned long long>(m_generation), qUtf8Printable(path));
    if (!m_session->StartRender(path)) {
        qCWarning(lcMedia, "pipeline %llu: the file is refused at once", static_cast<unsigned long long>(m_generation));
        m_renderResult = RenderResult::Failed;
        return RenderResult::Failed;
    }
    // The outcome comes with the bus notices of this render (OnBusNotice), or from the
    // watch when the render stalls or takes too long (WatchRender).
    m_renderResult = RenderResult::Pending;
    m_renderProgress = m_session->Progress();
    m_renderStarted.start();
    m_renderMoved.start();
    m_renderTimer.start();
    return RenderResult::Pending;
}

void TFilterGraph::WatchRender()
{
    // A slow source (a busy disk, a network share) still reads or posts now and then;
    // a render that does neither for a while, or never ends, is given up.
    const uint64_t progress = m_session->Progress();
    if (progress != m_renderProgress) {
        m_renderProgress = progress;
        m_renderMoved.start();
    }
    if (m_renderMoved.elapsed() >= GraphSession::kRenderStall.count() ||
        m_renderStarted.elapsed() >= GraphSession::kRenderLimit.count()) {
        qCWarning(lcMedia, "pipeline %llu: render given up: no progress for %lld ms, %lld ms since it started",
                  static_cast<unsigned long long>(m_generation), static_cast<long long>(m_renderMoved.elapsed()),
                  static_cast<long long>(m_renderStarted.elapsed()));
        FinishRender(false);
    }
}

void TFilterGraph::FinishRender(bool rendered)
{
    m_renderTimer.stop();
    if (rendered) {
        qCInfo(lcMedia, "pipeline %llu: rendered", static_cast<unsigned long long>(m_generation));
        m_renderResult = RenderResult::Ok;
        // The stored volume; balance and rate stay at their defaults (centre, 1.0).
        ApplyVolume();
        DumpGraph("rendered");
        Notify(ControlNotice::FileRendered);
    } else {
        qCWarning(lcMedia, "pipeline %llu: not rendered", static_cast<unsigned long long>(m_generation));
        // A file that did not render leaves a stopped graph, whatever was asked of it since.
        m_renderResult = RenderResult::Failed;
        m_session->SetState(GST_STATE_READY);
    }
    emit renderFinished(m_renderResult);
}

bool TFilterGraph::PlayGraph()
{
    if (!m_session)
        return false;
    Notify(ControlNotice::Play);
    // After steps the sound and the streams are still where the last seek left them: they
    // join the frame shown first.
    const std::optional<int64_t> shown = m_session->ShownFrame();
    if (m_videoAhead && shown && GetGraphState() == GraphState::Paused)
        SetPositions(*shown / kNanosecondsPerUnit, -1);
    m_videoAhead = false;
    m_session->KeepFrames(false);
    return m_session->SetState(GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
}

bool TFilterGraph::PauseGraph()
{
    if (!m_session)
        return false;
    Notify(ControlNotice::Pause);
    m_session->KeepFrames(true);
    return m_session->SetState(GST_STATE_PAUSED) == GST_STATE_CHANGE_SUCCESS;
}

void TFilterGraph::StopAndClearGraph()
{
    if (!m_session)
        return;
    Notify(ControlNotice::Stop);
    // READY is stopped: playbin lets go of what rendering built, and the frames kept go.
    m_session->SetState(GST_STATE_READY);
    m_session->ForgetFrames();
    m_videoAhead = false;
    if (m_renderResult == RenderResult::Pending)
        FinishRender(false);
}

GraphState TFilterGraph::GetGraphState() const
{
    if (!m_session)
        return GraphState::Uninitialised;
    return StateOf(m_session->TargetState());
}

void TFilterGraph::SetGraphVolume(int volume)
{
    m_volume = ClampVolume(volume);
    if (m_session)
        ApplyVolume();
}

void TFilterGraph::ApplyVolume()
{
    m_session->SetVolume(HundredthsDbToAmplitude(VolumeToHundredthsDb(m_volume, LogarithmicVolume)));
}

bool TFilterGraph::HasSeeking() const
{
    return m_session != nullptr;
}

bool TFilterGraph::GetDuration(int64_t& duration) const
{
    if (!m_session)
        return false;
    const std::optional<int64_t> nanoseconds = m_session->Duration();
    if (!nanoseconds)
        return false;
    duration = *nanoseconds / kNanosecondsPerUnit;
    return true;
}

bool TFilterGraph::GetCurrentPosition(int64_t& position) const
{
    if (!m_session)
        return false;
    const std::optional<int64_t> nanoseconds = m_session->Position();
    if (!nanoseconds)
        return false;
    position = *nanoseconds / kNanosecondsPerUnit;
    return true;
}

bool TFilterGraph::GetStopPosition(int64_t& position) const
{
    if (!m_session)
        return false;
    if (m_stopPosition >= 0) {
        position = m_stopPosition;
        return true;
    }
    return GetDuration(position);
}

bool TFilterGraph::SetPositions(int64_t current, int64_t stop)
{
    return Seek(current, stop, false);
}

bool TFilterGraph::Seek(int64_t current, int64_t stop, bool keepBefore)
{
    if (!m_session)
        return false;
    int64_t present = -1;
    const bool stopChanges = stop >= 0 && !(GetStopPosition(present) && present == stop);
    const bool sought =
        m_session->Seek(std::max<int64_t>(current, 0) * kNanosecondsPerUnit,
                        stopChanges ? std::optional<int64_t>(stop * kNanosecondsPerUnit) : std::nullopt, keepBefore);
    if (sought && stopChanges)
        m_stopPosition = stop;
    if (sought) {
        m_seekPending = true;
        m_videoAhead = false;
    }
    return sought;
}

bool TFilterGraph::StepFrame(int direction)
{
    if (!m_session || direction == 0)
        return false;
    // From playing, the frame shown is still to settle: a seek finds the step's frame.
    const bool playing = GetGraphState() == GraphState::Playing;
    if (playing)
        PauseGraph();
    const std::optional<int64_t> shown = m_session->ShownFrame();
    if (!shown)
        return false;
    // Half a frame into the next or the previous frame: the floor finds that frame.
    const int64_t frame = m_session->FrameDuration();
    const int64_t target = std::max<int64_t>(*shown + (direction > 0 ? frame + frame / 2 : -frame / 2), 0);
    if (!playing && m_session->StepWithoutSeek(target)) {
        m_seekPending = true;
        m_videoAhead = true;
        return true;
    }
    // A step back that finds its frame not kept keeps the frames before it for the next ones.
    return Seek(target / kNanosecondsPerUnit, -1, direction < 0 && !playing);
}

TFilterGraph::Inspection TFilterGraph::Inspect() const
{
    if (!m_session)
        return {};
    return Inspection{m_session->AudioStreams(), m_session->VideoStreams(), m_session->Volume()};
}

void TFilterGraph::Notify(ControlNotice notice, int flag)
{
    // A copy: a receiver may add a receiver while it is told.
    const std::vector<NoticeReceiver*> receivers = m_receivers;
    for (NoticeReceiver* receiver : receivers)
        receiver->ControlNotify(notice, flag);
}

void TFilterGraph::NotifyEvent(GraphEventCode code)
{
    // A copy: a receiver may add a receiver while it is told.
    const std::vector<NoticeReceiver*> receivers = m_receivers;
    for (NoticeReceiver* receiver : receivers)
        receiver->GraphEventNotify(GraphEvent{code});
}

void TFilterGraph::PostNoticeWakeUp()
{
    // Queued by name: the event and its call are made and freed inside Qt, and the posting
    // thread hands nothing of ours through it.
    QMetaObject::invokeMethod(this, "TakeBusNotice", Qt::QueuedConnection);
}

void TFilterGraph::TakeBusNotice()
{
    // UI thread. The next wake-up is asked for first, so that a notice handled inside a
    // nested event loop does not hold back the ones behind it.
    const NoticeQueue::Taken taken = m_notices.TakeOne();
    if (taken.more)
        PostNoticeWakeUp();
    if (taken.notice)
        OnBusNotice(*taken.notice);
}

void TFilterGraph::OnBusNotice(const BusNotice& notice)
{
    // UI thread. A notice of a pipeline already taken down is logged and dropped.
    LogBusNotice(notice);
    if (!m_session || notice.generation != m_generation)
        return;
    const bool ofThisRender = m_renderResult == RenderResult::Pending && notice.render == m_session->RenderSerial();
    ui::Guarded([&] {
        switch (notice.kind) {
            case BusNotice::Kind::NewClock:
                if (m_session->CountNewClock())
                    NotifyEvent(GraphEventCode::ClockChanged);
                break;
            case BusNotice::Kind::ClockLost:
                NotifyEvent(GraphEventCode::ClockChanged);
                // A receiver may have taken the graph down, or down and up again.
                if (m_session && notice.generation == m_generation)
                    m_session->RestartClock();
                break;
            case BusNotice::Kind::PipelineStateChanged:
                DumpGraph("state");
                if (ofThisRender && notice.prerolled)
                    FinishRender(true);
                break;
            case BusNotice::Kind::AsyncDone:
                // The frame of the last seek is in place (a pause or a render settles too,
                // but moves nothing; a pause's notice can come after a seek has started).
                if (m_seekPending && !ofThisRender && m_session->FrameSettled()) {
                    m_seekPending = false;
                    NotifyEvent(GraphEventCode::PositionSettled);
                }
                break;
            case BusNotice::Kind::EndOfStream:
                NotifyEvent(GraphEventCode::Complete);
                break;
            case BusNotice::Kind::Warning:
            case BusNotice::Kind::MissingElement:
                break;
            case BusNotice::Kind::Error:
                if (ofThisRender)
                    FinishRender(false);
                // A receiver of renderFinished may have taken the graph down, or down and up again.
                if (m_session && notice.generation == m_generation)
                    NotifyEvent(GraphEventCode::ErrorAbort);
                break;
        }
    });
}

void TFilterGraph::DumpGraph(const char* label)
{
    if (GraphEdit)
        m_session->DumpDot(label);
}

}  // namespace media
