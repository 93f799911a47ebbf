/*
 * Turns a captured frame into the bytes of a PNG or JPEG file, or a picture back into a bottom-up
 * frame image. EncodeFrame picks the route: an unscaled 24-bit frame can go to the PNG encoder
 * from its own rows, while the rest pass through PictureImage, which makes an upright RGB copy and
 * fits it to the display aspect ratio, and then EncodePicture. The frame is read only until
 * release is called, and no state is kept between calls.
 */
#include "picture/PictureEncoder.h"

#include "picture/FrameView.h"
#include "picture/PixelRows.h"
#include "picture/PngFrameEncoder.h"
#include "public/AppError.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageWriter>
#include <algorithm>
#include <cstring>

namespace picture {

namespace {

// 24-bit frames, the grabber's kind: one pass turns B, G, R rows (bottom-up or top-down)
// into upright R, G, B rows, the layout Qt's JPEG writer takes without converting.
QImage UprightRgb(const FrameImage& image)
{
    // row(y) counts from the picture's top however the rows are stored, so the loop needs no case
    // for the sign of height.
    const PixelRows source = FrameRows(image);
    QImage upright(source.width, source.rows, QImage::Format_RGB888);
    if (upright.isNull())
        return {};
    for (int y = 0; y < source.rows; ++y) {
        const uint8_t* in = source.row(y);
        uint8_t* out = upright.scanLine(y);
        for (int x = 0; x < source.width; ++x, in += 3, out += 3) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
        }
    }
    upright.setColorSpace(QColorSpace(QColorSpace::SRgb));
    return upright;
}

}  // namespace

QImage UprightImage(const FrameImage& image)
{
    if (image.bitCount == 24 && image.bits && image.width > 0 && image.height != 0)
        return UprightRgb(image);
    const QImage view = FrameView(image);
    if (view.isNull())
        return {};
    // Both make a copy; bottom-up rows are turned right side up on the way.
    QImage upright = image.height > 0 ? view.mirrored(false, true) : view.copy();
    upright.convertTo(QImage::Format_RGB888);
    upright.setColorSpace(QColorSpace(QColorSpace::SRgb));
    return upright;
}

QSize DisplaySize(int width, int height, int32_t aspectN, int32_t aspectD)
{
    if (aspectN <= 0 || aspectD <= 0 || aspectN == aspectD)
        return {width, height};
    // Adding half the divisor rounds to the nearest pixel: width 100 at 2/3 gives (200 + 1) / 3 =
    // 67, where plain division would give 66. The product is formed in 64 bits because it can
    // exceed an int.
    const int64_t scaled = (int64_t{width} * aspectN + aspectD / 2) / aspectD;
    const int64_t limit = 1 << 15;  // QImage's own bound on a side, far beyond any video
    return {static_cast<int>(std::clamp<int64_t>(scaled, 1, limit)), height};
}

QImage PictureImage(const FrameImage& image, bool squarePixels)
{
    QImage upright = UprightImage(image);
    if (!squarePixels || upright.isNull())
        return upright;
    const QSize display = DisplaySize(upright.width(), upright.height(), image.pixelAspectN, image.pixelAspectD);
    if (display == upright.size())
        return upright;
    QImage scaled = upright.scaled(display, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Smooth scaling can return another pixel format, so the result is brought back to the one
    // UprightImage gives.
    scaled.convertTo(QImage::Format_RGB888);
    scaled.setColorSpace(QColorSpace(QColorSpace::SRgb));
    return scaled;
}

std::shared_ptr<const FrameImage> FrameImageOf(const QImage& picture)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_BGR888);  // bytes B, G, R as a DIB stores them
    const DibHeader header{rgb.width(), rgb.height(), 24};
    const std::optional<DibLayout> layout = LayoutFor(header);
    if (rgb.isNull() || !layout)
        return nullptr;
    std::shared_ptr<FrameImage> image = NewImageShell(header, *layout);
    if (!image || !FillPixels(*image, {}, nullptr, 0))
        return nullptr;
    // Only the pixel bytes are copied, as the two images may pad their rows differently. With 3
    // rows, y = 0 lands in stored row 2 and y = 2 in row 0.
    const size_t rowBytes = size_t{3} * static_cast<size_t>(rgb.width());
    for (int y = 0; y < rgb.height(); ++y) {
        // Bottom-up: the picture's last row is stored first.
        std::memcpy(image->bits.get() + size_t{layout->stride} * static_cast<size_t>(rgb.height() - 1 - y),
                    rgb.constScanLine(y), rowBytes);
    }
    image->dataLength = layout->fullSize;
    return image;
}

bool ScaledForDisplay(const FrameImage& image, bool squarePixels)
{
    // The width does not depend on the height, so 1 stands in for a height that may be negative.
    return squarePixels && DisplaySize(image.width, 1, image.pixelAspectN, image.pixelAspectD).width() != image.width;
}

QByteArray EncodePicture(const QImage& picture, PictureFormat format)
{
    if (format != PictureFormat::Jpeg)
        return EncodePng(picture);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, QByteArrayLiteral("jpeg"));
    writer.setQuality(kJpegQuality);
    if (picture.isNull() || !writer.write(picture))
        throw AppError(QStringLiteral("Stream write error"));
    return bytes;
}

QByteArray EncodeFrame(const FrameImage& image, PictureFormat format, bool squarePixels,
                       const std::function<void()>& release)
{
    if (format != PictureFormat::Jpeg && !ScaledForDisplay(image, squarePixels)) {
        // On nullopt nothing has been released yet, so the frame can still be read below. If
        // encoding throws, release is not called; PictureWriter::Run covers that by releasing the
        // job's image after its catch blocks.
        std::optional<QByteArray> png = EncodeFramePng(image);
        if (png) {
            release();
            return *std::move(png);
        }
    }
    const QImage picture = PictureImage(image, squarePixels);
    release();  // the copy is all the encoder needs
    return EncodePicture(picture, format);
}

}  // namespace picture
