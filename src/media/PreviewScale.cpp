#include "media/PreviewScale.h"

#include "ui/StretchFrame.h"

namespace media {

QImage StretchBottomUpBgr(const BottomUpBgrFrame& frame, QSize target)
{
    if (!frame.bits || frame.width <= 0 || frame.height <= 0 || target.isEmpty())
        return {};
    if (frame.stride < frame.width * 3 || frame.size < static_cast<size_t>(frame.stride) * frame.height)
        return {};

    QImage out(target, QImage::Format_RGB32);
    if (out.isNull())
        return {};
    ui::StretchRowsInto(
        ui::PixelRows{frame.bits, static_cast<size_t>(frame.stride), frame.width, frame.height, true, 3}, out);
    return out;
}

}  // namespace media
