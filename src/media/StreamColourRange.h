#pragma once

// Media-layer internal: the colour range of an H.264 or H.265 stream, as the stream says it.

#include <gst/gst.h>

namespace media {

// Makes the pipeline's H.264 and H.265 parsers hand their decoders the range that the
// stream's own parameter set signals. Some demuxers (the MP4 and QuickTime one) put a
// colorimetry on their caps that has lost the full range of the file, and the parser
// and decoder keep it: a full-range stream would be converted as limited range. Call once on the
// playbin, on the UI thread, while it is in NULL.
void KeepStreamColourRange(GstElement* playbin);

}  // namespace media
