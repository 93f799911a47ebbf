#pragma once

// Media-layer internal: the colour range of an H.264 stream, as the stream says it.

#include <gst/gst.h>

namespace media {

// Makes the pipeline's H.264 parsers hand their decoders the range that the stream's
// own parameter set signals. Some demuxers (the MP4 one among them) put a colorimetry
// on their caps that has lost the full range of the file, and the parser and decoder
// keep it: a full-range stream would be converted as limited range. Call once on the
// playbin, on the UI thread, while it is in NULL.
void KeepStreamColourRange(GstElement* playbin);

}  // namespace media
