#include "picture/CopyFrame.h"

#include <algorithm>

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

}  // namespace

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
