#pragma once

// What the picture area must show: nearest-neighbour stretching of a picture over
// the widget, each widget pixel the picture pixel whose cell centre is nearest to the
// widget pixel's centre, in each direction.

#include <QImage>
#include <QString>
#include <cstdint>
#include <functional>

// The first widget pixel that is not the picture pixel stretching puts there, or an
// empty string. colourAt(x, y) gives the picture's pixels counted from its top left.
inline QString StretchMismatch(const QImage& shown, int width, int rows, const std::function<QRgb(int, int)>& colourAt)
{
    for (int y = 0; y < shown.height(); ++y) {
        const int sy = int(int64_t(2 * y + 1) * rows / (2 * int64_t(shown.height())));
        for (int x = 0; x < shown.width(); ++x) {
            const int sx = int(int64_t(2 * x + 1) * width / (2 * int64_t(shown.width())));
            if (shown.pixel(x, y) != colourAt(sx, sy))
                return QStringLiteral("widget pixel %1,%2 is %3, picture pixel %4,%5 is %6")
                    .arg(x)
                    .arg(y)
                    .arg(shown.pixel(x, y), 8, 16)
                    .arg(sx)
                    .arg(sy)
                    .arg(colourAt(sx, sy), 8, 16);
        }
    }
    return {};
}
