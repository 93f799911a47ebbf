/*
 * Compares two decoded frames byte by byte and judges from the average difference whether they
 * show the same picture.
 */
#include "extract/FrameDifference.h"

#include <cstdlib>

namespace extract {

double MeanDifference(const picture::FrameImage& a, const picture::FrameImage& b)
{
    if (a.width != b.width || a.height != b.height || a.bitCount != b.bitCount || a.stride != b.stride || !a.bits ||
        !b.bits || a.width <= 0 || a.height == 0)
        return -1.0;
    const size_t rows = static_cast<size_t>(std::abs(a.height));
    // Bytes of real pixels in a row: 3 pixels of 24 bits give 9, so in a stride of 12 the last 3
    // bytes are not compared.
    const size_t rowBytes = static_cast<size_t>(a.width) * a.bitCount / 8;
    uint64_t sum = 0;
    for (size_t y = 0; y < rows; ++y) {
        const uint8_t* p = a.bits.get() + y * a.stride;
        const uint8_t* q = b.bits.get() + y * b.stride;
        uint32_t rowSum = 0;  // at most 255 x 98304 bytes of a row: fits
        for (size_t x = 0; x < rowBytes; ++x)
            rowSum += static_cast<uint32_t>(p[x] > q[x] ? p[x] - q[x] : q[x] - p[x]);
        sum += rowSum;
    }
    return static_cast<double>(sum) / static_cast<double>(rows * rowBytes);
}

bool SamePicture(const picture::FrameImage& a, const picture::FrameImage& b)
{
    const double difference = MeanDifference(a, b);
    // The lower bound matters: frames that cannot be compared give -1, which would otherwise pass
    // as a tiny difference.
    return difference >= 0.0 && difference < kDuplicateMeanDifference;
}

}  // namespace extract
