#pragma once

#include "picture/YuvToBgr.h"

#include <algorithm>
#include <cstdint>

namespace picture {

// Fixed-point factors of one matrix and range, 16 fractional bits:
//   r = (y' + rv * v) >> 16, g = (y' - gu * u - gv * v) >> 16, b = (y' + bu * u) >> 16,
// with y' = (Y - yOffset) * yScale + half and u, v the chroma samples less 128.
struct YuvCoefficients {
    static constexpr int kShift = 16;
    int32_t yOffset = 0;
    int32_t yScale = 0;
    int32_t rv = 0;
    int32_t gu = 0;
    int32_t gv = 0;
    int32_t bu = 0;
};

YuvCoefficients CoefficientsFor(YuvMatrix matrix, YuvRange range);

inline uint8_t ClampToByte(int32_t value)
{
    return static_cast<uint8_t>(std::min(std::max(value, 0), 255));
}

inline void ConvertYuvPixel(const YuvCoefficients& k, int32_t y, int32_t u, int32_t v, uint8_t* bgr)
{
    const int32_t luma = (y - k.yOffset) * k.yScale + (1 << (YuvCoefficients::kShift - 1));
    u -= 128;
    v -= 128;
    bgr[0] = ClampToByte((luma + k.bu * u) >> YuvCoefficients::kShift);
    bgr[1] = ClampToByte((luma - k.gu * u - k.gv * v) >> YuvCoefficients::kShift);
    bgr[2] = ClampToByte((luma + k.rv * v) >> YuvCoefficients::kShift);
}

}  // namespace picture
