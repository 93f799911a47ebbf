#include "media/GraphSession.h"

#include "media/AudioSink.h"
#include "media/DecoderThreads.h"
#include "media/DemuxerKind.h"
#include "media/JpegDecoderChoice.h"
#include "media/MediaInit.h"
#include "media/RenderProgress.h"
#include "media/StreamColourRange.h"

#include <unistd.h>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <limits>
#include <mutex>

namespace media {

namespace {

// playbin's flags: video and audio, the video in its decoded format (the conversion is
// ours). The software volume is ours too (AudioSink.h).
constexpr guint kPlayFlagVideo = 0x1;
constexpr guint kPlayFlagAudio = 0x2;
constexpr guint kPlayFlagNativeVideo = 0x40;

// The longest a take-down waits for a state change still under way (never, normally).
constexpr GstClockTime kReleaseSettle = GST_SECOND;

// How far before its target a seek in a program stream is sent (key frames of MPEG-1/-2
// files lie at most a second or so apart).
constexpr int64_t kProgramStreamLead = 3 * GST_SECOND;

// Positions reach the graph's callers in 100-ns units: a target within one unit of
// the duration is the duration.
constexpr int64_t kUnitRounding = 100;

// A target past every frame: the last frame.
constexpr int64_t kEndOfStream = std::numeric_limits<int64_t>::max() / 4;

QString TakeText(gchar* text)
{
    QString taken = QString::fromUtf8(text);
    g_free(text);
    return taken;
}

// The path of the element that posted the message ("/GstPlayBin:FilterGraph/...").
QString SourcePath(GstMessage* message)
{
    GstObject* source = GST_MESSAGE_SRC(message);
    return source ? TakeText(gst_object_get_path_string(source)) : QString();
}

// An error's or a warning's text, debug string and source into the notice.
void TakeProblem(GstMessage* message, BusNotice& notice)
{
    GError* error = nullptr;
    gchar* debug = nullptr;
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR)
        gst_message_parse_error(message, &error, &debug);
    else
        gst_message_parse_warning(message, &error, &debug);
    notice.text = QString::fromUtf8(error ? error->message : "");
    notice.debug = TakeText(debug);
    notice.source = SourcePath(message);
    if (error)
        g_error_free(error);
}

bool IsMissingElement(GstMessage* message)
{
    const GstStructure* structure = gst_message_get_structure(message);
    return structure && gst_structure_has_name(structure, "missing-plugin");
}

}  // namespace

// What the bus's sync handler needs; shared between the session and the handler.
struct GraphSession::BusRelay {
    uint64_t generation = 0;
    GstElement* pipeline = nullptr;   // compared only, never dereferenced
    std::atomic<uint64_t> render{0};  // bumped by the UI thread, read by posting threads
    // Threads that meet here: every thread that posts on the bus (streaming threads,
    // the UI thread during state changes) and the UI thread when events stop. Held
    // while a notice is handed on, which never blocks.
    std::mutex mutex;
    Poster post;
    std::shared_ptr<RenderProgress> progress;  // every message counts (atomic, no lock)
};

GraphSession::GraphSession(uint64_t generation) : m_generation(generation)
{
    InitializeMedia(nullptr, nullptr);
    // Every element first, so that a missing one leaves nothing half built.
    ElementPtr pipeline = MakeElement("playbin", "FilterGraph");
    auto videoSink = std::make_unique<VideoSinkBin>();
    AudioSink audioSink = MakeAudioSink();

    g_object_set(pipeline.get(), "flags", kPlayFlagVideo | kPlayFlagAudio | kPlayFlagNativeVideo, "video-sink",
                 videoSink->bin(), "audio-sink", audioSink.bin.get(), nullptr);
    KeepStreamColourRange(pipeline.get());
    static const std::atomic<int> decoderThreads{PlaybackDecoderThreads()};
    LimitDecoderThreads(pipeline.get(), &decoderThreads);
    ChooseJpegDecoder(pipeline.get());
    m_volume = audioSink.volume;
    GstPad* audioPad = gst_element_get_static_pad(audioSink.volume, "sink");
    m_audioFloor.Install(audioPad);
    gst_object_unref(audioPad);
    m_pipeline = std::move(pipeline);
    m_videoSink = std::move(videoSink);
    m_relay = std::make_shared<BusRelay>();
    m_relay->generation = generation;
    m_relay->pipeline = m_pipeline.get();
    m_progress = std::make_shared<RenderProgress>();
    m_progress->WatchSources(m_pipeline.get());
    m_relay->progress = m_progress;
}

GraphSession::~GraphSession()
{
    StopEvents();
    Release();
}

void GraphSession::StartEvents(Poster post)
{
    {
        std::lock_guard lock(m_relay->mutex);
        m_relay->post = std::move(post);
    }
    GstBus* bus = gst_element_get_bus(m_pipeline.get());
    gst_bus_set_sync_handler(bus, &GraphSession::OnBusMessage, new std::shared_ptr<BusRelay>(m_relay),
                             [](gpointer relay) { delete static_cast<std::shared_ptr<BusRelay>*>(relay); });
    gst_object_unref(bus);
}

void GraphSession::StopEvents()
{
    if (!m_relay)
        return;
    {
        std::lock_guard lock(m_relay->mutex);
        m_relay->post = nullptr;
    }
    if (m_pipeline) {
        GstBus* bus = gst_element_get_bus(m_pipeline.get());
        gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
        gst_object_unref(bus);
    }
}

GstBusSyncReply GraphSession::OnBusMessage(GstBus*, GstMessage* message, gpointer data)
{
    BusRelay& relay = **static_cast<std::shared_ptr<BusRelay>*>(data);
    relay.progress->Bump();
    std::optional<BusNotice::Kind> kind;
    BusNotice notice;
    switch (GST_MESSAGE_TYPE(message)) {
        case GST_MESSAGE_NEW_CLOCK:
            kind = BusNotice::Kind::NewClock;
            break;
        case GST_MESSAGE_CLOCK_LOST:
            kind = BusNotice::Kind::ClockLost;
            break;
        case GST_MESSAGE_STATE_CHANGED:
            if (GST_MESSAGE_SRC(message) == GST_OBJECT(relay.pipeline)) {
                kind = BusNotice::Kind::PipelineStateChanged;
                GstState old = GST_STATE_VOID_PENDING;
                GstState state = GST_STATE_VOID_PENDING;
                GstState pending = GST_STATE_VOID_PENDING;
                gst_message_parse_state_changed(message, &old, &state, &pending);
                notice.prerolled = state == GST_STATE_PAUSED || state == GST_STATE_PLAYING;
                notice.oldState = gst_element_state_get_name(old);
                notice.newState = gst_element_state_get_name(state);
                notice.pendingState = gst_element_state_get_name(pending);
            }
            break;
        case GST_MESSAGE_ASYNC_DONE:
            if (GST_MESSAGE_SRC(message) == GST_OBJECT(relay.pipeline))
                kind = BusNotice::Kind::AsyncDone;
            break;
        case GST_MESSAGE_EOS:
            kind = BusNotice::Kind::EndOfStream;
            break;
        case GST_MESSAGE_ERROR:
            kind = BusNotice::Kind::Error;
            TakeProblem(message, notice);
            break;
        case GST_MESSAGE_WARNING:
            kind = BusNotice::Kind::Warning;
            TakeProblem(message, notice);
            break;
        case GST_MESSAGE_ELEMENT:
            if (IsMissingElement(message)) {
                kind = BusNotice::Kind::MissingElement;
                notice.text = TakeText(gst_structure_to_string(gst_message_get_structure(message)));
                notice.source = SourcePath(message);
            }
            break;
        default:
            break;
    }
    if (kind) {
        notice.kind = *kind;
        notice.generation = relay.generation;
        notice.render = relay.render.load();
        std::lock_guard lock(relay.mutex);
        if (relay.post)
            relay.post(notice);
    }
    // Nobody pops this bus: every message ends here. A handler that drops a message
    // owns it and lets it go (the message holds a reference to the element that posted it).
    gst_message_unref(message);
    return GST_BUS_DROP;
}

void GraphSession::ConnectVideoPath(TSampleGrabber* grabber, std::shared_ptr<VideoRenderer> renderer)
{
    m_videoSink->Connect(grabber, std::move(renderer));
}

void GraphSession::Release()
{
    if (!m_pipeline)
        return;
    GstElement* pipeline = m_pipeline.get();
    // Going to NULL is synchronous. Should it not get there (an element refused, or a
    // state change of the pipeline's own was still under way), let that settle, briefly,
    // and ask again: a pipeline let go of above NULL keeps its bus and what is queued on it.
    const bool stopped = gst_element_set_state(pipeline, GST_STATE_NULL) == GST_STATE_CHANGE_SUCCESS;
    GstState reached = GST_STATE_VOID_PENDING;
    gst_element_get_state(pipeline, &reached, nullptr, 0);
    if (!stopped || reached != GST_STATE_NULL) {
        gst_element_get_state(pipeline, nullptr, nullptr, kReleaseSettle);
        gst_element_set_state(pipeline, GST_STATE_NULL);
    }
    m_volume = nullptr;
    m_pipeline.reset();
    m_videoSink.reset();
}

bool GraphSession::StartRender(const QString& path)
{
    // A file is rendered into a pipeline taken back to NULL, so that nothing of an
    // earlier render (its source, a decoder stopped by an error) is reused. Going down
    // is synchronous: every notice of the earlier render is posted before the serial
    // moves on.
    gst_element_set_state(m_pipeline.get(), GST_STATE_NULL);
    m_relay->render.fetch_add(1);
    m_videoSink->Floor().Reset();
    m_audioFloor.Reset();
    m_demuxer.reset();
    const QByteArray fileName = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    gchar* uri = gst_filename_to_uri(fileName.constData(), nullptr);
    if (!uri)
        return false;
    g_object_set(m_pipeline.get(), "uri", uri, nullptr);
    g_free(uri);
    if (gst_element_set_state(m_pipeline.get(), GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) {
        gst_element_set_state(m_pipeline.get(), GST_STATE_READY);
        return false;
    }
    return true;
}

uint64_t GraphSession::RenderSerial() const
{
    return m_relay->render.load();
}

uint64_t GraphSession::Progress() const
{
    return m_progress->Count();
}

GstStateChangeReturn GraphSession::SetState(GstState state)
{
    return gst_element_set_state(m_pipeline.get(), state);
}

GstState GraphSession::TargetState() const
{
    GstElement* pipeline = m_pipeline.get();
    GST_OBJECT_LOCK(pipeline);
    const GstState target = GST_STATE_TARGET(pipeline);
    const GstState current = GST_STATE(pipeline);
    const GstStateChangeReturn last = GST_STATE_RETURN(pipeline);
    GST_OBJECT_UNLOCK(pipeline);
    return last == GST_STATE_CHANGE_FAILURE ? current : target;
}

void GraphSession::RestartClock()
{
    if (TargetState() != GST_STATE_PLAYING)
        return;
    gst_element_set_state(m_pipeline.get(), GST_STATE_PAUSED);
    gst_element_set_state(m_pipeline.get(), GST_STATE_PLAYING);
}

void GraphSession::SetVolume(double amplitude)
{
    g_object_set(m_volume, "volume", amplitude, nullptr);
}

double GraphSession::Volume() const
{
    gdouble volume = 0.0;
    g_object_get(m_volume, "volume", &volume, nullptr);
    return volume;
}

int GraphSession::AudioStreams() const
{
    gint count = 0;
    g_object_get(m_pipeline.get(), "n-audio", &count, nullptr);
    return count;
}

int GraphSession::VideoStreams() const
{
    gint count = 0;
    g_object_get(m_pipeline.get(), "n-video", &count, nullptr);
    return count;
}

std::optional<int64_t> GraphSession::Duration() const
{
    gint64 duration = 0;
    if (!gst_element_query_duration(m_pipeline.get(), GST_FORMAT_TIME, &duration) || duration < 0)
        return std::nullopt;
    // The program stream demuxer gives the length from the first to the last clock
    // reference, already counted from the start; the others give the end's stream time.
    if (FindDemuxer() == DemuxerKind::ProgramStream)
        return duration;
    return std::max<int64_t>(duration - StartOffset(), 0);
}

std::optional<int64_t> GraphSession::Position() const
{
    const std::optional<int64_t> frame = m_videoSink->Floor().LastFrame();
    if (frame && TargetState() == GST_STATE_PAUSED)
        return frame;
    gint64 position = 0;
    if (!gst_element_query_position(m_pipeline.get(), GST_FORMAT_TIME, &position) || position < 0)
        return std::nullopt;
    return std::max<int64_t>(position - StartOffset(), 0);
}

int64_t GraphSession::StartOffset() const
{
    return m_videoSink->Floor().StartOffset().value_or(0);
}

DemuxerKind GraphSession::FindDemuxer() const
{
    if (m_demuxer)
        return *m_demuxer;
    const std::optional<DemuxerKind> found = FindDemuxerKind(m_pipeline.get());
    // Until the file has rendered its elements are not all there: look again later.
    if (found && m_videoSink->Floor().StartOffset())
        m_demuxer = found;
    return found.value_or(DemuxerKind::Other);
}

bool GraphSession::Seek(int64_t start, std::optional<int64_t> stop, bool keepBefore)
{
    FrameFloor& floor = m_videoSink->Floor();
    const int64_t offset = StartOffset();
    const int64_t frame = floor.FrameDuration();
    int64_t target = std::max<int64_t>(start, 0);
    // Where the demuxer is sent: a little before the target, so that the frame at the
    // target arrives whole (an accurate seek cuts the frame it lands in at the seek
    // point, and its time with it). The program stream demuxer lands on a key frame
    // at or after the point it is sent to: it is sent well before.
    const int64_t lead = FindDemuxer() == DemuxerKind::ProgramStream ? kProgramStreamLead : frame;
    int64_t from = target;
    if (const std::optional<int64_t> duration = Duration(); duration && *duration > 0) {
        // At or past the end (the stop position): the last frame, however far the
        // duration is off (a program stream's is estimated). And a seek past the last
        // frame's start would end at once.
        if (target >= *duration - kUnitRounding)
            target = kEndOfStream;
        from = std::min(from, *duration - frame);
    }
    // In stream time; the lead may reach before the first frame, down to the stream's start.
    from = std::max<int64_t>(from + offset - lead, 0);
    // The sinks start their segment a frame before the target, so that, playing, they
    // show the frame at the target at once and the sound with it (not after what the
    // lead decoded). Sound before that is dropped; at the end, all of it.
    const bool atTheEnd = target > kEndOfStream / 2;
    const std::optional<int64_t> segmentFrom =
        atTheEnd ? std::nullopt : std::optional<int64_t>(std::max(target + offset - frame, from));
    const FrameFloor::Floor audio{atTheEnd ? kEndOfStream : *segmentFrom, segmentFrom};
    if (FindDemuxer() == DemuxerKind::RealMedia)
        return Restart({target, segmentFrom}, audio);
    floor.Arm({target, segmentFrom}, false);
    m_audioFloor.Arm(audio, false);
    const bool keyFrame = keepBefore && m_keepingFrames && FindDemuxer() == DemuxerKind::Indexed && !atTheEnd;
    const auto flags = static_cast<GstSeekFlags>(
        GST_SEEK_FLAG_FLUSH | (keyFrame ? GST_SEEK_FLAG_KEY_UNIT | GST_SEEK_FLAG_SNAP_BEFORE : GST_SEEK_FLAG_ACCURATE));
    // The program stream demuxer ends its segments at its estimate of the duration,
    // which can fall before the last frames: it is told to play to the end.
    const bool toTheEnd = !stop && FindDemuxer() == DemuxerKind::ProgramStream;
    const bool sought = gst_element_seek(m_pipeline.get(), 1.0, GST_FORMAT_TIME, flags, GST_SEEK_TYPE_SET, from,
                                         stop || toTheEnd ? GST_SEEK_TYPE_SET : GST_SEEK_TYPE_NONE,
                                         stop ? *stop + offset : GST_CLOCK_TIME_NONE);
    if (!sought) {
        floor.Disarm();
        m_audioFloor.Disarm();
    }
    return sought;
}

// The RealMedia demuxer seeks only with an index, which files written by ffmpeg lack:
// the file plays again from its start, stopped and back in the state it was in, with the
// floors armed, so that it arrives at the target frame. Costs the decode up to the target.
bool GraphSession::Restart(const FrameFloor::Floor& video, const FrameFloor::Floor& audio)
{
    const GstState state = TargetState();
    if (state != GST_STATE_PAUSED && state != GST_STATE_PLAYING)
        return false;
    if (gst_element_set_state(m_pipeline.get(), GST_STATE_READY) == GST_STATE_CHANGE_FAILURE)
        return false;
    // Nothing streams now.
    m_videoSink->Floor().Arm(video, true);
    m_audioFloor.Arm(audio, true);
    // The clock that playing again selects is not a change of clock.
    m_clocks = 0;
    return gst_element_set_state(m_pipeline.get(), state) != GST_STATE_CHANGE_FAILURE;
}

bool GraphSession::Prerolled() const
{
    GstState current = GST_STATE_VOID_PENDING;
    GstState pending = GST_STATE_VOID_PENDING;
    return gst_element_get_state(m_pipeline.get(), &current, &pending, 0) == GST_STATE_CHANGE_SUCCESS &&
           current == GST_STATE_PAUSED && pending == GST_STATE_VOID_PENDING;
}

bool GraphSession::StepWithoutSeek(int64_t target)
{
    FrameFloor& floor = m_videoSink->Floor();
    const std::optional<int64_t> next = floor.DecoderNext();
    const std::optional<int64_t> duration = Duration();
    const int64_t frame = floor.FrameDuration();
    const int64_t tolerance = FrameTolerance(frame);
    // The decoder's next frame must lie within the duration, or the step would meet the
    // end instead of a frame (a file whose sound runs on longer can still have none).
    if (floor.Pending() || !Prerolled() || !next || !duration || *next + frame > *duration + tolerance)
        return false;
    if (std::optional<FrameCache::Frame> kept = floor.Cache().At(target, tolerance))
        floor.ServeNext(*kept);
    else if (*next <= target + tolerance)
        floor.ArmForStep(target);  // the frames before the target's pass no further
    else
        return false;
    // One buffer: the sink drops the frame it holds and prerolls on the next one (the
    // pipeline posts ASYNC_DONE once it holds it).
    if (gst_element_send_event(m_pipeline.get(), gst_event_new_step(GST_FORMAT_BUFFERS, 1, 1.0, TRUE, FALSE)))
        return true;
    floor.CancelStep();
    return false;
}

void GraphSession::DumpDot(const char* label)
{
    if (!g_getenv("GST_DEBUG_DUMP_DOT_DIR"))
        return;
    gchar* name = g_strdup_printf("FilterGraph-%p-pid-%x-%03u-%s", static_cast<void*>(m_pipeline.get()),
                                  static_cast<unsigned>(getpid()), ++m_dumps, label);
    gst_debug_bin_to_dot_file(GST_BIN(m_pipeline.get()), GST_DEBUG_GRAPH_SHOW_ALL, name);
    g_free(name);
}

}  // namespace media
