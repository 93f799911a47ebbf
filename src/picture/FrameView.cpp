/*
 * Wraps a frame's pixel memory in a QImage, choosing the format from the bit count and, at 16
 * bits, from the compression.
 */
#include "picture/FrameView.h"

namespace picture {

QImage FrameView(const FrameImage& image)
{
    QImage::Format format = QImage::Format_Invalid;
    switch (image.bitCount) {
        case 32:
            format = QImage::Format_RGB32;
            break;
        case 24:
            format = QImage::Format_BGR888;
            break;
        case 16:
            format = image.compression == 0 ? QImage::Format_RGB555 : QImage::Format_RGB16;
            break;
        case 8:
            format = QImage::Format_Grayscale8;
            break;
        default:
            return {};
    }
    const int rows = image.height < 0 ? -image.height : image.height;
    if (!image.bits || image.width <= 0 || rows == 0)
        return {};
    // The const pointer selects QImage's read-only constructor, so a write through the QImage
    // detaches a copy first and leaves the frame unchanged.
    return QImage(static_cast<const uchar*>(image.bits.get()), image.width, rows, static_cast<qsizetype>(image.stride),
                  format);
}

}  // namespace picture
