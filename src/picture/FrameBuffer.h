#pragma once

#include "picture/YuvToBgr.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace picture {

// One frame as the grabber hands it on: either packed rows in the connected format
// (`bytes`, `length`) or, when `planes` is set, the decoder's YUV planes, which the
// frame copy converts to the connected format (24-bit BGR, bottom-up) as it copies.
// Valid only during the call it is passed to.
struct FrameBuffer {
    const void* bytes = nullptr;
    int32_t length = 0;
    const YuvPlanes* planes = nullptr;
    // Set with `planes`: keeps the frame's planes readable after the call, for a
    // conversion on another thread. Gives the planes and their owner (the planes stay
    // valid while the owner lives); false when they cannot be kept.
    std::function<bool(YuvPlanes& planes, std::shared_ptr<const void>& owner)> hold;
};

}  // namespace picture
