#include "ui/StretchFrame.h"

#include "picture/FrameView.h"

#include <cstring>
#include <vector>

namespace ui {

int NearestSource(int i, int targetCount, int sourceCount)
{
    return static_cast<int>((static_cast<int64_t>(2 * i + 1) * sourceCount) / (2 * static_cast<int64_t>(targetCount)));
}

void StretchRowsInto(const PixelRows& source, QImage& out)
{
    const size_t stride = source.stride;
    const int targetWidth = out.width();
    std::vector<int> columnOffset(static_cast<size_t>(targetWidth));
    for (int x = 0; x < targetWidth; ++x)
        columnOffset[static_cast<size_t>(x)] = NearestSource(x, targetWidth, source.width) * source.bytesPerPixel;
    int wordColumns = targetWidth;  // offsets only grow: the first column whose word passes the stride ends them
    while (wordColumns > 0 && static_cast<size_t>(columnOffset[static_cast<size_t>(wordColumns - 1)]) + 4 > stride)
        --wordColumns;
    for (int y = 0; y < out.height(); ++y) {
        const uint8_t* row = source.row(NearestSource(y, out.height(), source.rows));
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        // Little-endian B, G, R(, unused) bytes read as one 32-bit word are the RGB32
        // pixel but for its top byte; the last pixels of a row, whose word would reach
        // past the row's stride, are read byte by byte.
        int x = 0;
        for (; x < wordColumns; ++x) {
            uint32_t word;
            std::memcpy(&word, row + columnOffset[static_cast<size_t>(x)], sizeof word);
            line[x] = 0xff000000u | (word & 0x00ffffffu);
        }
        for (; x < targetWidth; ++x) {
            const uint8_t* pixel = row + columnOffset[static_cast<size_t>(x)];
            line[x] = qRgb(pixel[2], pixel[1], pixel[0]);
        }
    }
}

bool StretchFrameImage(const picture::FrameImage& image, QSize target, QImage& out)
{
    const int rows = image.height < 0 ? -image.height : image.height;
    const bool bottomUp = image.height > 0;
    const bool direct = image.bitCount == 24 || image.bitCount == 32;
    QImage view;
    if (image.bits && image.width > 0 && rows > 0 && !target.isEmpty() && !direct)
        view = picture::FrameView(image).convertToFormat(QImage::Format_RGB32);  // rare formats only
    if (!image.bits || image.width <= 0 || rows <= 0 || target.isEmpty() || (!direct && view.isNull())) {
        out = QImage();
        return false;
    }
    if (out.size() != target || out.format() != QImage::Format_RGB32)
        out = QImage(target, QImage::Format_RGB32);
    if (out.isNull())
        return false;
    if (direct)
        StretchRowsInto(picture::FrameRows(image), out);
    else
        StretchRowsInto(
            PixelRows{view.constBits(), static_cast<size_t>(view.bytesPerLine()), image.width, rows, bottomUp, 4}, out);
    return true;
}

}  // namespace ui
