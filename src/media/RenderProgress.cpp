#include "media/RenderProgress.h"

namespace media {

namespace {

// Signal and probe data: a reference to the counter, dropped with the connection.
gpointer Hold(const std::shared_ptr<RenderProgress>& progress)
{
    return new std::shared_ptr<RenderProgress>(progress);
}

void Drop(gpointer held)
{
    delete static_cast<std::shared_ptr<RenderProgress>*>(held);
}

RenderProgress& Of(gpointer held)
{
    return **static_cast<std::shared_ptr<RenderProgress>*>(held);
}

}  // namespace

void RenderProgress::WatchSources(GstElement* playbin)
{
    g_signal_connect_data(
        playbin, "source-setup", G_CALLBACK(&RenderProgress::OnSourceSetup), Hold(shared_from_this()),
        [](gpointer held, GClosure*) { Drop(held); }, GConnectFlags{});
}

// The thread that sets the source up (the UI thread or a streaming thread).
void RenderProgress::OnSourceSetup(GstElement*, GstElement* source, gpointer self)
{
    gst_element_foreach_src_pad(source, &RenderProgress::ProbePad, self);
    // A source whose pads come later (a bin) gets its probe as each one comes.
    g_signal_connect_data(
        source, "pad-added", G_CALLBACK(&RenderProgress::OnPadAdded), Hold(Of(self).shared_from_this()),
        [](gpointer held, GClosure*) { Drop(held); }, GConnectFlags{});
}

void RenderProgress::OnPadAdded(GstElement* source, GstPad* pad, gpointer self)
{
    if (GST_PAD_IS_SRC(pad))
        ProbePad(source, pad, self);
}

gboolean RenderProgress::ProbePad(GstElement*, GstPad* pad, gpointer self)
{
    // Pushed or pulled, every buffer the source hands on counts.
    gst_pad_add_probe(pad, static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
                      &RenderProgress::OnData, Hold(Of(self).shared_from_this()), &Drop);
    return TRUE;
}

// Streaming thread.
GstPadProbeReturn RenderProgress::OnData(GstPad*, GstPadProbeInfo*, gpointer self)
{
    Of(self).Bump();
    return GST_PAD_PROBE_OK;
}

}  // namespace media
