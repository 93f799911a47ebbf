#include "media/FrameFloor.h"

#include <gst/video/video.h>

#include <algorithm>

namespace media {

FrameFloor::~FrameFloor()
{
    DropCandidate();
    DropServed();
    if (m_caps)
        gst_caps_unref(m_caps);
}

void FrameFloor::Install(GstPad* pad)
{
    gst_segment_init(&m_segment, GST_FORMAT_TIME);
    gst_pad_add_probe(pad,
                      static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM |
                                                   GST_PAD_PROBE_TYPE_EVENT_FLUSH),
                      &FrameFloor::OnPad, this, nullptr);
}

void FrameFloor::Arm(const Floor& floor, bool now)
{
    std::lock_guard lock(m_mutex);
    if (now) {
        // Nothing streams: no frame of before is to be handed on.
        DropCandidate();
        m_ended.store(false);
        m_armed = floor;
        m_pending.reset();
    } else {
        m_pending = floor;
    }
}

void FrameFloor::Disarm()
{
    std::lock_guard lock(m_mutex);
    m_pending.reset();
    DropServed();
}

void FrameFloor::ServeNext(const FrameCache::Frame& frame)
{
    std::lock_guard lock(m_mutex);
    DropServed();
    m_serve = frame;
}

void FrameFloor::ArmForStep(int64_t target)
{
    std::lock_guard lock(m_mutex);
    m_armed = Floor{target, std::nullopt};
}

void FrameFloor::CancelStep()
{
    std::lock_guard lock(m_mutex);
    m_armed.reset();
    DropServed();
}

// Under m_mutex, or while nothing streams.
void FrameFloor::DropServed()
{
    if (m_serve)
        gst_buffer_unref(m_serve->buffer);
    m_serve.reset();
}

void FrameFloor::Reset()
{
    {
        std::lock_guard lock(m_mutex);
        m_pending.reset();
        m_armed.reset();
        DropServed();
    }
    DropCandidate();
    m_cache.Clear();
    if (m_caps)
        gst_caps_unref(m_caps);
    m_caps = nullptr;
    m_decoderNext.store(-1);
    m_ended.store(false);
    m_segmentKnown = false;
    m_firstPts = GST_CLOCK_TIME_NONE;
    m_flushedBeforeFirstFrame = false;
    m_startOffset.store(-1);
    m_lastFrame.store(-1);
}

bool FrameFloor::Pending() const
{
    std::lock_guard lock(m_mutex);
    return m_pending.has_value() || m_armed.has_value() || m_serve.has_value();
}

void FrameFloor::DropCandidate()
{
    if (m_candidate)
        gst_buffer_unref(m_candidate);
    m_candidate = nullptr;
}

// --- streaming thread ---

GstPadProbeReturn FrameFloor::OnPad(GstPad* pad, GstPadProbeInfo* info, gpointer self)
{
    auto* floor = static_cast<FrameFloor*>(self);
    if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER)
        return floor->OnBuffer(info);
    if (GST_PAD_PROBE_INFO_EVENT(info))
        return floor->OnEvent(pad, info);
    return GST_PAD_PROBE_OK;
}

GstPadProbeReturn FrameFloor::OnEvent(GstPad* pad, GstPadProbeInfo* info)
{
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    switch (GST_EVENT_TYPE(event)) {
        case GST_EVENT_FLUSH_START:
            break;
        case GST_EVENT_FLUSH_STOP: {
            DropCandidate();
            m_segmentKnown = false;
            m_decoderNext.store(-1);
            m_ended.store(false);
            // A seek before the first frame came: the frames that follow are not the
            // stream's first, so they tell nothing of its start.
            if (m_firstPts == GST_CLOCK_TIME_NONE)
                m_flushedBeforeFirstFrame = true;
            std::lock_guard lock(m_mutex);
            // A frame to serve waits for a step, which the flush has cancelled.
            DropServed();
            if (m_pending) {
                m_armed = m_pending;
                m_pending.reset();
            }
            break;
        }
        case GST_EVENT_SEGMENT: {
            const GstSegment* segment = nullptr;
            gst_event_parse_segment(event, &segment);
            m_segmentKnown = segment->format == GST_FORMAT_TIME;
            if (m_segmentKnown) {
                gst_segment_copy_into(segment, &m_segment);
                if (MoveSegmentStart())
                    GST_PAD_PROBE_INFO_DATA(info) = ReplacedSegment(event);
            }
            // Demuxers map their timestamps to stream time afresh in each segment (the
            // first segment of some starts the stream at its first frame, later ones not).
            UpdateStartOffset();
            break;
        }
        case GST_EVENT_CAPS: {
            if (m_kind != Kind::Video)
                break;
            GstCaps* caps = nullptr;
            gst_event_parse_caps(event, &caps);
            // Frames of other caps (another size or format) are no longer those of the stream.
            if (caps && (!m_caps || !gst_caps_is_equal(caps, m_caps))) {
                if (m_caps) {
                    m_cache.Clear();
                    gst_caps_unref(m_caps);
                }
                m_caps = gst_caps_ref(caps);
            }
            GstVideoInfo info;
            if (caps && gst_video_info_from_caps(&info, caps) && GST_VIDEO_INFO_FPS_N(&info) > 0 &&
                GST_VIDEO_INFO_FPS_D(&info) > 0)
                m_frameDuration.store(static_cast<int64_t>(
                    gst_util_uint64_scale_int(GST_SECOND, GST_VIDEO_INFO_FPS_D(&info), GST_VIDEO_INFO_FPS_N(&info))));
            break;
        }
        case GST_EVENT_GAP: {
            // A gap would preroll the sinks without the frame that the floor waits for
            // (demuxers and the stream synchroniser send them when one stream runs ahead).
            std::lock_guard lock(m_mutex);
            if (m_armed && m_kind == Kind::Video)
                return GST_PAD_PROBE_DROP;
            break;
        }
        case GST_EVENT_EOS: {
            // The stream ended below the floor: the last frame held back is the last frame.
            GstBuffer* last = m_candidate;
            m_candidate = nullptr;
            {
                std::lock_guard lock(m_mutex);
                m_armed.reset();
                DropServed();  // no frame comes to replace
            }
            m_ended.store(true);
            if (last)
                (void)gst_pad_chain(pad, last);  // passes this probe again, unarmed
            break;
        }
        default:
            break;
    }
    return GST_PAD_PROBE_OK;
}

// The time of a buffer's start in the current segment's stream time, negative when it
// lies before the stream's start; nullopt when the segment does not place it.
std::optional<int64_t> FrameFloor::StreamTime(guint64 pts) const
{
    guint64 stream = 0;
    const int sign = gst_segment_to_stream_time_full(&m_segment, GST_FORMAT_TIME, pts, &stream);
    if (sign == 0)
        return std::nullopt;
    return sign > 0 ? static_cast<int64_t>(stream) : -static_cast<int64_t>(stream);
}

void FrameFloor::UpdateStartOffset()
{
    if (m_firstPts == GST_CLOCK_TIME_NONE || !m_segmentKnown)
        return;
    if (const std::optional<int64_t> offset = StreamTime(m_firstPts))
        m_startOffset.store(std::max<int64_t>(*offset, 0));
}

// A segment after a seek of ours starts where the floor does, so that the sinks play
// the first frame let through at once rather than after the frames held back.
bool FrameFloor::MoveSegmentStart()
{
    std::optional<int64_t> from;
    {
        std::lock_guard lock(m_mutex);
        if (m_armed)
            from = m_armed->segmentFrom;
    }
    if (!from || m_segment.rate != 1.0 || m_segment.applied_rate != 1.0 ||
        *from <= static_cast<int64_t>(m_segment.time))
        return false;
    const guint64 start = m_segment.start + (static_cast<guint64>(*from) - m_segment.time);
    if (m_segment.stop != GST_CLOCK_TIME_NONE && start >= m_segment.stop)
        return false;
    m_segment.time = static_cast<guint64>(*from);
    m_segment.start = start;
    m_segment.position = start;
    return true;
}

GstEvent* FrameFloor::ReplacedSegment(GstEvent* event)
{
    GstEvent* replaced = gst_event_new_segment(&m_segment);
    gst_event_set_seqnum(replaced, gst_event_get_seqnum(event));
    gst_event_unref(event);
    return replaced;
}

GstPadProbeReturn FrameFloor::OnBuffer(GstPadProbeInfo* info)
{
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    if (!GST_BUFFER_PTS_IS_VALID(buffer) || !m_segmentKnown)
        return GST_PAD_PROBE_OK;
    if (m_firstPts == GST_CLOCK_TIME_NONE && m_kind == Kind::Video && !m_flushedBeforeFirstFrame) {
        m_firstPts = GST_BUFFER_PTS(buffer);
        UpdateStartOffset();
    }
    const std::optional<int64_t> stream = StreamTime(GST_BUFFER_PTS(buffer));
    if (!stream)
        return GST_PAD_PROBE_OK;
    // Counted from the first frame.
    const int64_t start = *stream - std::max<int64_t>(m_startOffset.load(), 0);

    std::optional<int64_t> target;
    std::optional<FrameCache::Frame> serve;
    {
        std::lock_guard lock(m_mutex);
        if (m_armed)
            target = m_armed->target;
        if (m_kind == Kind::Video) {
            serve = m_serve;
            m_serve.reset();
        }
    }
    if (target && m_kind == Kind::Audio) {
        // Sound before the target is not played; the first piece that reaches it is.
        if (GST_BUFFER_DURATION_IS_VALID(buffer) &&
            start + static_cast<int64_t>(GST_BUFFER_DURATION(buffer)) <= *target)
            return GST_PAD_PROBE_DROP;
        std::lock_guard lock(m_mutex);
        if (m_armed && m_armed->target == *target)
            m_armed.reset();
        return GST_PAD_PROBE_OK;
    }
    const int64_t duration = GST_BUFFER_DURATION_IS_VALID(buffer) && GST_BUFFER_DURATION(buffer) > 0
                                 ? static_cast<int64_t>(GST_BUFFER_DURATION(buffer))
                                 : m_frameDuration.load();
    m_decoderNext.store(start + duration);
    KeepFrame(buffer, start, duration, target);
    if (serve)
        return Serve(info, *serve);
    if (target) {
        if (EndsBeforeTarget(start + duration, *target, FrameTolerance(m_frameDuration.load()))) {
            DropCandidate();
            m_candidate = gst_buffer_ref(buffer);
            return GST_PAD_PROBE_DROP;
        }
        DropCandidate();
        std::lock_guard lock(m_mutex);
        // A seek armed since this frame was decoded stays armed.
        if (m_armed && m_armed->target == *target)
            m_armed.reset();
    }
    m_lastFrame.store(std::max<int64_t>(start, 0));
    return GST_PAD_PROBE_OK;
}

// While keeping: a copy of the frame for stepping back; while armed, only the frames the
// cache's bound holds before the target (the others would go again at once).
void FrameFloor::KeepFrame(GstBuffer* buffer, int64_t start, int64_t duration, std::optional<int64_t> target)
{
    if (m_kind != Kind::Video || !m_keeping.load() || !m_caps)
        return;
    // The first frame after a seek can come cut at the segment's start (its time with
    // it): it is not kept, so that a kept frame's time is always its own.
    const int64_t frame = m_frameDuration.load();
    if (duration + FrameTolerance(frame) < frame)
        return;
    if (target) {
        const auto capacity = static_cast<int64_t>(m_cache.Capacity(gst_buffer_get_size(buffer)));
        if (start + (capacity + 1) * frame < *target)
            return;
    }
    m_cache.Keep(buffer, m_caps, start, duration, target.value_or(start));
}

// The decoder's frame is replaced by the kept one: its pixels, with the timestamps of
// the frame it replaces, so that the video sink's stream runs on (a sink that is handed
// a frame of earlier time than the one it held lets it go). The position is the kept
// frame's own time.
GstPadProbeReturn FrameFloor::Serve(GstPadProbeInfo* info, const FrameCache::Frame& frame)
{
    GstBuffer* decoded = GST_PAD_PROBE_INFO_BUFFER(info);
    GstBuffer* shown = gst_buffer_copy(frame.buffer);  // shares the kept pixels
    gst_buffer_unref(frame.buffer);
    GST_BUFFER_PTS(shown) = GST_BUFFER_PTS(decoded);
    GST_BUFFER_DTS(shown) = GST_BUFFER_DTS(decoded);
    GST_BUFFER_DURATION(shown) = GST_BUFFER_DURATION(decoded);
    gst_buffer_unref(decoded);
    GST_PAD_PROBE_INFO_DATA(info) = shown;
    m_lastFrame.store(std::max<int64_t>(frame.start, 0));
    return GST_PAD_PROBE_OK;
}

}  // namespace media
