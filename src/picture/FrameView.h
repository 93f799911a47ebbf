#pragma once

#include "picture/FrameImage.h"

#include <QImage>

namespace picture {

// A read-only QImage over the frame's own pixel memory (no copy), its rows in the order
// they are stored: a bottom-up frame's view is upside down. 32-bit pixels are RGB32
// (bytes B, G, R, unused), 24-bit BGR888, 16-bit RGB555 or RGB16, 8-bit grey (no colour
// table is kept). A null image when the frame holds no pixels or a format with no
// QImage counterpart. Valid while the frame lives.
QImage FrameView(const FrameImage& image);

}  // namespace picture
