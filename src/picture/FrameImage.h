#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>

namespace picture {

// Pixel memory of a frame image; it comes from calloc or from the image pool.
struct PixelMemoryDeleter {
    void operator()(uint8_t* p) const noexcept { std::free(p); }
};
using PixelMemory = std::unique_ptr<uint8_t[], PixelMemoryDeleter>;

// A device-independent bitmap: header fields as a BMP file stores them, and its
// pixel memory (rows of `stride` bytes; bottom-up when height > 0). Immutable
// once installed in a Bitmap, so a painter holding a reference never sees it change.
struct FrameImage {
    int32_t width = 0;
    int32_t height = 0;  // signed: > 0 bottom-up, < 0 top-down
    uint16_t bitCount = 0;
    uint32_t compression = 0;
    uint32_t stride = 0;
    uint32_t sizeImage = 0;  // bytes of pixel memory: stride x |height|
    // The first bytes of the pixel memory that may be non-zero; every byte after them
    // is 0 (a frame shorter than its image, the black start picture).
    uint32_t dataLength = 0;
    int32_t xPelsPerMeter = 0;
    int32_t yPelsPerMeter = 0;
    // Pixel aspect ratio of the stream the frame came from (1/1: square pixels).
    int32_t pixelAspectN = 1;
    int32_t pixelAspectD = 1;
    PixelMemory bits;
};

// Pixel memory handed on from an image that is no longer read; its bytes after
// `dirty` are all 0.
struct RecycledPixels {
    PixelMemory memory;
    size_t dirty = 0;
};

// The bitmap-header fields a frame image is made from.
struct DibHeader {
    int32_t width = 0;
    int32_t height = 0;
    uint16_t bitCount = 0;
    uint32_t compression = 0;
    uint32_t sizeImage = 0;  // 0: not given
    int32_t xPelsPerMeter = 0;
    int32_t yPelsPerMeter = 0;
    int32_t pixelAspectN = 1;  // pixel aspect ratio, carried beside the header
    int32_t pixelAspectD = 1;
};

// No frame image is made larger than this; bigger headers are refused.
inline constexpr uint64_t kMaxImageBytes = uint64_t{1} << 30;

// Where an image's bytes go, all sizes checked against kMaxImageBytes.
struct DibLayout {
    uint32_t stride = 0;     // row bytes for the bit count and width, padded to 4
    uint32_t fullSize = 0;   // stride x |height|: the pixel memory allocated
    uint32_t imageSize = 0;  // the smaller of biSizeImage (if not 0) and fullSize
};

// Bytes per row of a DIB of this width and bit count, padded to a multiple of 4.
// Computed in 64 bits; the caller checks the result against its limits.
constexpr uint64_t DibStride(int64_t width, uint16_t bitCount)
{
    return (static_cast<uint64_t>(bitCount) * static_cast<uint64_t>(width) + 31) / 32 * 4;
}

// The layout of an image with this header, or nullopt when none can be made: width
// not positive, height 0, a bit count/compression that has no uncompressed layout,
// or more than kMaxImageBytes of pixel memory.
std::optional<DibLayout> LayoutFor(const DibHeader& header);

// A new image with this header and layout and, as yet, no pixel memory; its last
// reference gives the memory back to a small pool of same-sized blocks. nullptr when
// the object cannot be had. Thread-safe.
std::shared_ptr<FrameImage> NewImageShell(const DibHeader& header, const DibLayout& layout);

// Gives the image its pixel memory: `recycled` when given (exactly sizeImage bytes),
// else a block from the pool or fresh. The memory is black (all 0) except the first
// `length` bytes, copied from `prefix` (length <= sizeImage), and dataLength is
// `length`; only bytes that may hold something else are cleared. False, and the image
// left without memory, only when no memory can be had; never fails with `recycled`.
bool FillPixels(FrameImage& image, RecycledPixels recycled, const void* prefix, size_t length);

// Gives the image its pixel memory as FillPixels does, for a caller that writes the
// first `length` bytes itself right after (every byte after them is 0).
bool AttachPixels(FrameImage& image, RecycledPixels recycled, size_t length);

// Both steps: a new image, black except a copied prefix; nullptr when it cannot be made.
std::shared_ptr<const FrameImage> NewFrameImage(const DibHeader& header, const DibLayout& layout, const void* prefix,
                                                size_t length);

}  // namespace picture
