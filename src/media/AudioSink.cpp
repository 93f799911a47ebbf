/*
 * Assembles the audio end of a pipeline as one bin: a volume element linked to an output, with the
 * volume's input exposed as the bin's own "sink" pad. The output is the one the environment
 * variable describes, else autoaudiosink, else a fakesink.
 */
#include "media/AudioSink.h"

namespace media {

namespace {

ElementPtr FromDescription(const char* description)
{
    GError* error = nullptr;
    GstElement* sink = gst_parse_bin_from_description(description, TRUE, &error);
    if (error) {
        g_error_free(error);
        // A partly built bin can come back along with an error; taking its floating reference and
        // dropping it frees the bin.
        if (sink)
            gst_object_unref(gst_object_ref_sink(sink));
        return nullptr;
    }
    return ElementPtr(GST_ELEMENT(gst_object_ref_sink(sink)));
}

ElementPtr MakeOutput()
{
    const gchar* description = g_getenv(kAudioSinkVariable);
    // An unset, empty or unparsable description falls through to the default outputs.
    if (description && *description)
        if (ElementPtr sink = FromDescription(description))
            return sink;
    if (HasElementFactory("autoaudiosink"))
        return MakeElement("autoaudiosink", "AudioRenderer");
    ElementPtr sink = MakeElement("fakesink", "AudioRenderer");
    g_object_set(sink.get(), "sync", TRUE, nullptr);
    return sink;
}

}  // namespace

AudioSink MakeAudioSink()
{
    ElementPtr volume = MakeElement("volume", "AudioVolume");
    ElementPtr output = MakeOutput();
    AudioSink sink;
    sink.bin.reset(GST_ELEMENT(gst_object_ref_sink(gst_bin_new("AudioSinkBin"))));
    gst_bin_add_many(GST_BIN(sink.bin.get()), volume.get(), output.get(), nullptr);
    gst_element_link(volume.get(), output.get());
    GstPad* target = gst_element_get_static_pad(volume.get(), "sink");
    gst_element_add_pad(sink.bin.get(), gst_ghost_pad_new("sink", target));
    // The ghost pad keeps its own reference to the target.
    gst_object_unref(target);
    sink.volume = volume.get();
    return sink;
}

}  // namespace media
