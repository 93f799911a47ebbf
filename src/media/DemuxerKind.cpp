/*
 * Walks the elements nested in a pipeline and classifies it by their factory names; when several
 * known demuxers turn up, the last one met decides.
 */
#include "media/DemuxerKind.h"

namespace media {

std::optional<DemuxerKind> FindDemuxerKind(GstElement* pipeline)
{
    DemuxerKind found = DemuxerKind::Other;
    GstIterator* elements = gst_bin_iterate_recurse(GST_BIN(pipeline));
    GValue item = G_VALUE_INIT;
    bool any = false;
    while (gst_iterator_next(elements, &item) == GST_ITERATOR_OK) {
        auto* element = GST_ELEMENT(g_value_get_object(&item));
        GstElementFactory* factory = gst_element_get_factory(element);
        const gchar* name = factory ? gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)) : nullptr;
        if (name && g_str_equal(name, "mpegpsdemux"))
            found = DemuxerKind::ProgramStream;
        else if (name && g_str_equal(name, "rmdemux"))
            found = DemuxerKind::RealMedia;
        else if (name && (g_str_equal(name, "qtdemux") || g_str_equal(name, "matroskademux")))
            found = DemuxerKind::Indexed;
        // Set for unrecognised elements too, so a pipeline without a known demuxer gives Other,
        // not nullopt.
        any = true;
        // Drops the reference the value holds, so element must not be used past here.
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(elements);
    if (!any)
        return std::nullopt;
    return found;
}

}  // namespace media
