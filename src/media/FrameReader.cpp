#include "media/FrameReader.h"

#include "media/DecoderThreads.h"
#include "media/DemuxerKind.h"
#include "media/GstElements.h"
#include "media/JpegDecoderChoice.h"
#include "media/MediaInit.h"
#include "media/SampleGrabber.h"
#include "media/VideoSinkBin.h"
#include "picture/CopyFrame.h"
#include "public/Log.h"

#include <QFile>
#include <algorithm>
#include <cmath>
#include <utility>

namespace media {

namespace {

// playbin's flags: video only, in its decoded format (the conversion is the sink bin's).
constexpr guint kPlayFlagVideo = 0x1;
constexpr guint kPlayFlagNativeVideo = 0x40;

// How far before its target a seek in a program stream is sent (their demuxer lands on
// a key frame at or after the point it is sent to; key frames lie a second or so apart).
constexpr int64_t kProgramStreamLead = 3 * GST_SECOND;
// Targets are sought to at most this long before the end of the video, and not when
// that is this close to the frame being handled: the last frames, whose length is
// known only from the frame before, come in order, and a length that is estimated
// (program streams) may be a little long.
constexpr int64_t kEndMargin = 2 * GST_SECOND;
// The longest a frame waits, after a jump is asked for, for its seek to start.
constexpr std::chrono::seconds kSeekStartWait{1};

// Application messages on the reader's bus: they wake the calling thread at once.
constexpr const char* kFirstFrameMessage = "ostrevin-first-frame";
constexpr const char* kJumpMessage = "ostrevin-jump";

void PostWakeUp(GstElement* pipeline, const char* name)
{
    gst_element_post_message(pipeline,
                             gst_message_new_application(GST_OBJECT(pipeline), gst_structure_new_empty(name)));
}

}  // namespace

struct FrameReader::Pipeline {
    ElementPtr playbin;
    std::unique_ptr<VideoSinkBin> videoSink;
    ElementPtr sink;                           // queue ! the video sink bin: decoding and conversion run side by side
    DemuxerKind demuxer = DemuxerKind::Other;  // calling thread, once the first frame came
};

FrameReader::FrameReader() : m_pipeline(std::make_unique<Pipeline>()), m_grabber(std::make_unique<TSampleGrabber>())
{
    InitializeMedia(nullptr, nullptr);
    m_pipeline->playbin = MakeElement("playbin", "FrameReader");
    m_pipeline->videoSink = std::make_unique<VideoSinkBin>();
    m_pipeline->videoSink->SetPaced(false);
    ElementPtr queue = MakeElement("queue");
    g_object_set(queue.get(), "max-size-buffers", 4u, "max-size-bytes", 0u, "max-size-time", guint64{0}, nullptr);
    m_pipeline->sink.reset(GST_ELEMENT(gst_object_ref_sink(gst_bin_new("FrameReaderSink"))));
    gst_bin_add_many(GST_BIN(m_pipeline->sink.get()), queue.get(), m_pipeline->videoSink->bin(), nullptr);
    gst_element_link(queue.get(), m_pipeline->videoSink->bin());
    GstPad* target = gst_element_get_static_pad(queue.get(), "sink");
    gst_element_add_pad(m_pipeline->sink.get(), gst_ghost_pad_new("sink", target));
    gst_object_unref(target);
    g_object_set(m_pipeline->playbin.get(), "flags", kPlayFlagVideo | kPlayFlagNativeVideo, "video-sink",
                 m_pipeline->sink.get(), nullptr);
    LimitDecoderThreads(m_pipeline->playbin.get(), &m_decoderThreads);
    ChooseJpegDecoder(m_pipeline->playbin.get());
    m_pipeline->videoSink->Connect(m_grabber.get(), nullptr);
    m_grabber->SetOnBuffer([this](TSampleGrabber* grabber, double sampleTime, const picture::FrameBuffer& buffer) {
        OnBuffer(grabber, sampleTime, buffer);
    });
}

FrameReader::~FrameReader()
{
    gst_element_set_state(m_pipeline->playbin.get(), GST_STATE_NULL);
    m_grabber->Detach();
    picture::CanvasLock lock(m_bitmap.canvas());
    m_bitmap.Install(nullptr);
}

void FrameReader::Release(std::shared_ptr<const picture::FrameImage>& image)
{
    if (!image)
        return;
    picture::CanvasLock lock(m_bitmap.canvas());
    image.reset();
}

// Streaming thread, inside the grabber's critical section.
void FrameReader::OnBuffer(TSampleGrabber* grabber, double sampleTime, const picture::FrameBuffer& buffer)
{
    if (m_enough.load(std::memory_order_acquire) || !m_handler)
        return;
    if (m_jumping.load(std::memory_order_acquire)) {
        WaitForSeek();
        return;  // decoded before the jump's seek flushed: not wanted
    }
    ReadFrame frame;
    // A YUV frame is held as it is: whoever keeps it converts it, off this thread.
    if (buffer.planes && buffer.hold) {
        if (const std::optional<ConnectedFormat> format = grabber->GetConnectedMediaType()) {
            auto planar = std::make_shared<picture::PlanarFrame>();
            planar->format = *format;
            if (buffer.hold(planar->planes, planar->owner))
                frame.planar = std::move(planar);
        }
    }
    if (!frame.planar) {
        picture::CanvasLock lock(m_bitmap.canvas());
        if (!grabber->CopyFrameToBitmap(&m_bitmap, buffer))
            return;
        frame.image = m_bitmap.image();
    }
    const auto time = static_cast<int64_t>(std::llround(sampleTime * 1e9));
    if (!m_firstTime) {
        m_firstTime = time;
        m_firstFrameSeen.store(true, std::memory_order_release);
        // The calling thread learns how the file seeks before the first frame is handed on.
        PostWakeUp(m_pipeline->playbin.get(), kFirstFrameMessage);
        std::unique_lock lock(m_seekMutex);
        m_seekStarting.wait_for(lock, kSeekStartWait, [this] { return m_learned || m_enough.load(); });
    }
    // Counted from the first frame as the floor counts (some demuxers map their
    // timestamps to stream time afresh after a seek; the floor's start offset follows).
    frame.index = m_index++;
    frame.time = time - m_pipeline->videoSink->Floor().StartOffset().value_or(*m_firstTime);
    frame.jumped = std::exchange(m_afterJump, false);
    if (frame.jumped)
        m_awaitingJumpFrame.store(false, std::memory_order_release);
    m_handledTime = frame.time;
    m_gotFrame.store(true, std::memory_order_release);
    if (!(*m_handler)(frame))
        m_enough.store(true, std::memory_order_release);
    Release(frame.image);  // still set when the handler did not take it
}

// Streaming thread: a frame after a jump was asked for waits for the seek to start
// (bounded), so that decoding does not run on to the end of the stream meanwhile.
void FrameReader::WaitForSeek()
{
    std::unique_lock lock(m_seekMutex);
    m_seekStarting.wait_for(lock, kSeekStartWait,
                            [this] { return m_seekStarted || !m_jumping.load() || m_enough.load(); });
}

// Streaming thread, from the handler.
bool FrameReader::Jump(int64_t target)
{
    if (!m_canJump.load(std::memory_order_acquire) || m_jumping.load())
        return false;
    const int64_t limit = m_endLimit.load();
    if (limit < 0)
        return false;
    // Near the end the last frames come in order.
    if (target > limit && limit <= m_handledTime + kEndMargin)
        return false;
    target = std::min(target, limit);
    // Each jump goes further than the one before: should a seek land short of its
    // target, the frames are read through from there rather than sought again.
    if (target <= m_handledTime || target <= m_lastJump)
        return false;
    m_lastJump = target;
    m_afterJump = true;
    m_jumpTarget.store(target);
    m_jumping.store(true, std::memory_order_release);
    PostWakeUp(m_pipeline->playbin.get(), kJumpMessage);
    return true;
}

// Calling thread, once the first frame came: whether and how this file seeks.
void FrameReader::LearnFile()
{
    const std::optional<DemuxerKind> demuxer = FindDemuxerKind(m_pipeline->playbin.get());
    m_pipeline->demuxer = demuxer.value_or(DemuxerKind::Other);
    // The RealMedia demuxer refuses seeks in files without an index, and hangs on some:
    // these files are read through.
    m_canJump.store(demuxer && *demuxer != DemuxerKind::RealMedia, std::memory_order_release);
}

// Calling thread: the seek of a jump, sent the way the window sends a paused seek: a
// frame early (program streams: well before), with the floor armed at the target, so
// that the first frame through the floor is the one shown at the target. False: the
// seek was refused, and the file is read again from its start instead.
bool FrameReader::MakeJump(int64_t target)
{
    GstElement* playbin = m_pipeline->playbin.get();
    FrameFloor& floor = m_pipeline->videoSink->Floor();
    const bool programStream = m_pipeline->demuxer == DemuxerKind::ProgramStream;
    const int64_t lead = programStream ? kProgramStreamLead : floor.FrameDuration();
    const int64_t from = std::max<int64_t>(target + floor.StartOffset().value_or(0) - lead, 0);
    {
        std::lock_guard lock(m_seekMutex);
        m_seekStarted = true;
    }
    m_seekStarting.notify_all();
    m_awaitingJumpFrame.store(true, std::memory_order_release);
    floor.Arm({target, std::nullopt}, false);
    // The program stream demuxer ends its segments at its estimate of the length, which
    // can fall before the last frames: it is told to play to the end.
    const bool sought = gst_element_seek(
        playbin, 1.0, GST_FORMAT_TIME, static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
        GST_SEEK_TYPE_SET, from, programStream ? GST_SEEK_TYPE_SET : GST_SEEK_TYPE_NONE, GST_CLOCK_TIME_NONE);
    qCDebug(lcMedia, "reader: jump to %.3f s, sought from %.3f s: %s", static_cast<double>(target) / GST_SECOND,
            static_cast<double>(from) / GST_SECOND, sought ? "taken" : "refused");
    if (!sought) {
        floor.Disarm();
        m_canJump.store(false, std::memory_order_release);
        Replay(target);
        return false;
    }
    {
        std::lock_guard lock(m_seekMutex);
        m_seekStarted = false;
        m_jumping.store(false, std::memory_order_release);
    }
    m_seekStarting.notify_all();
    return true;
}

// Calling thread: a jump that did not happen is made by reading the file again from its
// start, the floor holding back every frame before the target. False: the pipeline did
// not start again.
bool FrameReader::Replay(int64_t target)
{
    qCDebug(lcMedia, "reader: read again from the start up to %.3f s", static_cast<double>(target) / GST_SECOND);
    GstElement* playbin = m_pipeline->playbin.get();
    {
        std::lock_guard lock(m_seekMutex);
        m_seekStarted = true;  // a frame waiting lets the streaming thread stop
    }
    m_seekStarting.notify_all();
    if (gst_element_set_state(playbin, GST_STATE_READY) == GST_STATE_CHANGE_FAILURE)
        return false;
    // Nothing streams now.
    m_pipeline->videoSink->Floor().Arm({target, std::nullopt}, true);
    m_awaitingJumpFrame.store(true, std::memory_order_release);
    {
        std::lock_guard lock(m_seekMutex);
        m_seekStarted = false;
        m_jumping.store(false, std::memory_order_release);
    }
    m_seekStarting.notify_all();
    return gst_element_set_state(playbin, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
}

FrameReader::Outcome FrameReader::Read(const QString& path, const FrameHandler& handler, const Options& options)
{
    using Clock = std::chrono::steady_clock;
    GstElement* playbin = m_pipeline->playbin.get();
    gst_element_set_state(playbin, GST_STATE_NULL);
    m_pipeline->videoSink->Floor().Reset();
    m_pipeline->demuxer = DemuxerKind::Other;
    m_handler = &handler;
    m_index = 0;
    m_firstTime.reset();
    m_enough = false;
    m_gotFrame = false;
    m_decoderThreads = std::max(1, options.decoderThreads);
    m_canJump = false;
    m_endLimit = -1;
    m_jumpTarget = -1;
    m_jumping = false;
    m_awaitingJumpFrame = false;
    m_afterJump = false;
    m_handledTime = 0;
    m_lastJump = -1;
    m_seekStarted = false;
    m_learned = false;
    m_firstFrameSeen = false;

    gchar* uri = gst_filename_to_uri(QFile::encodeName(path).constData(), nullptr);
    if (!uri)
        return Outcome::CannotPlay;
    g_object_set(playbin, "uri", uri, nullptr);
    g_free(uri);

    m_grabber->Attach();
    Outcome outcome = Outcome::Finished;
    GstBus* bus = gst_element_get_bus(playbin);
    if (gst_element_set_state(playbin, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        outcome = Outcome::CannotPlay;
    } else {
        const auto started = Clock::now();
        bool learned = false;
        // The last jump made, while its first frame has not come.
        bool awaiting = false;
        Clock::time_point jumpedAt{};
        int64_t jumpedTo = 0;
        bool replayed = false;
        for (;;) {
            GstMessage* message = gst_bus_timed_pop_filtered(
                bus, static_cast<GstClockTime>(options.poll.count()) * GST_MSECOND,
                static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR | GST_MESSAGE_APPLICATION));
            if (message && GST_MESSAGE_TYPE(message) == GST_MESSAGE_APPLICATION) {
                gst_message_unref(message);  // a wake-up: the first frame came, or a jump is asked for
            } else if (message) {
                const bool error = GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR;
                gst_message_unref(message);
                // A decoding error after some frames ends the stream there.
                outcome = error && !m_gotFrame ? Outcome::CannotPlay : Outcome::Finished;
                break;
            }
            if (options.stop && options.stop->load()) {
                outcome = Outcome::Stopped;
                break;
            }
            if (m_enough.load(std::memory_order_acquire))
                break;
            const auto now = Clock::now();
            if (!m_gotFrame && now - started > options.firstFrameTimeout) {
                outcome = Outcome::CannotPlay;
                break;
            }
            gint64 length = 0;
            const bool known = gst_element_query_duration(playbin, GST_FORMAT_TIME, &length) && length > 0;
            const bool first = !learned && m_firstFrameSeen.load(std::memory_order_acquire);
            if (first) {
                LearnFile();
                learned = true;
            }
            if (known && learned) {
                const int64_t offset = m_pipeline->videoSink->Floor().StartOffset().value_or(0);
                m_endLimit.store(std::max<int64_t>(length - offset - kEndMargin, -1));
            }
            if (first) {
                {
                    std::lock_guard lock(m_seekMutex);
                    m_learned = true;
                }
                m_seekStarting.notify_all();
            }
            if (const int64_t target = m_jumpTarget.exchange(-1); target >= 0) {
                replayed = !MakeJump(target) || replayed;
                awaiting = true;
                jumpedAt = Clock::now();
                jumpedTo = target;
            } else if (awaiting && !m_awaitingJumpFrame.load(std::memory_order_acquire)) {
                awaiting = false;
            } else if (awaiting && now - jumpedAt > options.jumpTimeout) {
                // A seek taken but no frame from it: once the file is read again from its
                // start; should that bring nothing either, the read ends.
                qCDebug(lcMedia, "reader: no frame after the jump to %.3f s",
                        static_cast<double>(jumpedTo) / GST_SECOND);
                if (replayed)
                    break;
                m_canJump.store(false, std::memory_order_release);
                replayed = true;
                if (!Replay(jumpedTo))
                    break;
                jumpedAt = Clock::now();
            }
            if (options.tick)
                options.tick(known ? std::optional<int64_t>(length) : std::nullopt);
        }
    }
    gst_object_unref(bus);

    {
        // Frames still on their way are let go; one waiting for a seek stops waiting.
        std::lock_guard lock(m_seekMutex);
        m_enough = true;
    }
    m_seekStarting.notify_all();
    if (options.unblock)
        options.unblock();
    gst_element_set_state(playbin, GST_STATE_NULL);
    m_grabber->Detach();
    m_handler = nullptr;
    if (outcome == Outcome::Finished && !m_gotFrame)
        outcome = Outcome::CannotPlay;
    return outcome;
}

}  // namespace media
