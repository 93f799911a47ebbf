/*
 * Builds a frame image in separate steps: LayoutFor checks the header fields and works out the
 * sizes, NewImageShell makes the object, and AttachPixels gives it a block that FillPixels copies
 * the frame into. LayoutFor has to come first, because the later steps use its sizes unchecked.
 * Pixel memory circulates: it comes from the caller or the shared pool, and goes back to the pool
 * when the last reference to the image is dropped.
 */
#include "picture/FrameImage.h"

#include "picture/FrameImagePool.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace picture {

namespace {

constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiBitfields = 3;

bool HasUncompressedLayout(uint16_t bitCount, uint32_t compression)
{
    switch (compression) {
        case kBiRgb:
            return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 ||
                   bitCount == 32;
        case kBiBitfields:
            return bitCount == 16 || bitCount == 32;
        default:
            return false;
    }
}

}  // namespace

std::optional<DibLayout> LayoutFor(const DibHeader& header)
{
    if (header.width <= 0 || header.height == 0 || !HasUncompressedLayout(header.bitCount, header.compression))
        return std::nullopt;
    const uint64_t stride = DibStride(header.width, header.bitCount);  // <= 2^36
    // Checked before the multiplication: an unchecked 2^36 stride times 2^31 rows would wrap
    // around in 64 bits and could pass the second test.
    if (stride > kMaxImageBytes)
        return std::nullopt;
    // Widened before the negation, since -2^31 has no positive counterpart in 32 bits.
    const uint64_t rows = header.height < 0 ? -static_cast<int64_t>(header.height) : header.height;  // <= 2^31
    const uint64_t fullSize = stride * rows;                                                         // <= 2^61
    if (fullSize > kMaxImageBytes)
        return std::nullopt;
    // Width 3 at 24 bits gives a stride of 12, so 2 rows give a fullSize of 24. A sizeImage of 20
    // is then kept, while 0 or 30 gives 24.
    const uint64_t imageSize = header.sizeImage != 0 && header.sizeImage < fullSize ? header.sizeImage : fullSize;
    return DibLayout{static_cast<uint32_t>(stride), static_cast<uint32_t>(fullSize), static_cast<uint32_t>(imageSize)};
}

std::shared_ptr<FrameImage> NewImageShell(const DibHeader& header, const DibLayout& layout)
{
    try {
        auto* image = new FrameImage;
        image->width = header.width;
        image->height = header.height;
        image->bitCount = header.bitCount;
        image->compression = header.compression;
        image->stride = layout.stride;
        // The allocated size, not the header's own sizeImage: AttachPixels requests this many
        // bytes and the deleter returns the block under the same size.
        image->sizeImage = layout.fullSize;
        image->xPelsPerMeter = header.xPelsPerMeter;
        image->yPelsPerMeter = header.yPelsPerMeter;
        image->pixelAspectN = header.pixelAspectN;
        image->pixelAspectD = header.pixelAspectD;
        // The last reference gives the pixel memory back to the pool.
        return std::shared_ptr<FrameImage>(image, [pool = FrameImagePool::Shared()](FrameImage* done) {
            // A shell that never got pixels passes null here, which Release ignores.
            pool->Release(std::move(done->bits), done->sizeImage);
            delete done;
        });
    } catch (const std::bad_alloc&) {
        return nullptr;  // a shared_ptr constructor that throws has already run the deleter
    }
}

bool FillPixels(FrameImage& image, RecycledPixels recycled, const void* prefix, size_t length)
{
    if (!AttachPixels(image, std::move(recycled), length))
        return false;
    // Uses the length AttachPixels has clamped to the image; at 0 the prefix is not touched.
    if (image.dataLength > 0)
        std::memcpy(image.bits.get(), prefix, image.dataLength);
    return true;
}

bool AttachPixels(FrameImage& image, RecycledPixels recycled, size_t length)
{
    PixelMemory memory = std::move(recycled.memory);
    size_t dirty = recycled.dirty;  // the bytes of the block that may not be 0
    if (!memory) {
        FrameImagePool::Block block = FrameImagePool::Shared()->Acquire(image.sizeImage);
        memory = std::move(block.memory);
        dirty = block.zeroed ? 0 : image.sizeImage;
    }
    if (!memory)
        return false;
    length = std::min<size_t>(length, image.sizeImage);
    dirty = std::min<size_t>(dirty, image.sizeImage);
    // Clears only the stretch between the new data and the old: with length 20 and dirty 24, bytes
    // 20 to 23; with dirty 10, nothing.
    if (dirty > length)
        std::memset(memory.get() + length, 0, dirty - length);
    image.dataLength = static_cast<uint32_t>(length);
    image.bits = std::move(memory);
    return true;
}

std::shared_ptr<const FrameImage> NewFrameImage(const DibHeader& header, const DibLayout& layout, const void* prefix,
                                                size_t length)
{
    std::shared_ptr<FrameImage> image = NewImageShell(header, layout);
    if (!image || !FillPixels(*image, RecycledPixels(), prefix, length))
        return nullptr;
    return image;
}

}  // namespace picture
