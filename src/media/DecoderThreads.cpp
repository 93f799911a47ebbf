#include "media/DecoderThreads.h"

#include <sched.h>
#include <algorithm>

namespace media {

namespace {

// Frames above this many pixels (beyond 2K) are decoded on at most kLargeFrameThreads
// threads: each frame thread holds frames of its own, 12 MB each at 4K.
constexpr int64_t kLargeFramePixels = int64_t{2048} * 1152;
constexpr int kLargeFrameThreads = 4;

// The decoder's sink pad, streaming thread: the stream's caps arrive before the
// decoder opens the codec with its thread count.
GstPadProbeReturn OnDecoderCaps(GstPad* pad, GstPadProbeInfo* info, gpointer)
{
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (GST_EVENT_TYPE(event) != GST_EVENT_CAPS)
        return GST_PAD_PROBE_OK;
    GstCaps* caps = nullptr;
    gst_event_parse_caps(event, &caps);
    const GstStructure* structure = caps && gst_caps_get_size(caps) > 0 ? gst_caps_get_structure(caps, 0) : nullptr;
    gint width = 0;
    gint height = 0;
    if (structure && gst_structure_get_int(structure, "width", &width) &&
        gst_structure_get_int(structure, "height", &height) && int64_t{width} * height > kLargeFramePixels) {
        if (GstElement* decoder = gst_pad_get_parent_element(pad)) {
            gint threads = 0;
            g_object_get(decoder, "max-threads", &threads, nullptr);
            if (threads == 0 || threads > kLargeFrameThreads)
                g_object_set(decoder, "max-threads", kLargeFrameThreads, nullptr);
            gst_object_unref(decoder);
        }
    }
    return GST_PAD_PROBE_OK;
}

// deep-element-added: the streaming or the calling thread, while the pipeline is built.
void OnElementAdded(GstBin*, GstBin*, GstElement* element, gpointer threads)
{
    GstElementFactory* factory = gst_element_get_factory(element);
    const gchar* name = factory ? gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)) : nullptr;
    if (!name || !g_str_has_prefix(name, "avdec_") ||
        !g_object_class_find_property(G_OBJECT_GET_CLASS(element), "max-threads"))
        return;
    g_object_set(element, "max-threads", static_cast<const std::atomic<int>*>(threads)->load(), nullptr);
    if (GstPad* sink = gst_element_get_static_pad(element, "sink")) {
        gst_pad_add_probe(sink, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, &OnDecoderCaps, nullptr, nullptr);
        gst_object_unref(sink);
    }
}

}  // namespace

int UsableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return 1;
    return std::max(1, CPU_COUNT(&set));
}

int PlaybackDecoderThreads()
{
    return std::clamp(UsableCores(), 2, 4);
}

void LimitDecoderThreads(GstElement* pipeline, const std::atomic<int>* threads)
{
    g_signal_connect(pipeline, "deep-element-added", G_CALLBACK(&OnElementAdded),
                     const_cast<std::atomic<int>*>(threads));
}

}  // namespace media
