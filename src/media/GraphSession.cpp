#include "media/GraphSession.h"

#include "media/AudioSink.h"
#include "media/RenderProgress.h"

#include <unistd.h>
#include <QFile>
#include <QFileInfo>
#include <atomic>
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
    if (!gst_is_initialized())
        gst_init(nullptr, nullptr);
    // Every element first, so that a missing one leaves nothing half built.
    ElementPtr pipeline = MakeElement("playbin", "FilterGraph");
    auto videoSink = std::make_unique<VideoSinkBin>();
    AudioSink audioSink = MakeAudioSink();

    g_object_set(pipeline.get(), "flags", kPlayFlagVideo | kPlayFlagAudio | kPlayFlagNativeVideo, "video-sink",
                 videoSink->bin(), "audio-sink", audioSink.bin.get(), nullptr);
    m_volume = audioSink.volume;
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
    bool prerolled = false;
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
                GstState state = GST_STATE_VOID_PENDING;
                gst_message_parse_state_changed(message, nullptr, &state, nullptr);
                prerolled = state == GST_STATE_PAUSED || state == GST_STATE_PLAYING;
            }
            break;
        case GST_MESSAGE_EOS:
            kind = BusNotice::Kind::EndOfStream;
            break;
        case GST_MESSAGE_ERROR:
            kind = BusNotice::Kind::Error;
            break;
        default:
            break;
    }
    if (kind) {
        std::lock_guard lock(relay.mutex);
        if (relay.post)
            relay.post(BusNotice{*kind, relay.generation, relay.render.load(), prerolled});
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
    return duration;
}

std::optional<int64_t> GraphSession::Position() const
{
    gint64 position = 0;
    if (!gst_element_query_position(m_pipeline.get(), GST_FORMAT_TIME, &position) || position < 0)
        return std::nullopt;
    return position;
}

bool GraphSession::Seek(int64_t start, std::optional<int64_t> stop)
{
    const auto flags = static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE);
    return gst_element_seek(m_pipeline.get(), 1.0, GST_FORMAT_TIME, flags, GST_SEEK_TYPE_SET, start,
                            stop ? GST_SEEK_TYPE_SET : GST_SEEK_TYPE_NONE, stop.value_or(GST_CLOCK_TIME_NONE));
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
