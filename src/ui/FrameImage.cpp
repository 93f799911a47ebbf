/*
 * Validates a bitmap header, works out its memory needs and builds frame images on pooled pixel
 * memory. LayoutFor comes first, since its result tells NewFrameImage how much to acquire and how
 * much may be copied. The block returns to the pool with the image's last reference.
 */
#include "FrameImage.h"

#include "FrameImagePool.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace ui {

namespace {

constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiBitfields = 3;

bool HasUncompressedLayout(uint16_t bitCount, uint32_t compression)
{
    switch (compression) {
    case kBiRgb:
        return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 || bitCount == 32;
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
    // This test must precede the multiplication: a stride of 2^36 times 2^31 rows would overflow
    // 64 bits.
    if (stride > kMaxImageBytes)
        return std::nullopt;
    // Widening before the negation matters for -2^31, whose positive value does not fit in 32
    // bits.
    const uint64_t rows = header.height < 0 ? -static_cast<int64_t>(header.height) : header.height;  // <= 2^31
    const uint64_t fullSize = stride * rows;                                                         // <= 2^61
    if (fullSize > kMaxImageBytes)
        return std::nullopt;
    // With a full size of 1000, a sizeImage of 600 gives 600, while 0 or 1200 gives 1000.
    const uint64_t imageSize = header.sizeImage != 0 && header.sizeImage < fullSize ? header.sizeImage : fullSize;
    return DibLayout{static_cast<uint32_t>(stride), static_cast<uint32_t>(fullSize), static_cast<uint32_t>(imageSize)};
}

std::shared_ptr<const FrameImage> NewFrameImage(const DibHeader& header, const DibLayout& layout, const void* prefix,
                                                size_t length)
{
    const std::shared_ptr<FrameImagePool> pool = FrameImagePool::Shared();
    FrameImagePool::Block block = pool->Acquire(layout.fullSize);
    if (!block.memory)
        return nullptr;
    length = std::min<size_t>(length, layout.imageSize);
    if (length > 0)
        std::memcpy(block.memory.get(), prefix, length);
    // A block not marked zeroed may hold old bytes, so the part beyond the copy is cleared: 600
    // bytes copied into 1000 leaves 400 to clear.
    if (!block.zeroed)
        std::memset(block.memory.get() + length, 0, layout.fullSize - length);

    try {
        auto* image = new FrameImage{header.width,        header.height,          header.bitCount,
                                     header.compression,  layout.stride,          layout.fullSize,
                                     header.xPelsPerMeter, header.yPelsPerMeter, std::move(block.memory)};
        // The last reference gives the pixel memory back to the pool.
        return std::shared_ptr<const FrameImage>(image, [pool](const FrameImage* done) {
            // The object was created non-const, so the cast is allowed, and it lets the pixel
            // memory be moved out before the delete. The captured pool pointer keeps the pool
            // alive until then.
            auto* owned = const_cast<FrameImage*>(done);
            pool->Release(std::move(owned->bits), owned->sizeImage);
            delete owned;
        });
    } catch (const std::bad_alloc&) {
        return nullptr;  // the shared_ptr constructor has already run the deleter
    }
}

}  // namespace ui
