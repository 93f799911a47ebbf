#include "picture/PngFrameEncoder.h"

#include "picture/PictureEncoder.h"
#include "public/AppError.h"

#include <png.h>
#include <cstdlib>
#include <new>

namespace picture {

namespace {

void Append(png_structp png, png_bytep data, png_size_t length)
{
    auto* bytes = static_cast<QByteArray*>(png_get_io_ptr(png));
    bytes->append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(length));
}

void Flush(png_structp) {}

[[noreturn]] void OnError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// libpng's write state, released on every path (longjmp included: no C++ object with a
// destructor lives between setjmp and the calls that may jump).
struct Writer {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~Writer() { png_destroy_write_struct(&png, info ? &info : nullptr); }
};

// The part that may long-jump: plain data only.
bool Write(Writer& writer, const PixelRows& rows, int level, QByteArray* bytes)
{
    png_structp png = writer.png;
    png_infop info = writer.info;
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, bytes, &Append, &Flush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(rows.width), static_cast<png_uint_32>(rows.rows), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_sRGB_gAMA_and_cHRM(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_set_compression_level(png, level);
    png_write_info(png, info);
    png_set_bgr(png);
    for (int y = 0; y < rows.rows; ++y)
        png_write_row(png, rows.row(y));
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

QByteArray EncodePngRows(const PixelRows& rows, int level)
{
    if (!rows.bits || rows.bytesPerPixel != 3 || rows.width <= 0 || rows.rows <= 0)
        throw AppError(QStringLiteral("Stream write error"));
    Writer writer;
    writer.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, &OnError, &OnWarning);
    if (writer.png)
        writer.info = png_create_info_struct(writer.png);
    if (!writer.png || !writer.info)
        throw std::bad_alloc();
    QByteArray bytes;
    // At zlib level 1 a frame of video compresses to a third of its pixel bytes or less.
    const qsizetype pixels = qsizetype{rows.width} * qsizetype{rows.rows};
    bytes.reserve(pixels);
    if (!Write(writer, rows, level, &bytes))
        throw AppError(QStringLiteral("Stream write error"));
    return bytes;
}

std::optional<QByteArray> EncodeFramePng(const FrameImage& image)
{
    const int rows = std::abs(image.height);
    if (image.bitCount != 24 || image.compression != 0 || !image.bits || image.width <= 0 || image.height == 0 ||
        uint64_t{image.stride} * static_cast<uint64_t>(rows) > image.sizeImage)
        return std::nullopt;
    return EncodePngRows(FrameRows(image), kPngCompressionLevel);
}

QByteArray EncodePng(const QImage& picture)
{
    if (picture.isNull())
        throw AppError(QStringLiteral("Stream write error"));
    const QImage bgr = picture.convertToFormat(QImage::Format_BGR888);  // bytes B, G, R, as frames hold them
    if (bgr.isNull())
        throw AppError(QStringLiteral("Stream write error"));
    return EncodePngRows(
        PixelRows{bgr.constBits(), static_cast<size_t>(bgr.bytesPerLine()), bgr.width(), bgr.height(), false, 3},
        kPngCompressionLevel);
}

}  // namespace picture
