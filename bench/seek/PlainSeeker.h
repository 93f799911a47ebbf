#pragma once

// The yardstick of the seek benchmark: a bare playbin on the same file, its video
// converted to BGR into an appsink and its sound into a synchronised fakesink, paused,
// seeking with one flushing, accurate gst_element_seek per request.

#include <gst/gst.h>

#include <QString>
#include <atomic>
#include <cstdint>

class PlainSeeker {
public:
    PlainSeeker();
    ~PlainSeeker();
    PlainSeeker(const PlainSeeker&) = delete;
    PlainSeeker& operator=(const PlainSeeker&) = delete;

    // Prerolls the file paused; false when it does not within 20 s.
    bool Open(const QString& path);
    // Seeks to `nanoseconds`; the milliseconds from the seek call to the new frame at the
    // appsink (its preroll), or a negative value when none came within 20 s.
    double Seek(int64_t nanoseconds);

private:
    static GstFlowReturn OnPreroll(GstElement* sink, gpointer self);
    bool WaitForAsyncDone();

    GstElement* m_pipeline = nullptr;
    std::atomic<int64_t> m_prerolledAt{-1};  // steady-clock nanoseconds; written on the streaming thread
};
