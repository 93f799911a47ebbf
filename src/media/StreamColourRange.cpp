#include "media/StreamColourRange.h"

#include "media/H264FullRange.h"
#include "media/H265FullRange.h"

#include <gst/video/video.h>

namespace media {

namespace {

// Reads the full-range flag out of a parser's codec_data.
using RecordRange = std::optional<bool> (*)(const uint8_t*, size_t);

// The parsers whose streams signal their range in the parameter sets of codec_data.
RecordRange RecordRangeOf(const gchar* factory)
{
    if (g_str_equal(factory, "h264parse"))
        return &AvcConfigFullRange;
    if (g_str_equal(factory, "h265parse"))
        return &HevcConfigFullRange;
    return nullptr;
}

// The parser's caps with the full range, when the stream is full range and the caps
// say otherwise; nullptr when they stay as they are.
GstCaps* WithStreamRange(GstCaps* caps, RecordRange recordRange)
{
    const GstStructure* structure = gst_caps_get_structure(caps, 0);
    const gchar* colorimetry = gst_structure_get_string(structure, "colorimetry");
    const GValue* data = gst_structure_get_value(structure, "codec_data");
    if (!colorimetry || !data || !GST_VALUE_HOLDS_BUFFER(data))
        return nullptr;
    GstMapInfo map;
    GstBuffer* record = gst_value_get_buffer(data);
    if (!gst_buffer_map(record, &map, GST_MAP_READ))
        return nullptr;
    const std::optional<bool> full = recordRange(map.data, map.size);
    gst_buffer_unmap(record, &map);
    GstVideoColorimetry value;
    if (!full || !*full || !gst_video_colorimetry_from_string(&value, colorimetry) ||
        value.range == GST_VIDEO_COLOR_RANGE_0_255)
        return nullptr;
    value.range = GST_VIDEO_COLOR_RANGE_0_255;
    gchar* text = gst_video_colorimetry_to_string(&value);
    if (!text)
        return nullptr;
    GstCaps* fixed = gst_caps_copy(caps);
    gst_caps_set_simple(fixed, "colorimetry", G_TYPE_STRING, text, nullptr);
    g_free(text);
    return fixed;
}

// Streaming thread: the parser's caps on their way to the decoder.
GstPadProbeReturn OnParserCaps(GstPad*, GstPadProbeInfo* info, gpointer recordRange)
{
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (!event || GST_EVENT_TYPE(event) != GST_EVENT_CAPS)
        return GST_PAD_PROBE_OK;
    GstCaps* caps = nullptr;
    gst_event_parse_caps(event, &caps);
    if (GstCaps* fixed = caps ? WithStreamRange(caps, reinterpret_cast<RecordRange>(recordRange)) : nullptr) {
        GstEvent* replaced = gst_event_new_caps(fixed);
        gst_caps_unref(fixed);
        gst_event_set_seqnum(replaced, gst_event_get_seqnum(event));
        gst_event_unref(event);
        GST_PAD_PROBE_INFO_DATA(info) = replaced;
    }
    return GST_PAD_PROBE_OK;
}

// Any thread that builds the pipeline (playbin adds its elements while it prerolls).
void OnElementSetup(GstElement*, GstElement* element, gpointer)
{
    GstElementFactory* factory = gst_element_get_factory(element);
    const RecordRange recordRange =
        factory ? RecordRangeOf(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory))) : nullptr;
    if (!recordRange)
        return;
    if (GstPad* source = gst_element_get_static_pad(element, "src")) {
        gst_pad_add_probe(source, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, &OnParserCaps,
                          reinterpret_cast<gpointer>(recordRange), nullptr);
        gst_object_unref(source);
    }
}

}  // namespace

void KeepStreamColourRange(GstElement* playbin)
{
    g_signal_connect(playbin, "element-setup", G_CALLBACK(&OnElementSetup), nullptr);
}

}  // namespace media
