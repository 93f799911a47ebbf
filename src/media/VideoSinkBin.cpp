/*
 * Assembles a GStreamer bin that hands decoded video to a sample grabber and a preview renderer.
 * The constructor links conversion, format filter, identity and appsink in one chain, and pad
 * probes act on what flows through it. A frame has its rows flipped if it is BGR, goes to the
 * grabber at the identity's sink pad, then reaches the appsink, whose callbacks scale it for the
 * renderer. Caps events travel ahead of the frames and set the video infos used to map them.
 * Connect must run before streaming starts, because the consumer pointers are read without a lock.
 */
#include "media/VideoSinkBin.h"

#include "media/PreviewScale.h"
#include "media/RowFlip.h"
#include "media/SampleGrabber.h"
#include "media/VideoPlanes.h"
#include "media/VideoRenderer.h"

#include <algorithm>
#include <string>
#include <thread>

namespace media {

namespace {

// A conversion videoconvert still makes (a decoder format the frame copy does not
// convert itself) runs on several threads (at least two, at most four).
unsigned ConversionThreads()
{
    // hardware_concurrency() may return 0 when the count is unknown; the clamp turns that into 2,
    // while 16 hardware threads give 4.
    return std::clamp(std::thread::hardware_concurrency(), 2u, 4u);
}

// The connected format of frames in `info`: bottom-up 24-bit BGR rows, whether the
// frames come as BGR or as YUV planes that the frame copy converts to it.
ConnectedFormat FormatOf(const GstVideoInfo& info)
{
    ConnectedFormat format;
    format.major = ConnectedFormat::Major::Video;
    format.block = ConnectedFormat::Block::VideoInfo;
    format.blockSize = 88;
    format.width = GST_VIDEO_INFO_WIDTH(&info);
    format.height = GST_VIDEO_INFO_HEIGHT(&info);  // positive: bottom-up rows
    format.bitCount = 24;
    format.compression = 0;
    // A BGR frame is delivered as it lies in memory, so its real stride counts; a planar frame has
    // no BGR stride yet, so the row size the conversion will produce is used. For 640x480 BGR with
    // a stride of 1920, sizeImage is 1920 x 480 = 921600.
    const auto rowBytes = GST_VIDEO_INFO_FORMAT(&info) == GST_VIDEO_FORMAT_BGR
                              ? static_cast<uint32_t>(GST_VIDEO_INFO_PLANE_STRIDE(&info, 0))
                              : static_cast<uint32_t>(picture::BgrRowBytes(GST_VIDEO_INFO_WIDTH(&info)));
    format.sizeImage = rowBytes * static_cast<uint32_t>(GST_VIDEO_INFO_HEIGHT(&info));
    // Caps without a pixel-aspect-ratio field mean square pixels; so does a nonsense ratio.
    if (GST_VIDEO_INFO_PAR_N(&info) > 0 && GST_VIDEO_INFO_PAR_D(&info) > 0) {
        format.pixelAspectN = GST_VIDEO_INFO_PAR_N(&info);
        format.pixelAspectD = GST_VIDEO_INFO_PAR_D(&info);
    }
    return format;
}

}  // namespace

VideoSinkBin::VideoSinkBin()
{
    ElementPtr convert = MakeElement("videoconvert");
    ElementPtr bgr = MakeElement("capsfilter");
    ElementPtr grabber = MakeElement("identity", "SampleGrabber");
    ElementPtr sink = MakeElement("appsink", "VideoWindow");
    // gst_bin_new returns a floating reference. Sinking it here makes m_bin a real owner, so a
    // parent that later takes the bin adds its own reference instead of taking over this one.
    m_bin.reset(GST_ELEMENT(gst_object_ref_sink(gst_bin_new("VideoSinkBin"))));

    g_object_set(convert.get(), "n-threads", ConversionThreads(), nullptr);
    // The decoder's own YUV passes through; anything else is converted to whichever of
    // these formats videoconvert finds closest.
    const std::string formats = std::string("video/x-raw,format={ ") + kPlanarFormats + ", BGR }";
    GstCaps* caps = gst_caps_from_string(formats.c_str());
    g_object_set(bgr.get(), "caps", caps, nullptr);
    gst_caps_unref(caps);
    g_object_set(grabber.get(), "silent", TRUE, nullptr);
    // With one queued frame and drop on, a slow preview loses older frames rather than blocking
    // the streaming thread, which also serves the grabber. Without a last sample the sink does not
    // keep a finished frame's buffer alive. Signals are off because Connect installs callbacks.
    g_object_set(sink.get(), "sync", TRUE, "max-buffers", 1u, "drop", TRUE, "enable-last-sample", FALSE, "emit-signals",
                 FALSE, nullptr);

    gst_bin_add_many(GST_BIN(m_bin.get()), convert.get(), bgr.get(), grabber.get(), sink.get(), nullptr);
    gst_element_link_many(convert.get(), bgr.get(), grabber.get(), sink.get(), nullptr);

    GstPad* target = gst_element_get_static_pad(convert.get(), "sink");
    // The ghost pad is the bin's own input and forwards to videoconvert; without it nothing
    // outside the bin could link to the chain. The element takes ownership of the pad, while the
    // reference to `target` is still released below.
    gst_element_add_pad(m_bin.get(), gst_ghost_pad_new("sink", target));
    // The floor sits where the decoded frames enter the conversion.
    m_floor.Install(target);
    gst_object_unref(target);

    m_converted = bgr.get();
    m_grabberElement = grabber.get();
    m_appSink = sink.get();
    // A valid time segment must exist before the first segment event, since GrabberBuffer converts
    // timestamps with it. In this initial state stream time equals the buffer's timestamp.
    gst_segment_init(&m_segment, GST_FORMAT_TIME);
    gst_video_info_init(&m_previewInfo);
    gst_video_info_init(&m_grabberInfo);
    gst_video_info_init(&m_convertedInfo);

    // BGR rows leave the conversion top-down; the grabber and the preview take them bottom-up.
    GstPad* converted = gst_element_get_static_pad(m_converted, "src");
    // The probe sits on the filter's source pad, upstream of the grabber's sink pad, so rows are
    // already flipped when the grabber's probe sees the buffer. Events are included because the
    // caps decide whether to flip. `this` is passed unowned and has to outlive the streaming.
    gst_pad_add_probe(converted,
                      static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST |
                                                   GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
                      &VideoSinkBin::OnConvertedPad, this, nullptr);
    gst_object_unref(converted);
}

VideoSinkBin::~VideoSinkBin()
{
    if (m_previewCaps)
        gst_caps_unref(m_previewCaps);
}

void VideoSinkBin::Connect(TSampleGrabber* grabber, std::shared_ptr<VideoRenderer> renderer)
{
    // Call this once per bin: another call would add a second set of probes, and the grabber would
    // then get each frame twice. The probes are installed even when a consumer is null; the
    // handlers test for that themselves.
    m_grabber = grabber;
    m_renderer = std::move(renderer);

    GstPad* grabberPad = gst_element_get_static_pad(m_grabberElement, "sink");
    gst_pad_add_probe(grabberPad,
                      static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST |
                                                   GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
                      &VideoSinkBin::OnGrabberPad, this, nullptr);
    gst_object_unref(grabberPad);

    GstPad* sinkPad = gst_element_get_static_pad(m_appSink, "sink");
    gst_pad_add_probe(sinkPad, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, &VideoSinkBin::OnRendererPad, this, nullptr);
    gst_object_unref(sinkPad);

    // Value initialization leaves the callbacks that are not set here null, which appsink treats
    // as not wanted. The struct is copied, so a local one is enough.
    GstAppSinkCallbacks callbacks{};
    callbacks.new_preroll = &VideoSinkBin::OnPreroll;
    callbacks.new_sample = &VideoSinkBin::OnSample;
    gst_app_sink_set_callbacks(GST_APP_SINK(m_appSink), &callbacks, this, nullptr);
}

void VideoSinkBin::SetPaced(bool paced)
{
    g_object_set(m_appSink, "sync", paced ? TRUE : FALSE, nullptr);
}

// --- bottom-up rows: streaming thread ---

GstPadProbeReturn VideoSinkBin::OnConvertedPad(GstPad*, GstPadProbeInfo* info, gpointer self)
{
    auto* bin = static_cast<VideoSinkBin*>(self);
    if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER) {
        // BottomUp takes over the probe's reference and may return a different buffer, so the
        // result has to be stored back for the pad to push on.
        GST_PAD_PROBE_INFO_DATA(info) = bin->BottomUp(GST_PAD_PROBE_INFO_BUFFER(info));
    } else if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER_LIST) {
        // Making the list writable may replace it with a copy, which is why the pointer is written
        // back after the loop.
        GstBufferList* list = gst_buffer_list_make_writable(GST_PAD_PROBE_INFO_BUFFER_LIST(info));
        for (guint i = 0; i < gst_buffer_list_length(list); ++i) {
            // Taking a reference and then removing the entry leaves ours as the only one if nobody
            // else holds the buffer, so BottomUp can work in place. Left in the list, the buffer
            // would count two references and be copied. Reinserting at the same index keeps the
            // order and the length.
            GstBuffer* buffer = gst_buffer_ref(gst_buffer_list_get(list, i));
            gst_buffer_list_remove(list, i, 1);
            gst_buffer_list_insert(list, static_cast<gint>(i), bin->BottomUp(buffer));
        }
        GST_PAD_PROBE_INFO_DATA(info) = list;
    } else if (GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info); event && GST_EVENT_TYPE(event) == GST_EVENT_CAPS) {
        GstCaps* caps = nullptr;
        gst_event_parse_caps(event, &caps);
        // Stays false for planar YUV and for caps that cannot be parsed, and BottomUp then returns
        // buffers unchanged.
        bin->m_convertedKnown = caps && gst_video_info_from_caps(&bin->m_convertedInfo, caps) &&
                                GST_VIDEO_INFO_FORMAT(&bin->m_convertedInfo) == GST_VIDEO_FORMAT_BGR;
    }
    return GST_PAD_PROBE_OK;
}

// Takes a BGR buffer and gives back one with the same frame in bottom-up rows: the same
// buffer when nobody else holds it (as with the conversion's own output), else a copy.
// YUV frames pass untouched: the frame copy and the preview read their planes.
GstBuffer* VideoSinkBin::BottomUp(GstBuffer* buffer)
{
    if (!m_convertedKnown)
        return buffer;
    // This consumes the caller's reference and returns a buffer that may be modified, so the old
    // pointer must not be used afterwards.
    buffer = gst_buffer_make_writable(buffer);
    GstVideoFrame frame;
    if (gst_video_frame_map(&frame, &m_convertedInfo, buffer, GST_MAP_READWRITE)) {
        FlipRowsInPlace(static_cast<uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0)), GST_VIDEO_FRAME_HEIGHT(&frame),
                        static_cast<size_t>(GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0)));
        gst_video_frame_unmap(&frame);
    }
    return buffer;
}

// --- the grabber's place: streaming thread ---

GstPadProbeReturn VideoSinkBin::OnGrabberPad(GstPad*, GstPadProbeInfo* info, gpointer self)
{
    auto* bin = static_cast<VideoSinkBin*>(self);
    if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER) {
        // The buffer is only borrowed here; the pad keeps its reference and passes the same buffer
        // on to the preview.
        bin->GrabberBuffer(GST_PAD_PROBE_INFO_BUFFER(info));
    } else if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER_LIST) {
        GstBufferList* list = GST_PAD_PROBE_INFO_BUFFER_LIST(info);
        for (guint i = 0; i < gst_buffer_list_length(list); ++i)
            bin->GrabberBuffer(gst_buffer_list_get(list, i));
    } else if (GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info)) {
        if (GST_EVENT_TYPE(event) == GST_EVENT_CAPS) {
            GstCaps* caps = nullptr;
            gst_event_parse_caps(event, &caps);
            bin->GrabberCaps(caps);
        } else if (GST_EVENT_TYPE(event) == GST_EVENT_SEGMENT) {
            const GstSegment* segment = nullptr;
            gst_event_parse_segment(event, &segment);
            // Buffer timestamps are converted as times, so a segment in another format is ignored
            // and the previous one stays in force.
            if (segment->format == GST_FORMAT_TIME)
                gst_segment_copy_into(segment, &bin->m_segment);
        } else if (GST_EVENT_TYPE(event) == GST_EVENT_FLUSH_STOP) {
            // A flush ends the old segment; the reset keeps its offsets from being applied before
            // the next segment event arrives.
            gst_segment_init(&bin->m_segment, GST_FORMAT_TIME);
        }
    }
    return GST_PAD_PROBE_OK;
}

void VideoSinkBin::GrabberCaps(GstCaps* caps)
{
    if (!m_grabber)
        return;
    // Cleared before parsing so that caps that fail to parse cannot leave the previous plane
    // layout in use.
    m_grabberPlanar.reset();
    m_grabberKnown = caps && gst_video_info_from_caps(&m_grabberInfo, caps);
    if (m_grabberKnown)
        m_grabberPlanar = PlanarFormatOf(m_grabberInfo);
    if (m_grabberKnown && (m_grabberPlanar || GST_VIDEO_INFO_FORMAT(&m_grabberInfo) == GST_VIDEO_FORMAT_BGR))
        m_grabber->SetConnectedFormat(FormatOf(m_grabberInfo));
    else
        m_grabber->SetConnectedFormat(std::nullopt);
}

void VideoSinkBin::GrabberBuffer(GstBuffer* buffer)
{
    if (!m_grabber || !buffer)
        return;
    double sampleTime = 0.0;
    if (GST_BUFFER_PTS_IS_VALID(buffer)) {
        // Stream time is the position within the media, not the raw timestamp. In a segment with
        // start 0 and time 60 s at normal rate, a timestamp of 2.5 s gives 62.5 s. A timestamp
        // outside the segment gives GST_CLOCK_TIME_NONE, and sampleTime stays 0.0.
        const guint64 streamTime = gst_segment_to_stream_time(&m_segment, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer));
        if (streamTime != GST_CLOCK_TIME_NONE)
            sampleTime = static_cast<double>(streamTime) / GST_SECOND;
    }
    if (m_grabberPlanar) {
        GstVideoFrame frame;
        if (!gst_video_frame_map(&frame, &m_grabberInfo, buffer, GST_MAP_READ))
            return;
        const picture::YuvPlanes planes = PlanesOf(*m_grabberPlanar, frame);
        FrameBuffer delivered{nullptr, 0, &planes, {}};
        // Lets the receiver keep the planes after DeliverFrame returns, when the mapping above is
        // gone. The lambda captures the buffer without a reference, so it may be called only
        // during the delivery.
        delivered.hold = [this, buffer](picture::YuvPlanes& held, std::shared_ptr<const void>& owner) {
            return HoldPlanes(buffer, held, owner);
        };
        m_grabber->DeliverFrame(sampleTime, delivered);
        gst_video_frame_unmap(&frame);
        return;
    }
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ))
        return;
    // The length parameter is a signed 32-bit value, so a larger mapping is reported as 2147483647
    // bytes instead of wrapping negative. The pointer is valid only until the unmap below.
    m_grabber->DeliverFrame(sampleTime, map.data, static_cast<int32_t>(std::min<gsize>(map.size, G_MAXINT32)));
    gst_buffer_unmap(buffer, &map);
}

// A second mapping of the buffer (a reference of its own), unmapped when the last
// owner goes, on whichever thread drops it.
bool VideoSinkBin::HoldPlanes(GstBuffer* buffer, picture::YuvPlanes& planes, std::shared_ptr<const void>& owner)
{
    // The frame lives on the heap because the mapping has to outlast this call. If mapping fails,
    // the unique_ptr frees the bare struct and nothing is unmapped.
    auto frame = std::make_unique<GstVideoFrame>();
    if (!m_grabberPlanar || !gst_video_frame_map(frame.get(), &m_grabberInfo, buffer, GST_MAP_READ))
        return false;
    planes = PlanesOf(*m_grabberPlanar, *frame);
    owner = std::shared_ptr<const void>(frame.release(), [](const void* held) {
        auto* mapped = static_cast<GstVideoFrame*>(const_cast<void*>(held));
        gst_video_frame_unmap(mapped);
        delete mapped;
    });
    return true;
}

// --- the preview's renderer: streaming thread of the sink ---

GstPadProbeReturn VideoSinkBin::OnRendererPad(GstPad*, GstPadProbeInfo* info, gpointer self)
{
    auto* bin = static_cast<VideoSinkBin*>(self);
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    // Caps arriving at the appsink show that a video stream got this far. TVideoWindow asks the
    // renderer for this state at a play notice to decide whether to place the video.
    if (event && GST_EVENT_TYPE(event) == GST_EVENT_CAPS && bin->m_renderer)
        bin->m_renderer->SetConnected();
    return GST_PAD_PROBE_OK;
}

GstFlowReturn VideoSinkBin::OnPreroll(GstAppSink* sink, gpointer self)
{
    // The pull returns null when the sink is stopped or at end of stream. Otherwise the sample is
    // ours to unref. The preroll frame gives the preview a picture while the pipeline is still
    // paused.
    if (GstSample* sample = gst_app_sink_pull_preroll(sink)) {
        static_cast<VideoSinkBin*>(self)->PresentSample(sample);
        gst_sample_unref(sample);
    }
    return GST_FLOW_OK;
}

GstFlowReturn VideoSinkBin::OnSample(GstAppSink* sink, gpointer self)
{
    if (GstSample* sample = gst_app_sink_pull_sample(sink)) {
        static_cast<VideoSinkBin*>(self)->PresentSample(sample);
        gst_sample_unref(sample);
    }
    // The result does not depend on the preview, so a frame that could not be shown does not stop
    // the pipeline or the grabber.
    return GST_FLOW_OK;
}

void VideoSinkBin::PresentSample(GstSample* sample)
{
    if (!m_renderer)
        return;
    GstCaps* caps = gst_sample_get_caps(sample);
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    if (!caps || !buffer)
        return;
    // Comparing pointers avoids parsing the caps for each frame. This is reliable because
    // m_previewCaps holds a reference, so the address cannot be reused for different caps
    // meanwhile.
    if (caps != m_previewCaps) {
        if (!gst_video_info_from_caps(&m_previewInfo, caps))
            return;
        m_previewPlanar = PlanarFormatOf(m_previewInfo);
        gst_caps_replace(&m_previewCaps, caps);
    }
    // The target is in device pixels: a 400x300 widget at a ratio of 1.5 asks for 600x450. Read
    // anew for each frame, it follows a resize; an empty size skips the conversion altogether.
    const QSize target = m_renderer->TargetSize();
    if (target.isEmpty())
        return;

    if (m_previewPlanar) {
        // Only the widget's pixels are converted, straight from the planes.
        GstVideoFrame frame;
        if (!gst_video_frame_map(&frame, &m_previewInfo, buffer, GST_MAP_READ))
            return;
        // The planes point into the mapping, so the stretch has to finish before the unmap on the
        // next line.
        QImage stretched = StretchYuvPlanes(PlanesOf(*m_previewPlanar, frame), target);
        gst_video_frame_unmap(&frame);
        if (!stretched.isNull())
            m_renderer->Present(std::move(stretched));
        return;
    }
    if (GST_VIDEO_INFO_FORMAT(&m_previewInfo) != GST_VIDEO_FORMAT_BGR)
        return;

    // The buffer is released as soon as the stretched copy exists.
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ))
        return;
    // After the flip the first row in memory is the bottom row of the picture. The stride comes
    // from the caps, as rows may be padded: 5 BGR pixels take 15 bytes but occupy 16.
    const BottomUpBgrFrame frame{map.data, GST_VIDEO_INFO_WIDTH(&m_previewInfo), GST_VIDEO_INFO_HEIGHT(&m_previewInfo),
                                 GST_VIDEO_INFO_PLANE_STRIDE(&m_previewInfo, 0), map.size};
    QImage stretched = StretchBottomUpBgr(frame, target);
    gst_buffer_unmap(buffer, &map);
    if (!stretched.isNull())
        m_renderer->Present(std::move(stretched));
}

}  // namespace media
