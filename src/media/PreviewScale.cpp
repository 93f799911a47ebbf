/*
 * Scales video frames to preview images by nearest neighbour: BGR frames go through the shared row
 * stretcher, while YUV frames are converted row by row at the target's size.
 */
#include "media/PreviewScale.h"

#include "ui/StretchFrame.h"

#include <vector>

namespace media {

QImage StretchBottomUpBgr(const BottomUpBgrFrame& frame, QSize target)
{
    if (!frame.bits || frame.width <= 0 || frame.height <= 0 || target.isEmpty())
        return {};
    // Rows may be padded, and the last one counts in full: 5 pixels need 15 bytes, but 4 rows of
    // stride 16 need 64.
    if (frame.stride < frame.width * 3 || frame.size < static_cast<size_t>(frame.stride) * frame.height)
        return {};

    QImage out(target, QImage::Format_RGB32);
    if (out.isNull())
        return {};
    ui::StretchRowsInto(
        ui::PixelRows{frame.bits, static_cast<size_t>(frame.stride), frame.width, frame.height, true, 3}, out);
    return out;
}

QImage StretchYuvPlanes(const picture::YuvPlanes& frame, QSize target)
{
    if (!frame.plane[0] || frame.width <= 0 || frame.height <= 0 || target.isEmpty())
        return {};
    QImage out(target, QImage::Format_RGB32);
    if (out.isNull())
        return {};
    // The source column depends only on x, so it is worked out once and reused for each row.
    std::vector<int> columns(static_cast<size_t>(target.width()));
    for (int x = 0; x < target.width(); ++x)
        columns[static_cast<size_t>(x)] = ui::NearestSource(x, target.width(), frame.width);
    for (int y = 0; y < target.height(); ++y)
        picture::YuvRowToRgb32(frame, ui::NearestSource(y, target.height(), frame.height), columns.data(),
                               target.width(), reinterpret_cast<uint32_t*>(out.scanLine(y)));
    return out;
}

}  // namespace media
