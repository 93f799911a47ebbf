#pragma once

#include "picture/YuvToBgr.h"

#include <QImage>
#include <QSize>
#include <cstdint>

namespace media {

// A frame as the video path carries it into the preview: 24-bit BGR, rows of
// `stride` bytes, the first row in memory the bottom row of the picture.
struct BottomUpBgrFrame {
    const uint8_t* bits = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
    size_t size = 0;  // bytes available at bits
};

// The frame stretched to `target` (aspect ratio not kept, nearest neighbour as the
// picture area stretches, ui::StretchRowsInto),
// right side up, as an RGB32 image. A null image when the frame or the target is
// empty or the buffer is shorter than the rows it claims.
QImage StretchBottomUpBgr(const BottomUpBgrFrame& frame, QSize target);

// The same stretch straight from a YUV frame's planes: only the target's pixels are
// converted, each exactly as the frame copy converts it, so the result equals
// StretchBottomUpBgr of the converted frame. A null image when the frame or the
// target is empty.
QImage StretchYuvPlanes(const picture::YuvPlanes& frame, QSize target);

}  // namespace media
