#pragma once

#include <cstddef>
#include <cstdint>

namespace picture {

// How the planes of an 8-bit YUV frame are laid out.
enum class YuvLayout {
    I420,  // Y, U, V planes; chroma halved both ways
    YV12,  // Y, V, U planes (given here as Y, U, V); chroma halved both ways
    NV12,  // Y plane, then one plane of U,V pairs; chroma halved both ways
    NV21,  // Y plane, then one plane of V,U pairs; chroma halved both ways
    Y42B,  // Y, U, V planes; chroma halved across only
    Y444,  // Y, U, V planes at full size
};

// The colour matrix the luma and colour-difference signals were made with.
enum class YuvMatrix { Bt601, Bt709, Bt2020, Smpte240m };

// Limited: luma 16-235, chroma 16-240. Full: both 0-255.
enum class YuvRange { Limited, Full };

// A view of one frame's planes. plane[0] is luma; for I420, YV12, Y42B and Y444
// plane[1] is U and plane[2] is V (a YV12 frame's planes are passed in that order);
// for NV12 and NV21 plane[1] holds the interleaved pairs and plane[2] is unused.
struct YuvPlanes {
    YuvLayout layout = YuvLayout::I420;
    YuvMatrix matrix = YuvMatrix::Bt601;
    YuvRange range = YuvRange::Limited;
    int width = 0;
    int height = 0;
    const uint8_t* plane[3] = {nullptr, nullptr, nullptr};
    ptrdiff_t stride[3] = {0, 0, 0};
};

// Horizontal and vertical chroma subsampling of a layout, as shifts (0 or 1).
int ChromaShiftX(YuvLayout layout);
int ChromaShiftY(YuvLayout layout);

// Bytes of one 24-bit BGR row of this width, padded to a multiple of 4 (a DIB row).
constexpr size_t BgrRowBytes(int width)
{
    return (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
}

// Converts the picture rows [firstRow, endRow) (0 = top) to 24-bit BGR, written
// bottom-up: picture row y goes to out + (height - 1 - y) * outStride. Each pixel
// takes the chroma sample it belongs to. The bytes of each written row beyond
// width * 3, up to outStride, are set to 0. Rows outside [0, height) are ignored, so
// disjoint row ranges may run on different threads at once.
void YuvToBgrRows(const YuvPlanes& in, uint8_t* out, size_t outStride, int firstRow, int endRow);

// The same conversion of the picture rows [firstRow, endRow) into a band of rows
// written top-down: picture row y goes to out + (y - max(firstRow, 0)) * outStride.
void YuvToBgrBand(const YuvPlanes& in, uint8_t* out, size_t outStride, int firstRow, int endRow);

// The whole frame, on the calling thread.
inline void YuvToBgr(const YuvPlanes& in, uint8_t* out, size_t outStride)
{
    YuvToBgrRows(in, out, outStride, 0, in.height);
}

// One pixel (x, y) (y = 0 at the top), converted exactly as YuvToBgrRows converts
// it, into bgr[0..2].
void YuvPixelToBgr(const YuvPlanes& in, int x, int y, uint8_t* bgr);

// The pixels (columns[i], y) of one picture row (y = 0 at the top), converted exactly
// as YuvToBgrRows converts them, as 32-bit 0xffRRGGBB words into out[0..count).
// Columns must lie in [0, width); nothing is written when y or the planes are unusable.
void YuvRowToRgb32(const YuvPlanes& in, int y, const int* columns, int count, uint32_t* out);

}  // namespace picture
