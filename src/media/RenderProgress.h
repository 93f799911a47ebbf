#pragma once

// Media-layer internal: the signs that a render is under way.

#include <gst/gst.h>

#include <atomic>
#include <cstdint>
#include <memory>

namespace media {

// Counts what a pipeline does while it renders: every bus message it posts (the
// bus's sync handler calls Bump) and every buffer its source hands on (a probe on
// each source pad). Bumped on any thread, read on the UI thread; never blocks.
class RenderProgress : public std::enable_shared_from_this<RenderProgress> {
public:
    // Puts a probe on the source of every file the playbin opens from now on.
    void WatchSources(GstElement* playbin);

    void Bump() { m_count.fetch_add(1, std::memory_order_relaxed); }
    // Grows with every sign of progress; only changes of it mean anything.
    uint64_t Count() const { return m_count.load(std::memory_order_relaxed); }

private:
    static void OnSourceSetup(GstElement* playbin, GstElement* source, gpointer self);
    static void OnPadAdded(GstElement* source, GstPad* pad, gpointer self);
    static gboolean ProbePad(GstElement* source, GstPad* pad, gpointer self);
    static GstPadProbeReturn OnData(GstPad* pad, GstPadProbeInfo* info, gpointer self);

    std::atomic<uint64_t> m_count{0};
};

}  // namespace media
