#include "AudioSink.h"

namespace media {

namespace {

ElementPtr FromDescription(const char* description)
{
    GError* error = nullptr;
    GstElement* sink = gst_parse_bin_from_description(description, TRUE, &error);
    if (error) {
        g_error_free(error);
        if (sink)
            gst_object_unref(gst_object_ref_sink(sink));
        return nullptr;
    }
    return ElementPtr(GST_ELEMENT(gst_object_ref_sink(sink)));
}

ElementPtr ClockKeepingFakeSink()
{
    ElementPtr sink = MakeElement("fakesink", "AudioRenderer");
    g_object_set(sink.get(), "sync", TRUE, nullptr);
    return sink;
}

}  // namespace

ElementPtr MakeAudioSink()
{
    const gchar* description = g_getenv(kAudioSinkVariable);
    if (description && *description)
        if (ElementPtr sink = FromDescription(description))
            return sink;
    if (HasElementFactory("autoaudiosink"))
        return MakeElement("autoaudiosink", "AudioRenderer");
    return ClockKeepingFakeSink();
}

}  // namespace media
