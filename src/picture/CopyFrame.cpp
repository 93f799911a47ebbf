#include "picture/CopyFrame.h"

#include <algorithm>
#include <utility>

namespace picture {

namespace {

// The connected format carries a bitmap header only in a video-info block of its
// exact size: 88 bytes (header at byte 48) or, for the second kind, 112 (at byte 72).
bool HasBitmapHeader(const ConnectedFormat& format)
{
    switch (format.block) {
        case ConnectedFormat::Block::VideoInfo:
            return format.blockSize == 88;
        case ConnectedFormat::Block::VideoInfo2:
            return format.blockSize == 112;
        case ConnectedFormat::Block::Other:
            break;
    }
    return false;
}

DibHeader BitmapHeaderOf(const ConnectedFormat& format)
{
    return DibHeader{format.width,         format.height,       format.bitCount,
                     format.compression,   format.sizeImage,    format.xPelsPerMeter,
                     format.yPelsPerMeter, format.pixelAspectN, format.pixelAspectD};
}

// The header and layout of the image that YUV planes are converted into, when the
// format is the 24-bit bottom-up DIB of the planes' size that the conversion writes.
std::optional<std::pair<DibHeader, DibLayout>> PlanarTarget(const ConnectedFormat& format, const YuvPlanes& planes)
{
    if (format.major != ConnectedFormat::Major::Video || !HasBitmapHeader(format))
        return std::nullopt;
    if (format.bitCount != 24 || format.compression != 0 || format.width != planes.width ||
        format.height != planes.height || planes.width <= 0 || planes.height <= 0)
        return std::nullopt;
    const DibHeader header = BitmapHeaderOf(format);
    const std::optional<DibLayout> layout = LayoutFor(header);
    if (!layout || layout->imageSize != layout->fullSize)
        return std::nullopt;
    return std::pair{header, *layout};
}

// Converts the planes into the image's memory: `recycled` when given, else pooled.
bool Convert(FrameImage& image, const YuvPlanes& planes, RecycledPixels recycled)
{
    if (!AttachPixels(image, std::move(recycled), image.sizeImage))
        return false;
    YuvToBgr(planes, image.bits.get(), image.stride);
    return true;
}

}  // namespace

bool CopyFrameToBitmap(Bitmap* bitmap, const std::optional<ConnectedFormat>& format, const FrameBuffer& buffer)
{
    if (!buffer.planes)
        return CopyFrameToBitmap(bitmap, format, buffer.bytes, buffer.length);
    if (!bitmap || !format)
        return false;
    const auto target = PlanarTarget(*format, *buffer.planes);
    if (!target)
        return false;
    std::shared_ptr<FrameImage> image = NewImageShell(target->first, target->second);
    if (!image || !Convert(*image, *buffer.planes, bitmap->TakeSoleMemory(target->second.fullSize)))
        return false;
    bitmap->Install(std::move(image));
    return true;
}

bool ConvertsToFrameImage(const ConnectedFormat& format, const YuvPlanes& planes)
{
    return PlanarTarget(format, planes).has_value();
}

std::shared_ptr<const FrameImage> ConvertedFrameImage(const ConnectedFormat& format, const YuvPlanes& planes)
{
    const auto target = PlanarTarget(format, planes);
    if (!target)
        return nullptr;
    std::shared_ptr<FrameImage> image = NewImageShell(target->first, target->second);
    if (!image || !Convert(*image, planes, RecycledPixels()))
        return nullptr;
    return image;
}

bool CopyFrameToBitmap(Bitmap* bitmap, const std::optional<ConnectedFormat>& format, const void* buffer, int32_t length)
{
    // No bitmap, or no bytes: nothing to copy. A negative length is no byte count.
    if (!bitmap || !buffer || length <= 0)
        return false;
    if (!format || format->major != ConnectedFormat::Major::Video || !HasBitmapHeader(*format))
        return false;

    // A new frame image from the header: black, then one block copy of the smaller
    // of the length and the image size. A header that gives no image drops the frame.
    const DibHeader header = BitmapHeaderOf(*format);
    const std::optional<DibLayout> layout = LayoutFor(header);
    if (!layout)
        return false;
    std::shared_ptr<FrameImage> image = NewImageShell(header, *layout);
    if (!image)
        return false;
    // Memory no one but the bitmap still reads is reused as it is; otherwise a pooled or new block.
    const size_t copy = std::min<size_t>(static_cast<size_t>(length), layout->imageSize);
    if (!FillPixels(*image, bitmap->TakeSoleMemory(layout->fullSize), buffer, copy))
        return false;

    // The bitmap takes the image; its previous one is released and the change reported.
    bitmap->Install(std::move(image));
    return true;
}

}  // namespace picture
