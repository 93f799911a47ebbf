#pragma once

#include "picture/FrameImage.h"

namespace extract {

// Two frames count as the same picture (--skip-duplicates) when they have the same
// size and layout and their colour bytes differ by less than this on average (of 255):
// a held frame coded again comes back with a little coding noise, while a real change
// (even a small moving object on a still background) stays well above it.
inline constexpr double kDuplicateMeanDifference = 1.0;

// The mean absolute difference of the pixel bytes of two frames (fill bytes at the
// ends of rows left out); a negative value when their sizes or layouts differ.
double MeanDifference(const picture::FrameImage& a, const picture::FrameImage& b);

// True when the frames count as the same picture.
bool SamePicture(const picture::FrameImage& a, const picture::FrameImage& b);

}  // namespace extract
