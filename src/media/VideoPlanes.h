#pragma once

// Media-layer internal: decoded YUV frames as plain planes for the frame copy.

#include "picture/YuvToBgr.h"

#include <gst/video/video.h>

#include <optional>

namespace media {

// The caps' formats that the frame copy converts itself, as a caps string's list.
inline constexpr const char* kPlanarFormats = "I420, YV12, NV12, NV21, Y42B, Y444";

// The layout, matrix and range of frames in this format (no plane pointers yet), or
// nullopt for a format the frame copy does not convert. A matrix the conversion does
// not know (FCC, unknown) counts as GStreamer's default for the frame height: BT.601
// up to 576 lines, BT.709 above.
std::optional<picture::YuvPlanes> PlanarFormatOf(const GstVideoInfo& info);

// The mapped frame's planes in `format` (from PlanarFormatOf of the frame's info).
picture::YuvPlanes PlanesOf(const picture::YuvPlanes& format, const GstVideoFrame& frame);

}  // namespace media
