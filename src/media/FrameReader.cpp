#include "media/FrameReader.h"

#include "media/DecoderThreads.h"
#include "media/GstElements.h"
#include "media/SampleGrabber.h"
#include "media/VideoSinkBin.h"
#include "picture/CopyFrame.h"

#include <QFile>
#include <algorithm>
#include <cmath>

namespace media {

namespace {

// playbin's flags: video only, in its decoded format (the conversion is the sink bin's).
constexpr guint kPlayFlagVideo = 0x1;
constexpr guint kPlayFlagNativeVideo = 0x40;

}  // namespace

struct FrameReader::Pipeline {
    ElementPtr playbin;
    std::unique_ptr<VideoSinkBin> videoSink;
    ElementPtr sink;  // queue ! the video sink bin: decoding and conversion run side by side
};

FrameReader::FrameReader() : m_pipeline(std::make_unique<Pipeline>()), m_grabber(std::make_unique<TSampleGrabber>())
{
    if (!gst_is_initialized())
        gst_init(nullptr, nullptr);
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
    if (!m_firstTime)
        m_firstTime = time;
    frame.index = m_index++;
    frame.time = time - *m_firstTime;
    m_gotFrame.store(true, std::memory_order_release);
    if (!(*m_handler)(frame))
        m_enough.store(true, std::memory_order_release);
    Release(frame.image);  // still set when the handler did not take it
}

FrameReader::Outcome FrameReader::Read(const QString& path, const FrameHandler& handler, const Options& options)
{
    GstElement* playbin = m_pipeline->playbin.get();
    gst_element_set_state(playbin, GST_STATE_NULL);
    m_handler = &handler;
    m_index = 0;
    m_firstTime.reset();
    m_enough = false;
    m_gotFrame = false;
    m_decoderThreads = std::max(1, options.decoderThreads);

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
        const auto started = std::chrono::steady_clock::now();
        for (;;) {
            GstMessage* message =
                gst_bus_timed_pop_filtered(bus, static_cast<GstClockTime>(options.poll.count()) * GST_MSECOND,
                                           static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
            if (message) {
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
            if (!m_gotFrame && std::chrono::steady_clock::now() - started > options.firstFrameTimeout) {
                outcome = Outcome::CannotPlay;
                break;
            }
            if (options.tick) {
                gint64 duration = 0;
                const bool known = gst_element_query_duration(playbin, GST_FORMAT_TIME, &duration) && duration > 0;
                options.tick(known ? std::optional<int64_t>(duration) : std::nullopt);
            }
        }
    }
    gst_object_unref(bus);

    m_enough = true;  // frames still on their way are let go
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
