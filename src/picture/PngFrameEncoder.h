#pragma once

#include "picture/FrameImage.h"

#include <QByteArray>
#include <QImage>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace picture {

// Rows of 24-bit pixels for the PNG encoder: `top` is the picture's top row, each next
// row `step` bytes on (negative for bottom-up storage); bytes B, G, R when bgr, else
// R, G, B.
struct PngRows {
    const uint8_t* top = nullptr;
    ptrdiff_t step = 0;
    int width = 0;
    int rows = 0;
    bool bgr = false;
};

// The one PNG encoder (libpng): 24-bit RGB, tagged sRGB, one row filter for every row
// ("up") instead of libpng's trial of all five per row, zlib level `level` (0-9; the
// pictures' is kPngCompressionLevel). The rows are read where they lie: no upright copy
// and no colour conversion first. Raises AppError("Stream write error") when libpng
// fails. Safe on any thread.
QByteArray EncodePngRows(const PngRows& rows, int level);

// PNG straight from a 24-bit frame image (BGR, bottom-up or top-down rows). nullopt when
// the image is not such a frame (the caller makes an RGB888 picture of it first).
std::optional<QByteArray> EncodeFramePng(const FrameImage& image);

// PNG of a picture: RGB888 pictures are read in place, others converted first. Raises
// AppError("Stream write error") when it is null or cannot be encoded.
QByteArray EncodePng(const QImage& picture);

}  // namespace picture
