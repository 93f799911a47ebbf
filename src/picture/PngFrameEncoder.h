#pragma once

#include "picture/FrameImage.h"
#include "picture/PixelRows.h"

#include <QByteArray>
#include <QImage>
#include <optional>

namespace picture {

// The one PNG encoder (libpng), for 24-bit rows (B, G, R): 24-bit RGB, tagged sRGB,
// one row filter for every row ("up") instead of libpng's trial of all five per row,
// zlib level `level` (0-9; the pictures' is kPngCompressionLevel). The rows are read
// where they lie: no upright copy and no colour conversion first. Raises
// AppError("Stream write error") when libpng fails. Safe on any thread.
QByteArray EncodePngRows(const PixelRows& rows, int level);

// PNG straight from a 24-bit frame image (BGR, bottom-up or top-down rows). nullopt when
// the image is not such a frame (the caller makes a picture of it first).
std::optional<QByteArray> EncodeFramePng(const FrameImage& image);

// PNG of a picture (its rows turned into B, G, R bytes first). Raises
// AppError("Stream write error") when it is null or cannot be encoded.
QByteArray EncodePng(const QImage& picture);

}  // namespace picture
