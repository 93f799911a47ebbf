/*
 * Builds and reads pictures that carry an eight-bit number. The filter compares "upper half" with
 * the column's bit and paints luma 16 where they agree, 235 elsewhere; the reader samples both
 * halves of each column.
 */
#include "FrameNumbers.h"

#include <cstdlib>

namespace FrameNumbers {

QString ffmpegSource(const QString& size, int rate, int seconds, int hold)
{
    return QStringLiteral(
               "color=c=black:size=%1:rate=%2:duration=%3,format=gray,"
               "geq=lum='if(eq(lt(Y\\,H/2)\\,mod(floor(floor(N/%4)/pow(2\\,floor(X*8/W)))\\,2))\\,16\\,235)',"
               "format=yuv420p")
        .arg(size)
        .arg(rate)
        .arg(seconds)
        .arg(hold);
}

int read(int width, int height, const std::function<int(int x, int y)>& green)
{
    int number = 0;
    for (int bit = 0; bit < 8; ++bit) {
        const int x = (bit * 2 + 1) * width / 16;  // the middle of the bit's column
        const int top = green(x, height / 4);
        const int bottom = green(x, height * 3 / 4);
        // One column without clear contrast rejects the whole picture, not just its bit.
        if (std::abs(top - bottom) < 64)
            return -1;  // not a numbered frame
        if (top < bottom)
            number |= 1 << bit;
    }
    return number;
}

}  // namespace FrameNumbers
