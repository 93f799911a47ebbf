#pragma once

#include "picture/CopyFrame.h"
#include "picture/YuvToBgr.h"

#include <memory>

namespace picture {

// A decoded YUV frame kept for a conversion later, on another thread: its planes,
// the connected format they convert to, and what keeps the planes' memory.
struct PlanarFrame {
    ConnectedFormat format;
    YuvPlanes planes;
    std::shared_ptr<const void> owner;
};

// The frame converted as the frame copy converts it (ConvertedFrameImage); nullptr
// when it cannot be.
inline std::shared_ptr<const FrameImage> ConvertPlanarFrame(const PlanarFrame& frame)
{
    return ConvertedFrameImage(frame.format, frame.planes);
}

}  // namespace picture
