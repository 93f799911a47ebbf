#pragma once

// Which decoder Motion JPEG gets. GStreamer's own (jpegdec, the one decodebin picks)
// gives no 4:2:2 or 4:4:4 output: it halves the chroma of such streams to 4:2:0, so
// colour edges in the frames come out blurred. libav's (avdec_mjpeg) gives each stream
// its own sampling, takes only parsed JPEG (which jpegparse supplies) and runs on one
// thread: about 10 ms a 1080p 4:2:2 frame against jpegdec's 6, 40 ms at 4K against 20,
// too slow for 4K at 30 frames/s.

#include <gst/gst.h>

namespace media {

// Once, after GStreamer is initialised: jpegparse, unranked, becomes a parser decodebin
// may plug (ranked marginal, below jpegdec, so a decodebin left to itself still takes
// jpegdec straight away). Nothing changes when the user ranks it through
// GST_PLUGIN_FEATURE_RANK.
void RankJpegParser();

// Every decodebin later added anywhere inside `pipeline` passes over jpegdec for Motion
// JPEG of frames up to 2K when jpegparse and avdec_mjpeg are installed, and so decodes
// it with jpegparse ! avdec_mjpeg; larger frames, frames of unknown size and everything
// else get decodebin's own choice.
void ChooseJpegDecoder(GstElement* pipeline);

}  // namespace media
