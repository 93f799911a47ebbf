#pragma once

// How many threads a libav video decoder may use. Left to itself it takes one per
// core, and each frame thread keeps frames of its own: a 10-s 1080p file then peaks
// near 950 MiB and a 4K one near 3.5 GiB, for no gain in keeping real time.

#include <gst/gst.h>
#include <atomic>

namespace media {

// The cores this process may run on (its CPU affinity, so taskset counts), at least 1.
int UsableCores();

// The window's playback: enough threads for 4K30 in real time, few enough that the
// decoder holds few frames and answers a seek or a step after few frames.
int PlaybackDecoderThreads();

// Every libav video decoder later added anywhere inside `pipeline` gets `*threads`
// threads, read when the decoder is added, and at most 4 for frames beyond 2K.
// `threads` must outlive the pipeline.
void LimitDecoderThreads(GstElement* pipeline, const std::atomic<int>* threads);

}  // namespace media
