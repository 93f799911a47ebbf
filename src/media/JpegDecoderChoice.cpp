#include "media/JpegDecoderChoice.h"

#include "media/GstElements.h"

#include <cstdint>
#include <cstring>

namespace media {

namespace {

// Frames up to 2K: avdec_mjpeg keeps 30 frames/s on one thread.
constexpr int64_t kMostPixels = int64_t{2048} * 1152;

// decodebin's GstAutoplugSelectResult (its header is not installed).
constexpr int kAutoplugTry = 0;
constexpr int kAutoplugSkip = 2;

// decodebin's autoplug-select, on a streaming thread: whether to try `factory` for
// `caps`. Connected only where jpegparse and avdec_mjpeg are installed.
int OnAutoplugSelect(GstElement*, GstPad*, GstCaps* caps, GstElementFactory* factory, gpointer)
{
    if (!g_str_equal(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)), "jpegdec"))
        return kAutoplugTry;
    const GstStructure* structure = caps && gst_caps_get_size(caps) > 0 ? gst_caps_get_structure(caps, 0) : nullptr;
    gint width = 0;
    gint height = 0;
    if (!structure || !gst_structure_has_name(structure, "image/jpeg") ||
        !gst_structure_get_int(structure, "width", &width) || !gst_structure_get_int(structure, "height", &height) ||
        width <= 0 || height <= 0 || int64_t{width} * height > kMostPixels)
        return kAutoplugTry;
    return kAutoplugSkip;
}

// deep-element-added: the streaming or the calling thread, while the pipeline is built.
void OnElementAdded(GstBin*, GstBin*, GstElement* element, gpointer)
{
    GstElementFactory* factory = gst_element_get_factory(element);
    if (factory && g_str_equal(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)), "decodebin"))
        g_signal_connect(element, "autoplug-select", G_CALLBACK(&OnAutoplugSelect), nullptr);
}

}  // namespace

void RankJpegParser()
{
    const char* userRanks = g_getenv("GST_PLUGIN_FEATURE_RANK");
    if (userRanks && std::strstr(userRanks, "jpegparse"))
        return;
    if (GstPluginFeature* parser = gst_registry_lookup_feature(gst_registry_get(), "jpegparse")) {
        if (gst_plugin_feature_get_rank(parser) < GST_RANK_MARGINAL)
            gst_plugin_feature_set_rank(parser, GST_RANK_MARGINAL);
        gst_object_unref(parser);
    }
}

void ChooseJpegDecoder(GstElement* pipeline)
{
    if (!HasElementFactory("jpegparse") || !HasElementFactory("avdec_mjpeg"))
        return;
    g_signal_connect(pipeline, "deep-element-added", G_CALLBACK(&OnElementAdded), nullptr);
}

}  // namespace media
