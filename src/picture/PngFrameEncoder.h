#pragma once

#include "picture/FrameImage.h"
#include "picture/PixelRows.h"
#include "picture/YuvToBgr.h"

#include <QByteArray>
#include <QImage>
#include <optional>

namespace picture {

// The one PNG encoder, for 24-bit rows (B, G, R): 24-bit RGB, tagged sRGB, every row
// Paeth-filtered and the filtered rows coded by RunLengthDeflate (runs and literals,
// no match search): at 1080p several times faster than libpng at zlib level 1, for
// files of about the same size. The rows are read where they lie: no upright copy
// first. Raises AppError("Stream write error") when the rows are unusable or the
// picture too large for one PNG chunk. Safe on any thread.
QByteArray EncodePngRows(const PixelRows& rows);

// The PNG of YUV planes: the bytes EncodeFramePng writes for the frame image that
// YuvToBgr makes of them, converted a band of rows at a time as the encoder goes (no
// frame image in between). Raises AppError("Stream write error") for empty planes.
QByteArray EncodePlanesPng(const YuvPlanes& planes);

// PNG straight from a 24-bit frame image (BGR, bottom-up or top-down rows). nullopt when
// the image is not such a frame (the caller makes a picture of it first).
std::optional<QByteArray> EncodeFramePng(const FrameImage& image);

// PNG of a picture (its rows turned into B, G, R bytes first). Raises
// AppError("Stream write error") when it is null or cannot be encoded.
QByteArray EncodePng(const QImage& picture);

}  // namespace picture
