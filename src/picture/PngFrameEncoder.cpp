#include "picture/PngFrameEncoder.h"

#include "picture/RunLengthDeflate.h"
#include "picture/VectorClones.h"
#include "picture/YuvToBgr.h"
#include "public/AppError.h"

#include <zlib.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace picture {

namespace {

// Filtered rows are coded this many bytes at a time (at least a row): each block gets
// a Huffman code of its own, and block, tokens and rows stay in the core's cache.
constexpr size_t kBlockBytes = size_t{256} * 1024;

constexpr uint8_t kPaethFilter = 4;

void PutBig32(uint8_t* p, uint32_t value)
{
    p[0] = static_cast<uint8_t>(value >> 24);
    p[1] = static_cast<uint8_t>(value >> 16);
    p[2] = static_cast<uint8_t>(value >> 8);
    p[3] = static_cast<uint8_t>(value);
}

// Appends the chunk `type` of `size` bytes of `data`: length, type, data, CRC-32.
void AppendChunk(QByteArray& out, const char* type, const uint8_t* data, uint32_t size)
{
    uint8_t head[8];
    PutBig32(head, size);
    std::memcpy(head + 4, type, 4);
    out.append(reinterpret_cast<const char*>(head), 8);
    if (size > 0)
        out.append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    uLong check = crc32_z(0, head + 4, 4);
    if (size > 0)  // zlib answers a null buffer with the initial value
        check = crc32_z(check, data, size);
    uint8_t crc[4];
    PutBig32(crc, static_cast<uint32_t>(check));
    out.append(reinterpret_cast<const char*>(crc), 4);
}

// B, G, R pixels to R, G, B.
OSTREVIN_VECTOR_CLONES void ToRgb(const uint8_t* __restrict bgr, uint8_t* __restrict rgb, size_t pixels)
{
    for (size_t x = 0; x < pixels; ++x) {
        rgb[3 * x] = bgr[3 * x + 2];
        rgb[3 * x + 1] = bgr[3 * x + 1];
        rgb[3 * x + 2] = bgr[3 * x];
    }
}

inline int16_t Magnitude(int16_t value)
{
    return value < 0 ? static_cast<int16_t>(-value) : value;
}

// The Paeth filter (PNG 9.4) of an RGB row against the row above it (zeros above the
// first row): each byte less the one of left, above and above-left nearest to
// left + above - above-left.
OSTREVIN_VECTOR_CLONES void PaethRow(const uint8_t* __restrict row, const uint8_t* __restrict above,
                                     uint8_t* __restrict out, size_t bytes)
{
    // The first pixel has nothing to its left: its predictor is the byte above.
    for (size_t x = 0; x < 3 && x < bytes; ++x)
        out[x] = static_cast<uint8_t>(row[x] - above[x]);
    // 16-bit arithmetic: the differences fit, and the vectors hold twice as many.
    for (size_t x = 3; x < bytes; ++x) {
        const int16_t a = row[x - 3];
        const int16_t b = above[x];
        const int16_t c = above[x - 3];
        const int16_t pa = Magnitude(static_cast<int16_t>(b - c));
        const int16_t pb = Magnitude(static_cast<int16_t>(a - c));
        const int16_t pc = Magnitude(static_cast<int16_t>(a + b - 2 * c));
        const int16_t predictor = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
        out[x] = static_cast<uint8_t>(row[x] - predictor);
    }
}

// The PNG of `height` rows of `width` B, G, R pixels, rowOf(y) giving row y from the
// top; rows are asked for in order, each once.
template <typename RowOf>
QByteArray EncodeBgrRows(int pictureWidth, int height, RowOf rowOf)
{
    const size_t width = static_cast<size_t>(pictureWidth);
    const size_t rowBytes = width * 3;

    QByteArray out;
    // Filtered video frames code to a third of their pixel bytes or less.
    const size_t expected = rowBytes * static_cast<size_t>(height) / 3 + 1024;
    out.reserve(static_cast<qsizetype>(expected));
    static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    out.append(reinterpret_cast<const char*>(kSignature), 8);

    uint8_t header[13];
    PutBig32(header, static_cast<uint32_t>(pictureWidth));
    PutBig32(header + 4, static_cast<uint32_t>(height));
    header[8] = 8;   // bits per sample
    header[9] = 2;   // RGB
    header[10] = 0;  // deflate
    header[11] = 0;  // adaptive filtering, one filter type per row
    header[12] = 0;  // not interlaced
    AppendChunk(out, "IHDR", header, sizeof header);
    // sRGB, with the gamma and chromaticities that stand for it for older readers.
    const uint8_t intent = 0;  // perceptual
    AppendChunk(out, "sRGB", &intent, 1);
    uint8_t gamma[4];
    PutBig32(gamma, 45455);
    AppendChunk(out, "gAMA", gamma, 4);
    static constexpr uint32_t kChromaticities[8] = {31270, 32900, 64000, 33000, 30000, 60000, 15000, 6000};
    uint8_t chromaticities[32];
    for (size_t i = 0; i < 8; ++i)
        PutBig32(chromaticities + 4 * i, kChromaticities[i]);
    AppendChunk(out, "cHRM", chromaticities, sizeof chromaticities);

    // One IDAT chunk: its length and type now, the stream straight after them.
    const qsizetype idat = out.size();
    out.append("\0\0\0\0IDAT", 8);
    {
        RunLengthDeflate deflate(&out);
        const size_t filteredRow = rowBytes + 1;
        const size_t rowsPerBlock = std::max<size_t>(1, kBlockBytes / filteredRow);
        std::vector<uint8_t> block(filteredRow * rowsPerBlock);
        std::vector<uint8_t> rgb(rowBytes * 2, 0);
        std::vector<uint8_t> zeros(rowBytes, 0);
        size_t filled = 0;
        for (int y = 0; y < height; ++y) {
            uint8_t* current = rgb.data() + rowBytes * static_cast<size_t>(y & 1);
            const uint8_t* above = y == 0 ? zeros.data() : rgb.data() + rowBytes * static_cast<size_t>((y + 1) & 1);
            ToRgb(rowOf(y), current, width);
            uint8_t* out = block.data() + filled;
            out[0] = kPaethFilter;
            PaethRow(current, above, out + 1, rowBytes);
            filled += filteredRow;
            const bool last = y + 1 == height;
            if (filled == block.size() || last) {
                deflate.Add(block.data(), filled, last);
                filled = 0;
            }
        }
    }
    const size_t streamBytes = static_cast<size_t>(out.size() - idat - 8);
    if (streamBytes > 0x7fffffffu)
        throw AppError(QStringLiteral("Stream write error"));
    PutBig32(reinterpret_cast<uint8_t*>(out.data()) + idat, static_cast<uint32_t>(streamBytes));
    uint8_t crc[4];
    PutBig32(crc, static_cast<uint32_t>(
                      crc32_z(0, reinterpret_cast<const uint8_t*>(out.constData()) + idat + 4, streamBytes + 4)));
    out.append(reinterpret_cast<const char*>(crc), 4);
    AppendChunk(out, "IEND", nullptr, 0);
    return out;
}

}  // namespace

QByteArray EncodePngRows(const PixelRows& rows)
{
    if (!rows.bits || rows.bytesPerPixel != 3 || rows.width <= 0 || rows.rows <= 0 ||
        rows.stride < static_cast<size_t>(rows.width) * 3)
        throw AppError(QStringLiteral("Stream write error"));
    return EncodeBgrRows(rows.width, rows.rows, [&](int y) { return rows.row(y); });
}

QByteArray EncodePlanesPng(const YuvPlanes& planes)
{
    if (planes.width <= 0 || planes.height <= 0)
        throw AppError(QStringLiteral("Stream write error"));
    // A band of rows at a time, converted into memory that stays in the core's cache.
    const size_t rowBytes = static_cast<size_t>(planes.width) * 3;
    const int bandRows = static_cast<int>(std::max<size_t>(1, kBlockBytes / rowBytes));
    std::vector<uint8_t> band(rowBytes * static_cast<size_t>(bandRows));
    int bandStart = 0;
    int bandEnd = 0;
    return EncodeBgrRows(planes.width, planes.height, [&](int y) {
        if (y >= bandEnd) {
            bandStart = y;
            bandEnd = std::min(y + bandRows, planes.height);
            YuvToBgrBand(planes, band.data(), rowBytes, bandStart, bandEnd);
        }
        return band.data() + static_cast<size_t>(y - bandStart) * rowBytes;
    });
}

std::optional<QByteArray> EncodeFramePng(const FrameImage& image)
{
    const int rows = std::abs(image.height);
    if (image.bitCount != 24 || image.compression != 0 || !image.bits || image.width <= 0 || image.height == 0 ||
        uint64_t{image.stride} * static_cast<uint64_t>(rows) > image.sizeImage)
        return std::nullopt;
    return EncodePngRows(FrameRows(image));
}

QByteArray EncodePng(const QImage& picture)
{
    if (picture.isNull())
        throw AppError(QStringLiteral("Stream write error"));
    const QImage bgr = picture.convertToFormat(QImage::Format_BGR888);  // bytes B, G, R, as frames hold them
    if (bgr.isNull())
        throw AppError(QStringLiteral("Stream write error"));
    return EncodePngRows(
        PixelRows{bgr.constBits(), static_cast<size_t>(bgr.bytesPerLine()), bgr.width(), bgr.height(), false, 3});
}

}  // namespace picture
