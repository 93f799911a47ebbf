#pragma once

#include "picture/FrameImage.h"

#include <cstddef>
#include <cstdint>

namespace picture {

// Rows of 24-bit (B, G, R) or 32-bit (B, G, R, unused) pixels, `stride` bytes apart;
// the first row in memory is the bottom of the picture when bottomUp. Read where they
// lie by the picture area's stretch, the preview's and the PNG encoder.
struct PixelRows {
    const uint8_t* bits = nullptr;
    size_t stride = 0;
    int width = 0;
    int rows = 0;
    bool bottomUp = false;
    int bytesPerPixel = 3;  // 3 or 4

    // The row `y` from the picture's top.
    const uint8_t* row(int y) const { return bits + stride * static_cast<size_t>(bottomUp ? rows - 1 - y : y); }
};

// A frame image's own rows (its bit count's bytes per pixel).
inline PixelRows FrameRows(const FrameImage& image)
{
    return PixelRows{image.bits.get(), image.stride,      image.width, image.height < 0 ? -image.height : image.height,
                     image.height > 0, image.bitCount / 8};
}

}  // namespace picture
