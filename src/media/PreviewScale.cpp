#include "media/PreviewScale.h"

#include <vector>

namespace media {

namespace {

// The source index whose centre is nearest to the centre of target cell i.
int NearestSource(int i, int targetCount, int sourceCount)
{
    return static_cast<int>((static_cast<int64_t>(2 * i + 1) * sourceCount) / (2 * static_cast<int64_t>(targetCount)));
}

}  // namespace

QImage StretchBottomUpBgr(const BottomUpBgrFrame& frame, QSize target)
{
    if (!frame.bits || frame.width <= 0 || frame.height <= 0 || target.isEmpty())
        return {};
    if (frame.stride < frame.width * 3 || frame.size < static_cast<size_t>(frame.stride) * frame.height)
        return {};

    std::vector<int> columnOffset(static_cast<size_t>(target.width()));
    for (int x = 0; x < target.width(); ++x)
        columnOffset[static_cast<size_t>(x)] = NearestSource(x, target.width(), frame.width) * 3;

    QImage out(target, QImage::Format_RGB32);
    for (int y = 0; y < target.height(); ++y) {
        const int sourceRowFromTop = NearestSource(y, target.height(), frame.height);
        const uint8_t* row = frame.bits + static_cast<size_t>(frame.height - 1 - sourceRowFromTop) * frame.stride;
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < target.width(); ++x) {
            const uint8_t* pixel = row + columnOffset[static_cast<size_t>(x)];
            line[x] = qRgb(pixel[2], pixel[1], pixel[0]);
        }
    }
    return out;
}

}  // namespace media
