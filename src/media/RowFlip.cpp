#include "media/RowFlip.h"

#include <cstring>
#include <vector>

namespace media {

void FlipRowsInPlace(uint8_t* bits, int rows, size_t stride)
{
    if (!bits || rows < 2 || stride == 0)
        return;
    // One row of scratch stays in the cache, so each pair costs one read and one write of each row.
    std::vector<uint8_t> scratch(stride);
    uint8_t* top = bits;
    uint8_t* bottom = bits + (static_cast<size_t>(rows) - 1) * stride;
    for (; top < bottom; top += stride, bottom -= stride) {
        std::memcpy(scratch.data(), top, stride);
        std::memcpy(top, bottom, stride);
        std::memcpy(bottom, scratch.data(), stride);
    }
}

}  // namespace media
