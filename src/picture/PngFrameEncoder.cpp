#include "picture/PngFrameEncoder.h"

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
bool Write(Writer& writer, const FrameImage& image, QByteArray* bytes)
{
    png_structp png = writer.png;
    png_infop info = writer.info;
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, bytes, &Append, &Flush);
    const int rows = std::abs(image.height);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(rows), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_sRGB_gAMA_and_cHRM(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_set_compression_level(png, 1);
    png_write_info(png, info);
    png_set_bgr(png);
    for (int y = 0; y < rows; ++y) {
        // Bottom-up storage: the picture's top row is the last one stored.
        const int stored = image.height > 0 ? rows - 1 - y : y;
        png_write_row(png, image.bits.get() + static_cast<size_t>(image.stride) * static_cast<size_t>(stored));
    }
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

std::optional<QByteArray> EncodeFramePng(const FrameImage& image)
{
    if (image.bitCount != 24 || image.compression != 0 || !image.bits || image.width <= 0 || image.height == 0 ||
        static_cast<uint64_t>(image.stride) * static_cast<uint64_t>(std::abs(image.height)) > image.sizeImage)
        return std::nullopt;
    Writer writer;
    writer.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, &OnError, &OnWarning);
    if (writer.png)
        writer.info = png_create_info_struct(writer.png);
    if (!writer.png || !writer.info)
        throw std::bad_alloc();
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(image.sizeImage / 2));
    if (!Write(writer, image, &bytes))
        throw AppError(QStringLiteral("Stream write error"));
    return bytes;
}

}  // namespace picture
