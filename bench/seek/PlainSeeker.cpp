/*
 * Times accurate seeks in a paused playbin by pairing two threads. The calling thread stamps the
 * request and waits on the bus, while the appsink's preroll callback stamps the new frame on the
 * streaming thread; an atomic carries that stamp across. Open must succeed before Seek, since a
 * seek needs a prerolled pipeline.
 */
#include "PlainSeeker.h"

#include <gst/app/gstappsink.h>

#include <QFile>
#include <QFileInfo>
#include <chrono>

namespace {

// Limits each wait for one message, so a message from a child element starts it afresh.
constexpr GstClockTime kWait = 20 * GST_SECOND;

// A steady clock, so changes to the system time cannot distort a difference.
int64_t Now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

PlainSeeker::PlainSeeker()
{
    m_pipeline = gst_element_factory_make("playbin", "plain");
    // TRUE gives the bin a ghost pad, through which playbin links to it.
    GstElement* video =
        gst_parse_bin_from_description("videoconvert ! video/x-raw,format=BGR ! appsink name=frames", TRUE, nullptr);
    GstElement* audio = gst_parse_bin_from_description("fakesink sync=true", TRUE, nullptr);
    GstElement* sink = gst_bin_get_by_name(GST_BIN(video), "frames");
    GstAppSinkCallbacks callbacks{};
    callbacks.new_preroll = [](GstAppSink* appSink, gpointer self) { return OnPreroll(GST_ELEMENT(appSink), self); };
    // Samples are pulled and released at once so that none pile up in the sink.
    callbacks.new_sample = [](GstAppSink* appSink, gpointer) {
        GstSample* sample = gst_app_sink_pull_sample(appSink);
        if (sample)
            gst_sample_unref(sample);
        return GST_FLOW_OK;
    };
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, this, nullptr);
    // Drops only the reference from the lookup by name; the bin keeps its own.
    gst_object_unref(sink);
    g_object_set(m_pipeline, "video-sink", video, "audio-sink", audio, nullptr);
}

PlainSeeker::~PlainSeeker()
{
    // Stops the streaming threads first, so no callback can reach this object once it is gone.
    gst_element_set_state(m_pipeline, GST_STATE_NULL);
    gst_object_unref(m_pipeline);
}

GstFlowReturn PlainSeeker::OnPreroll(GstElement* sink, gpointer self)
{
    // Streaming thread: the time first, then the sample goes.
    static_cast<PlainSeeker*>(self)->m_prerolledAt.store(Now());
    GstSample* sample = gst_app_sink_pull_preroll(GST_APP_SINK(sink));
    if (sample)
        gst_sample_unref(sample);
    return GST_FLOW_OK;
}

// Only the pipeline's own ASYNC_DONE means that every sink has prerolled, so those of children are
// passed over. An error from any element, or a timeout, gives false.
bool PlainSeeker::WaitForAsyncDone()
{
    GstBus* bus = gst_element_get_bus(m_pipeline);
    bool done = false;
    for (;;) {
        GstMessage* message = gst_bus_timed_pop_filtered(
            bus, kWait, static_cast<GstMessageType>(GST_MESSAGE_ASYNC_DONE | GST_MESSAGE_ERROR));
        if (!message)
            break;
        const bool error = GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR;
        const bool ofPipeline = GST_MESSAGE_SRC(message) == GST_OBJECT(m_pipeline);
        gst_message_unref(message);
        if (error)
            break;
        if (ofPipeline) {
            done = true;
            break;
        }
    }
    gst_object_unref(bus);
    return done;
}

bool PlainSeeker::Open(const QString& path)
{
    gchar* uri = gst_filename_to_uri(QFile::encodeName(QFileInfo(path).absoluteFilePath()).constData(), nullptr);
    if (!uri)
        return false;
    g_object_set(m_pipeline, "uri", uri, nullptr);
    g_free(uri);
    // An asynchronous change is the normal result here, and the wait below completes it.
    if (gst_element_set_state(m_pipeline, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE)
        return false;
    return WaitForAsyncDone();
}

double PlainSeeker::Seek(int64_t nanoseconds)
{
    // Cleared before the seek, so a value still negative afterwards means no new frame came.
    m_prerolledAt.store(-1);
    const int64_t asked = Now();
    if (!gst_element_seek_simple(m_pipeline, GST_FORMAT_TIME,
                                 static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE), nanoseconds))
        return -1.0;
    if (!WaitForAsyncDone() || m_prerolledAt.load() < 0)
        return -1.0;
    // Measured to the frame's stamp, not to the end of the wait: 12,500,000 ns gives 12.5.
    return static_cast<double>(m_prerolledAt.load() - asked) / 1e6;
}
