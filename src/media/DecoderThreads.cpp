#include "media/DecoderThreads.h"

#include <sched.h>
#include <algorithm>

namespace media {

namespace {

// deep-element-added: the streaming or the calling thread, while the pipeline is built.
void OnElementAdded(GstBin*, GstBin*, GstElement* element, gpointer threads)
{
    GstElementFactory* factory = gst_element_get_factory(element);
    const gchar* name = factory ? gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)) : nullptr;
    if (name && g_str_has_prefix(name, "avdec_") &&
        g_object_class_find_property(G_OBJECT_GET_CLASS(element), "max-threads"))
        g_object_set(element, "max-threads", static_cast<const std::atomic<int>*>(threads)->load(), nullptr);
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
