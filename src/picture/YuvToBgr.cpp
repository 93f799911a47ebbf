/*
 * Converts 8-bit YUV frames to BGR or 32-bit RGB, by rows or by single pixels. Whole rows go
 * through ConvertRows, which clamps the row range, brings the chroma to one sample per pixel and
 * calls ConvertRow; its two callers differ only in where a row lands. Chosen pixels go through
 * ChromaAt and ConvertYuvPixel instead. Both paths use the factors of CoefficientsFor and the same
 * arithmetic, so a change to one must be made to the other to keep their results equal.
 */
#include "picture/YuvToBgr.h"

#include "picture/VectorClones.h"
#include "picture/YuvCoefficients.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace picture {

namespace {

// The weights of red and blue in luma; green has the rest, so the three add up to 1.
struct LumaWeights {
    double kr;
    double kb;
};

LumaWeights WeightsOf(YuvMatrix matrix)
{
    switch (matrix) {
        case YuvMatrix::Bt709:
            return {0.2126, 0.0722};
        case YuvMatrix::Bt2020:
            return {0.2627, 0.0593};
        case YuvMatrix::Smpte240m:
            return {0.212, 0.087};
        case YuvMatrix::Bt601:
            break;
    }
    return {0.299, 0.114};
}

int32_t Fixed(double value)
{
    // Rounds to the nearest step: the limited luma scale 255 / 219 becomes 76309.
    return static_cast<int32_t>(std::lround(value * (1 << YuvCoefficients::kShift)));
}

// One row of pixels whose chroma samples have been spread to one per pixel.
OSTREVIN_VECTOR_CLONES void ConvertRow(const YuvCoefficients& k, const uint8_t* __restrict y,
                                       const uint8_t* __restrict u, const uint8_t* __restrict v,
                                       uint8_t* __restrict out, ptrdiff_t width)
{
    const int32_t yOffset = k.yOffset;
    const int32_t yScale = k.yScale;
    const int32_t rv = k.rv;
    const int32_t gu = k.gu;
    const int32_t gv = k.gv;
    const int32_t bu = k.bu;
    constexpr int32_t half = 1 << (YuvCoefficients::kShift - 1);
    for (ptrdiff_t x = 0; x < width; ++x) {
        // The half makes the later shift round to nearest. In limited range with neutral chroma, Y
        // = 235 gives 219 * 76309 + 32768, which shifts down to 255.
        const int32_t luma = (y[x] - yOffset) * yScale + half;
        const int32_t cu = u[x] - 128;
        const int32_t cv = v[x] - 128;
        out[3 * x] = ClampToByte((luma + bu * cu) >> YuvCoefficients::kShift);
        out[3 * x + 1] = ClampToByte((luma - gu * cu - gv * cv) >> YuvCoefficients::kShift);
        out[3 * x + 2] = ClampToByte((luma + rv * cv) >> YuvCoefficients::kShift);
    }
}

// Each chroma sample of a halved row given to both pixels it covers.
OSTREVIN_VECTOR_CLONES void SpreadHalved(const uint8_t* __restrict chroma, uint8_t* __restrict out, ptrdiff_t width)
{
    // An odd width needs one more sample than this: for width 5, pixels 0 to 3 use samples 0 and
    // 1, and pixel 4 uses sample 2.
    const ptrdiff_t whole = width / 2;
    for (ptrdiff_t c = 0; c < whole; ++c) {
        out[2 * c] = chroma[c];
        out[2 * c + 1] = chroma[c];
    }
    if (width % 2 != 0)
        out[width - 1] = chroma[whole];
}

// The pairs of an interleaved row split into one sample per pixel.
OSTREVIN_VECTOR_CLONES void SpreadPairs(const uint8_t* __restrict pairs, uint8_t* __restrict first,
                                        uint8_t* __restrict second, ptrdiff_t width)
{
    // For an odd width the row must hold a whole last pair: width 5 reads six bytes.
    const ptrdiff_t whole = width / 2;
    for (ptrdiff_t c = 0; c < whole; ++c) {
        first[2 * c] = pairs[2 * c];
        first[2 * c + 1] = pairs[2 * c];
        second[2 * c] = pairs[2 * c + 1];
        second[2 * c + 1] = pairs[2 * c + 1];
    }
    if (width % 2 != 0) {
        first[width - 1] = pairs[2 * whole];
        second[width - 1] = pairs[2 * whole + 1];
    }
}

bool Usable(const YuvPlanes& in)
{
    // Strides and plane sizes are not checked here; they are the caller's duty.
    if (in.width <= 0 || in.height <= 0 || !in.plane[0] || !in.plane[1])
        return false;
    const bool pairs = in.layout == YuvLayout::NV12 || in.layout == YuvLayout::NV21;
    return pairs || in.plane[2];
}

}  // namespace

int ChromaShiftX(YuvLayout layout)
{
    return layout == YuvLayout::Y444 ? 0 : 1;
}

int ChromaShiftY(YuvLayout layout)
{
    return layout == YuvLayout::Y444 || layout == YuvLayout::Y42B ? 0 : 1;
}

YuvCoefficients CoefficientsFor(YuvMatrix matrix, YuvRange range)
{
    const LumaWeights w = WeightsOf(matrix);
    const double kg = 1.0 - w.kr - w.kb;
    const bool limited = range == YuvRange::Limited;
    // Limited range has 219 luma steps and 224 chroma steps, both stretched to 255.
    const double lumaScale = limited ? 255.0 / 219.0 : 1.0;
    const double chromaScale = limited ? 255.0 / 224.0 : 1.0;
    YuvCoefficients k;
    k.yOffset = limited ? 16 : 0;
    k.yScale = Fixed(lumaScale);
    // For Bt601 in limited range this is 2 * 0.701 * 255 / 224, about 1.596, stored as 104597.
    k.rv = Fixed(2.0 * (1.0 - w.kr) * chromaScale);
    k.bu = Fixed(2.0 * (1.0 - w.kb) * chromaScale);
    // Green is what remains of luma once red and blue are taken out, hence the division by its own
    // weight.
    k.gu = Fixed(2.0 * w.kb * (1.0 - w.kb) / kg * chromaScale);
    k.gv = Fixed(2.0 * w.kr * (1.0 - w.kr) / kg * chromaScale);
    return k;
}

namespace {

// The rows [firstRow, endRow), each written where `target` puts it.
template <typename Target>
void ConvertRows(const YuvPlanes& in, uint8_t* out, size_t outStride, int firstRow, int endRow, Target target)
{
    if (!out || !Usable(in) || outStride < static_cast<size_t>(in.width) * 3)
        return;
    // Clamping comes before any call of `target`, so it is never asked to place a row outside the
    // picture.
    firstRow = std::max(firstRow, 0);
    endRow = std::min(endRow, in.height);
    if (firstRow >= endRow)
        return;
    const YuvCoefficients k = CoefficientsFor(in.matrix, in.range);
    const int width = in.width;
    const int shiftY = ChromaShiftY(in.layout);
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    const bool full = in.layout == YuvLayout::Y444;
    const bool pairs = in.layout == YuvLayout::NV12 || in.layout == YuvLayout::NV21;
    // Spread chroma rows: one sample per pixel.
    std::vector<uint8_t> spread(full ? 0 : static_cast<size_t>(width) * 2);
    uint8_t* spreadU = spread.data();
    // U fills the first half of the buffer and V the second. Y444 needs no spreading, so its
    // buffer stays empty and its planes are read directly.
    uint8_t* spreadV = spread.data() + (full ? 0 : width);

    for (int row = firstRow; row < endRow; ++row) {
        const uint8_t* y = in.plane[0] + row * in.stride[0];
        // With chroma halved vertically, rows 4 and 5 both read chroma row 2.
        const int chromaRow = row >> shiftY;
        const uint8_t* u = nullptr;
        const uint8_t* v = nullptr;
        if (full) {
            u = in.plane[1] + chromaRow * in.stride[1];
            v = in.plane[2] + chromaRow * in.stride[2];
        } else if (pairs) {
            const uint8_t* interleaved = in.plane[1] + chromaRow * in.stride[1];
            // NV21 stores V first, so only the two destinations change places.
            if (in.layout == YuvLayout::NV12)
                SpreadPairs(interleaved, spreadU, spreadV, width);
            else
                SpreadPairs(interleaved, spreadV, spreadU, width);
            u = spreadU;
            v = spreadV;
        } else {
            SpreadHalved(in.plane[1] + chromaRow * in.stride[1], spreadU, width);
            SpreadHalved(in.plane[2] + chromaRow * in.stride[2], spreadV, width);
            u = spreadU;
            v = spreadV;
        }
        uint8_t* written = target(row);
        ConvertRow(k, y, u, v, written, width);
        if (outStride > rowBytes)
            std::memset(written + rowBytes, 0, outStride - rowBytes);
    }
}

}  // namespace

void YuvToBgrRows(const YuvPlanes& in, uint8_t* out, size_t outStride, int firstRow, int endRow)
{
    ConvertRows(in, out, outStride, firstRow, endRow,
                [&](int row) { return out + static_cast<size_t>(in.height - 1 - row) * outStride; });
}

void YuvToBgrBand(const YuvPlanes& in, uint8_t* out, size_t outStride, int firstRow, int endRow)
{
    // Must match the clamping in ConvertRows, so that the first row converted lands at the start
    // of `out`.
    const int first = std::max(firstRow, 0);
    ConvertRows(in, out, outStride, firstRow, endRow,
                [&](int row) { return out + static_cast<size_t>(row - first) * outStride; });
}

namespace {

// The chroma pair of pixel column x, from the chroma row(s) u (the pairs' row for
// NV12 and NV21) and v.
void ChromaAt(const YuvPlanes& in, const uint8_t* u, const uint8_t* v, int x, int32_t& cu, int32_t& cv)
{
    // Columns 6 and 7 share sample 3 when chroma is halved across.
    const ptrdiff_t cx = x >> ChromaShiftX(in.layout);
    switch (in.layout) {
        case YuvLayout::NV12:
            cu = u[cx * 2];
            cv = u[cx * 2 + 1];
            break;
        case YuvLayout::NV21:
            cv = u[cx * 2];
            cu = u[cx * 2 + 1];
            break;
        default:
            cu = u[cx];
            cv = v[cx];
            break;
    }
}

}  // namespace

void YuvRowToRgb32(const YuvPlanes& in, int y, const int* columns, int count, uint32_t* out)
{
    if (!Usable(in) || y < 0 || y >= in.height || !columns || !out)
        return;
    const YuvCoefficients k = CoefficientsFor(in.matrix, in.range);
    const int cy = y >> ChromaShiftY(in.layout);
    const uint8_t* luma = in.plane[0] + y * in.stride[0];
    const uint8_t* u = in.plane[1] + cy * in.stride[1];
    // The paired layouts may leave this plane null; ChromaAt does not read `v` for them.
    const uint8_t* v = in.plane[2] ? in.plane[2] + cy * in.stride[2] : nullptr;
    for (int i = 0; i < count; ++i) {
        int32_t cu = 0;
        int32_t cv = 0;
        // Columns are used unchecked, for luma and chroma alike.
        ChromaAt(in, u, v, columns[i], cu, cv);
        uint8_t bgr[3];
        ConvertYuvPixel(k, luma[columns[i]], cu, cv, bgr);
        // Alpha is fixed at 255; blue 1, green 2 and red 3 give 0xff030201.
        out[i] = 0xff000000u | (uint32_t{bgr[2]} << 16) | (uint32_t{bgr[1]} << 8) | bgr[0];
    }
}

void YuvPixelToBgr(const YuvPlanes& in, int x, int y, uint8_t* bgr)
{
    // Set before the checks, so a pixel outside the picture or an unusable frame gives black.
    bgr[0] = bgr[1] = bgr[2] = 0;
    if (!Usable(in) || x < 0 || y < 0 || x >= in.width || y >= in.height)
        return;
    const int cy = y >> ChromaShiftY(in.layout);
    int32_t u = 0;
    int32_t v = 0;
    ChromaAt(in, in.plane[1] + cy * in.stride[1], in.plane[2] ? in.plane[2] + cy * in.stride[2] : nullptr, x, u, v);
    // The factors are worked out anew on each call; for many pixels of one row, YuvRowToRgb32 does
    // this once.
    ConvertYuvPixel(CoefficientsFor(in.matrix, in.range), in.plane[0][y * in.stride[0] + x], u, v, bgr);
}

}  // namespace picture
