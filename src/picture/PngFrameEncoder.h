#pragma once

#include "picture/FrameImage.h"

#include <QByteArray>
#include <optional>

namespace picture {

// PNG straight from a 24-bit frame image (BGR, bottom-up rows) with libpng: no upright
// copy and no colour conversion first, one row filter for every row ("up") instead of
// libpng's trial of all five per row, zlib level 1. The file holds the same pixels as
// EncodePicture's PNG of the same frame (24-bit RGB, sRGB), about three times faster.
// nullopt when the image is not a 24-bit frame (the caller then uses EncodePicture).
// Raises AppError("Stream write error") when libpng fails. Safe on any thread.
std::optional<QByteArray> EncodeFramePng(const FrameImage& image);

}  // namespace picture
