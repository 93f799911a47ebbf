#pragma once

#include "picture/Bitmap.h"
#include "picture/FrameBuffer.h"

#include <cstdint>
#include <optional>

namespace picture {

// The format of the frames the grabber receives, in the terms the frame copy uses: a
// format-block kind and size, and the bitmap header fields.
struct ConnectedFormat {
    enum class Major { Video, Other };
    enum class Block { VideoInfo, VideoInfo2, Other };
    Major major = Major::Video;
    Block block = Block::VideoInfo;
    uint32_t blockSize = 88;  // 88 for VideoInfo, 112 for VideoInfo2 qualify
    int32_t width = 0;
    int32_t height = 0;  // signed: > 0 bottom-up, < 0 top-down
    uint16_t bitCount = 24;
    uint32_t compression = 0;
    uint32_t sizeImage = 0;
    int32_t xPelsPerMeter = 0;
    int32_t yPelsPerMeter = 0;
    // The stream's pixel aspect ratio (width of a stored pixel over its height); not
    // part of the bitmap header, so it never shows in a BMP file.
    int32_t pixelAspectN = 1;
    int32_t pixelAspectD = 1;
};

// Copies one frame of `length` bytes in `format` into the bitmap as a new image (black
// beyond the copied bytes) and installs it; true when the bitmap now holds the frame.
// A missing bitmap, buffer or format, a non-video format, a format block without a
// bitmap header or a header that gives no image drops the frame. Call with the
// bitmap's canvas lock held.
bool CopyFrameToBitmap(Bitmap* bitmap, const std::optional<ConnectedFormat>& format, const void* buffer,
                       int32_t length);

// The same for a frame as the grabber hands it on: packed bytes as above, or YUV
// planes converted into the new image as they are copied. Planes are taken only in a
// connected format of 24-bit bottom-up rows of the planes' width and height, filling
// the whole image; any other format drops the frame. Call with the canvas lock held.
bool CopyFrameToBitmap(Bitmap* bitmap, const std::optional<ConnectedFormat>& format, const FrameBuffer& buffer);

// A new frame image in `format` holding the planes converted (the conversion of the
// frame copy, on the calling thread), or nullptr when the frame copy would drop them.
// Any thread.
std::shared_ptr<const FrameImage> ConvertedFrameImage(const ConnectedFormat& format, const YuvPlanes& planes);

// Whether ConvertedFrameImage makes an image of these planes in `format`.
bool ConvertsToFrameImage(const ConnectedFormat& format, const YuvPlanes& planes);

}  // namespace picture
