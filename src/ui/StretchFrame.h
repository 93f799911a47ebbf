#pragma once

#include "picture/FrameImage.h"
#include "picture/PixelRows.h"

#include <QImage>
#include <QSize>

namespace ui {

// Nearest neighbour: the source index whose centre is nearest to the centre of
// target cell i, when sourceCount cells are stretched over targetCount.
int NearestSource(int i, int targetCount, int sourceCount);

using picture::PixelRows;

// Fills all of `out`, an RGB32 image, with the rows stretched over it (aspect ratio
// not kept, nearest neighbour by NearestSource, right side up). Reads only the pixels
// it shows, each as one 32-bit word where the word stays inside its row's stride.
void StretchRowsInto(const PixelRows& rows, QImage& out);

// Stretches a frame image over `target` pixels (aspect ratio not kept, nearest
// neighbour by NearestSource in each direction, bottom-up images right side up) into
// `out`, an RGB32 image (the display's native format), reusing its memory when it
// already has that size. 24- and 32-bit pixels are read straight from the frame's
// rows, so the cost follows the target's size, not the frame's. False, and `out`
// left null, when the image has no pixels or a pixel format that cannot be shown.
bool StretchFrameImage(const picture::FrameImage& image, QSize target, QImage& out);

}  // namespace ui
