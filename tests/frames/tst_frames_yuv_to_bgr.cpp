// The YUV to bottom-up BGR conversion against the defining formulas in double
// precision: every layout, matrix and range, odd sizes, padded strides, row ranges.
#include "picture/YuvToBgr.h"

#include <QTest>
#include <cmath>
#include <vector>

using picture::YuvLayout;
using picture::YuvMatrix;
using picture::YuvPlanes;
using picture::YuvRange;

// Generates pseudo-random planar or interleaved YUV pictures and checks the converter's output
// bytes against a floating-point reference worked out pixel by pixel. Both tests take their rows
// from one shared table of layout, matrix and range, and build their input through the same frame
// type. One test compares whole frames at several sizes with the reference; the other compares a
// frame converted piecewise with the same frame converted in one call. The metatype declarations
// let the three enums travel through the test table's columns.
Q_DECLARE_METATYPE(YuvLayout)
Q_DECLARE_METATYPE(YuvMatrix)
Q_DECLARE_METATYPE(YuvRange)

namespace {

// A frame's planes with filler between rows, filled with values that reach both ends
// of the byte range (so that clamping is exercised) and every value in between.
struct Frame {
    std::vector<uint8_t> planes[3];
    // Points into the vectors above, so it is valid only while this object lives and the vectors
    // are not resized. A copied Frame would still point at the source's storage.
    YuvPlanes view;

    Frame(YuvLayout layout, YuvMatrix matrix, YuvRange range, int width, int height, uint32_t seed)
    {
        view.layout = layout;
        view.matrix = matrix;
        view.range = range;
        view.width = width;
        view.height = height;
        // Adding the shift before shifting rounds up, for shifts of 0 or 1: width 7 with shift 1
        // gives (7 + 1) >> 1 = 4 chroma samples, so the last odd column still has one.
        const int cw = (width + picture::ChromaShiftX(layout)) >> picture::ChromaShiftX(layout);
        const int ch = (height + picture::ChromaShiftY(layout)) >> picture::ChromaShiftY(layout);
        const bool pairs = layout == YuvLayout::NV12 || layout == YuvLayout::NV21;
        // Interleaved layouts hold both chroma samples in plane 1, hence the doubled width. Their
        // third width is 0, which makes the loop below skip that plane.
        const int widths[3] = {width, pairs ? cw * 2 : cw, pairs ? 0 : cw};
        const int heights[3] = {height, ch, pairs ? 0 : ch};
        uint32_t state = seed;
        for (int p = 0; p < 3; ++p) {
            if (widths[p] == 0)
                continue;
            // The 5 extra bytes get random values too, so a converter that steps by the width
            // instead of the stride reads wrong samples and misses the reference.
            const int stride = widths[p] + 5;  // rows wider than the picture
            planes[p].resize(static_cast<size_t>(stride) * heights[p]);
            for (uint8_t& value : planes[p]) {
                state = state * 1664525u + 1013904223u;
                // Takes the top byte because the low bits of a generator modulo 2^32 repeat after
                // short periods.
                value = static_cast<uint8_t>(state >> 24);
            }
            view.plane[p] = planes[p].data();
            view.stride[p] = stride;
        }
    }
};

struct Weights {
    double kr;
    double kb;
};

Weights WeightsOf(YuvMatrix matrix)
{
    switch (matrix) {
        case YuvMatrix::Bt601:
            return {0.299, 0.114};
        case YuvMatrix::Bt709:
            return {0.2126, 0.0722};
        case YuvMatrix::Bt2020:
            return {0.2627, 0.0593};
        case YuvMatrix::Smpte240m:
            return {0.212, 0.087};
    }
    return {0, 0};
}

// The pixel as the colour equations give it: E'Y, E'Pb, E'Pr from the coded levels,
// then R', G', B' scaled to 0-255, rounded and clamped.
void Reference(const YuvPlanes& in, int x, int y, int bgr[3])
{
    // Chroma is replicated, not interpolated: with shift 1, columns 4 and 5 both use sample 2.
    const int cx = x >> picture::ChromaShiftX(in.layout);
    const int cy = y >> picture::ChromaShiftY(in.layout);
    int u = 0;
    int v = 0;
    const uint8_t* chroma = in.plane[1] + cy * in.stride[1];
    switch (in.layout) {
        case YuvLayout::NV12:
            u = chroma[2 * cx];
            v = chroma[2 * cx + 1];
            break;
        case YuvLayout::NV21:
            v = chroma[2 * cx];
            u = chroma[2 * cx + 1];
            break;
        // Covers every layout with separate chroma planes, YV12 included: the view holds U in
        // plane 1 and V in plane 2 whichever of them the layout is.
        default:
            u = chroma[cx];
            v = in.plane[2][cy * in.stride[2] + cx];
    }
    const int luma = in.plane[0][y * in.stride[0] + x];
    const bool limited = in.range == YuvRange::Limited;
    // Limited range maps luma 16 to 0 and 235 to 1. Codes outside that stay unclamped here, so 255
    // gives 239 / 219, about 1.09, and is cut only after the matrix step.
    const double ey = limited ? (luma - 16) / 219.0 : luma / 255.0;
    const double pb = limited ? (u - 128) / 224.0 : (u - 128) / 255.0;
    const double pr = limited ? (v - 128) / 224.0 : (v - 128) / 255.0;
    const Weights w = WeightsOf(in.matrix);
    const double kg = 1 - w.kr - w.kb;
    const double r = ey + 2 * (1 - w.kr) * pr;
    const double b = ey + 2 * (1 - w.kb) * pb;
    // Solves the luma equation Y = kr R + kg G + kb B for G. With neutral chroma (128) R and B
    // equal ey, and G comes out as ey as well.
    const double g = (ey - w.kr * r - w.kb * b) / kg;
    const double rgb[3] = {b, g, r};
    for (int i = 0; i < 3; ++i)
        bgr[i] = static_cast<int>(std::clamp(std::lround(rgb[i] * 255.0), 0L, 255L));
}

const QSize kSizes[] = {{1, 1}, {2, 2}, {7, 5}, {33, 17}, {64, 3}, {3, 64}, {130, 9}};

}  // namespace

class TestYuvToBgr : public QObject {
    Q_OBJECT
private:
    // Crosses 6 layouts, 4 matrices and 2 ranges into 48 rows. The column names must match the
    // QFETCH names in both tests, and values are streamed in column order.
    static void addKinds()
    {
        QTest::addColumn<YuvLayout>("layout");
        QTest::addColumn<YuvMatrix>("matrix");
        QTest::addColumn<YuvRange>("range");
        const std::pair<YuvLayout, const char*> layouts[] = {{YuvLayout::I420, "I420"}, {YuvLayout::YV12, "YV12"},
                                                             {YuvLayout::NV12, "NV12"}, {YuvLayout::NV21, "NV21"},
                                                             {YuvLayout::Y42B, "Y42B"}, {YuvLayout::Y444, "Y444"}};
        const std::pair<YuvMatrix, const char*> matrices[] = {{YuvMatrix::Bt601, "601"},
                                                              {YuvMatrix::Bt709, "709"},
                                                              {YuvMatrix::Bt2020, "2020"},
                                                              {YuvMatrix::Smpte240m, "240m"}};
        const std::pair<YuvRange, const char*> ranges[] = {{YuvRange::Limited, "limited"}, {YuvRange::Full, "full"}};
        for (const auto& [layout, layoutName] : layouts)
            for (const auto& [matrix, matrixName] : matrices)
                for (const auto& [range, rangeName] : ranges)
                    QTest::addRow("%s %s %s", layoutName, matrixName, rangeName) << layout << matrix << range;
    }

private slots:
    void matchesTheEquations_data() { addKinds(); }

    // Every pixel within one level of the rounded equations (the fixed point's own
    // rounding), rows written bottom-up, each row's filler bytes 0, and the single
    // pixel conversion the preview uses giving the same bytes.
    void matchesTheEquations()
    {
        QFETCH(YuvLayout, layout);
        QFETCH(YuvMatrix, matrix);
        QFETCH(YuvRange, range);
        uint32_t seed = 1;
        for (const QSize size : kSizes) {
            const Frame frame(layout, matrix, range, size.width(), size.height(), seed++);
            const size_t stride = picture::BgrRowBytes(size.width()) + 4;
            // The non-zero fill makes padding the converter leaves untouched fail the zero check
            // below.
            std::vector<uint8_t> out(stride * size.height(), 0xAB);
            picture::YuvToBgr(frame.view, out.data(), stride);
            int worst = 0;
            for (int y = 0; y < size.height(); ++y) {
                // Picture row 0 is the last row in memory: at height 5, y = 0 reads row 4 and y =
                // 4 reads row 0.
                const uint8_t* row = out.data() + (size.height() - 1 - y) * stride;
                for (int x = 0; x < size.width(); ++x) {
                    int expected[3];
                    Reference(frame.view, x, y, expected);
                    uint8_t single[3];
                    picture::YuvPixelToBgr(frame.view, x, y, single);
                    for (int c = 0; c < 3; ++c) {
                        // The largest error is gathered over the whole picture, so a failure
                        // reports the worst deviation and not merely the first.
                        worst = std::max(worst, std::abs(row[3 * x + c] - expected[c]));
                        QCOMPARE(single[c], row[3 * x + c]);
                    }
                }
                for (size_t i = static_cast<size_t>(size.width()) * 3; i < stride; ++i)
                    QCOMPARE(row[i], uint8_t{0});
            }
            QVERIFY2(
                worst <= 1,
                qPrintable(QStringLiteral("%1x%2: %3 levels off").arg(size.width()).arg(size.height()).arg(worst)));
        }
    }

    void rowRanges_data() { addKinds(); }

    // Rows converted in pieces (as threads share a frame) give the whole frame's
    // bytes, and a piece writes no row outside itself.
    void rowRanges()
    {
        QFETCH(YuvLayout, layout);
        QFETCH(YuvMatrix, matrix);
        QFETCH(YuvRange, range);
        const int width = 19;
        const int height = 13;
        const Frame frame(layout, matrix, range, width, height, 7);
        const size_t stride = picture::BgrRowBytes(width);
        std::vector<uint8_t> whole(stride * height, 0xAB);
        picture::YuvToBgr(frame.view, whole.data(), stride);

        std::vector<uint8_t> pieces(stride * height, 0xAB);
        // Neighbouring cuts form half-open ranges. The first and last lie wholly outside the 13
        // rows, and 4 to 4 is empty, so these three must write nothing. The cuts at 1 and 9 fall
        // between two rows that share a chroma row when chroma is halved vertically.
        const int cuts[] = {-3, 0, 1, 4, 4, 9, 13, 20};
        for (size_t i = 0; i + 1 < std::size(cuts); ++i) {
            // A fresh snapshot for each piece also catches a piece that overwrites rows finished
            // by an earlier one.
            std::vector<uint8_t> before = pieces;
            picture::YuvToBgrRows(frame.view, pieces.data(), stride, cuts[i], cuts[i + 1]);
            for (int y = 0; y < height; ++y) {
                const bool inside = y >= cuts[i] && y < cuts[i + 1];
                const size_t at = (height - 1 - y) * stride;
                if (!inside)
                    QVERIFY2(
                        std::equal(before.begin() + at, before.begin() + at + stride, pieces.begin() + at),
                        qPrintable(QStringLiteral("rows %1-%2 wrote row %3").arg(cuts[i]).arg(cuts[i + 1]).arg(y)));
            }
        }
        // Rows inside a piece are checked only here. A row no piece wrote would still hold the
        // 0xAB fill and differ from the full conversion.
        QVERIFY(pieces == whole);
    }
};

QTEST_MAIN(TestYuvToBgr)
#include "tst_frames_yuv_to_bgr.moc"
