#pragma once

#include "picture/FrameImage.h"
#include "picture/PictureFormat.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <functional>
#include <memory>

namespace picture {

// Every PNG is PngFrameEncoder's; JPEG is Qt's writer.
// JPEG: quality 95, with Qt's (libjpeg's) 4:2:0 chroma sampling.
inline constexpr int kJpegQuality = 95;

// The image upright, as a deep copy in 24-bit RGB tagged sRGB; a null image when the
// frame holds no pixels or a pixel format that has no QImage counterpart.
QImage UprightImage(const FrameImage& image);

// The size of a picture of this stored size and pixel aspect ratio at its display
// aspect ratio: the height is kept and the width scaled (720 x 576 at 64/45 is
// 1024 x 576). The stored size when the ratio is 1/1 or not a valid ratio.
QSize DisplaySize(int width, int height, int32_t aspectN, int32_t aspectD);

// The upright picture, at its display aspect ratio when squarePixels is set (scaled
// with Qt's smooth filter: area averaging when shrinking, bilinear when growing).
QImage PictureImage(const FrameImage& image, bool squarePixels);

// The same picture as a 24-bit bottom-up frame image, for the BMP writer; nullptr when
// it cannot be made.
std::shared_ptr<const FrameImage> FrameImageOf(const QImage& picture);

// True when a picture of this frame is saved at another size than the stored one:
// squarePixels asked, and the frame's pixels are not square.
bool ScaledForDisplay(const FrameImage& image, bool squarePixels);

// The bytes of a PNG or JPEG file holding the picture. Raises AppError("Stream write
// error") when it cannot be encoded. Safe on any thread.
QByteArray EncodePicture(const QImage& picture, PictureFormat format);

// The bytes of a PNG or JPEG file of the frame, at its display aspect ratio when
// squarePixels is set: a 24-bit frame at its stored size goes to PNG straight from its
// rows, everything else through PictureImage first. `release` is called once the
// frame's pixels are no longer read (the frame may be gone after it: it is not touched
// again). Raises as EncodePicture does. Safe on any thread.
QByteArray EncodeFrame(const FrameImage& image, PictureFormat format, bool squarePixels,
                       const std::function<void()>& release);

}  // namespace picture
