// The frame layout pieces of the video path: the rows turned bottom-up in place,
// the preview's stretch of a bottom-up BGR frame (right side up, nearest neighbour,
// padded rows honoured, short buffers refused), and its stretch straight from YUV
// planes (the same pixels as stretching the frame the frame copy converts).

#include "media/PreviewScale.h"
#include "media/RowFlip.h"

#include <QTest>
#include <vector>

namespace {

// A frame of `width` x `height` whose pixel (x, y), y counted from the top of the
// picture, has red = 10 x, green = 10 y, blue = 7; stored bottom-up with `stride`.
std::vector<uint8_t> MakeFrame(int width, int height, int stride)
{
    // Rows wider than 3 * width keep 0xEE in their tail, so a stretch that reads padding as pixels
    // gives a colour no pixel of the picture has.
    std::vector<uint8_t> bytes(size_t(stride) * height, 0xEE);
    for (int y = 0; y < height; ++y) {
        // The top row of the picture lies last in memory: with height 3 and stride 12, y = 0
        // starts at byte 24 and y = 2 at byte 0.
        uint8_t* row = bytes.data() + size_t(height - 1 - y) * stride;
        for (int x = 0; x < width; ++x) {
            // Bytes go blue, green, red. Ten times a coordinate fits a byte only up to 25, so a
            // larger frame would repeat colours and hide a wrong source pixel.
            row[3 * x + 0] = 7;
            row[3 * x + 1] = uint8_t(10 * y);
            row[3 * x + 2] = uint8_t(10 * x);
        }
    }
    return bytes;
}

}  // namespace

// Qt Test runs each test slot once per row of the table its `_data` partner fills; the name and
// type in QFETCH must match the column added there.
class FrameLayout : public QObject {
    Q_OBJECT
private slots:
    void flipRowsInPlace_data();
    void flipRowsInPlace();
    void stretch_data();
    void stretch();
    void stretchFromPlanes_data();
    void stretchFromPlanes();
    void refusesWhatItCannotRead_data();
    void refusesWhatItCannotRead();
};

void FrameLayout::flipRowsInPlace_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("stride");
    QTest::newRow("one row") << 1 << 8;
    QTest::newRow("two rows") << 2 << 8;
    QTest::newRow("odd count, middle row stays") << 5 << 12;
    QTest::newRow("even count, padded rows") << 6 << 484;
}

void FrameLayout::flipRowsInPlace()
{
    QFETCH(int, rows);
    QFETCH(int, stride);
    // Every byte tells its row and its place in the row, fill bytes included.
    std::vector<uint8_t> bytes(size_t(rows) * stride);
    // The value wraps at 256 (row 5, byte 200: 355 becomes 99), but at one offset the rows still
    // differ, by 31 from one to the next.
    for (int r = 0; r < rows; ++r)
        for (int i = 0; i < stride; ++i)
            bytes[size_t(r) * stride + i] = uint8_t(r * 31 + i);
    media::FlipRowsInPlace(bytes.data(), rows, size_t(stride));
    // With five rows, row 0 must hold what row 4 held and row 2 its own bytes. The whole stride is
    // compared, so the padding has to move with its row.
    for (int r = 0; r < rows; ++r)
        for (int i = 0; i < stride; ++i)
            QCOMPARE(bytes[size_t(r) * stride + i], uint8_t((rows - 1 - r) * 31 + i));
}

void FrameLayout::stretch_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("stride");
    QTest::addColumn<QSize>("target");
    QTest::newRow("same size") << 4 << 3 << 12 << QSize(4, 3);
    QTest::newRow("double") << 4 << 3 << 12 << QSize(8, 6);
    QTest::newRow("halve, padded rows") << 5 << 4 << 16 << QSize(2, 2);
    // Nine columns from three show each source column three times, while two rows from three take
    // rows 0 and 2 and skip the middle one.
    QTest::newRow("aspect not kept") << 3 << 3 << 12 << QSize(9, 2);
}

void FrameLayout::stretch()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, stride);
    QFETCH(QSize, target);
    const std::vector<uint8_t> bytes = MakeFrame(width, height, stride);
    const QImage out = media::StretchBottomUpBgr({bytes.data(), width, height, stride, bytes.size()}, target);
    // Checked before the pixels: a failed compare leaves the test, so no pixel is read outside a
    // null or smaller image.
    QCOMPARE(out.size(), target);
    for (int ty = 0; ty < target.height(); ++ty) {
        for (int tx = 0; tx < target.width(); ++tx) {
            // The source pixel whose centre is nearest the target pixel's centre.
            const int sx = (2 * tx + 1) * width / (2 * target.width());
            // This is (ty + 1/2) * height / target height in whole numbers, rounded down. Four
            // rows to two: ty = 0 gives 4 / 4 = 1, ty = 1 gives 12 / 4 = 3.
            const int sy = (2 * ty + 1) * height / (2 * target.height());
            QCOMPARE(out.pixel(tx, ty), qRgb(10 * sx, 10 * sy, 7));
        }
    }
}

void FrameLayout::stretchFromPlanes_data()
{
    // The layout travels through the table as an int and is cast back to the enum in the test.
    QTest::addColumn<int>("layout");
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QSize>("target");
    QTest::newRow("I420 smaller than the preview") << int(picture::YuvLayout::I420) << QSize(97, 61) << QSize(276, 187);
    QTest::newRow("NV12 321 wide") << int(picture::YuvLayout::NV12) << QSize(321, 241) << QSize(276, 187);
    QTest::newRow("NV21 1080p") << int(picture::YuvLayout::NV21) << QSize(1920, 1080) << QSize(276, 187);
    QTest::newRow("Y42B very wide") << int(picture::YuvLayout::Y42B) << QSize(1999, 9) << QSize(276, 187);
    QTest::newRow("Y444 very tall") << int(picture::YuvLayout::Y444) << QSize(7, 1501) << QSize(276, 187);
    QTest::newRow("YV12 odd target") << int(picture::YuvLayout::YV12) << QSize(33, 35) << QSize(5, 3);
}

// Random planes with padded rows; the preview from the planes against the preview of
// the converted frame.
void FrameLayout::stretchFromPlanes()
{
    QFETCH(int, layout);
    QFETCH(QSize, frame);
    QFETCH(QSize, target);
    picture::YuvPlanes planes;
    planes.layout = picture::YuvLayout(layout);
    planes.matrix = picture::YuvMatrix::Bt709;
    planes.range = picture::YuvRange::Limited;
    planes.width = frame.width();
    planes.height = frame.height();
    const int sx = picture::ChromaShiftX(planes.layout);
    const int sy = picture::ChromaShiftY(planes.layout);
    const bool pairs = planes.layout == picture::YuvLayout::NV12 || planes.layout == picture::YuvLayout::NV21;
    // Chroma sizes round up: 97 wide with shift 1 gives 49, and shift 0 leaves the width alone.
    // Adding the shift itself rounds correctly only for shifts of 0 and 1.
    const int cw = (frame.width() + sx) >> sx;
    const int ch = (frame.height() + sy) >> sy;
    std::vector<uint8_t> memory[3];
    // A fixed seed gives the same planes on every run, so a failing pixel can be reproduced.
    uint32_t state = 99;
    for (int p = 0; p < (pairs ? 2 : 3); ++p) {
        // The paired layouts interleave both chroma samples in one plane, two bytes for each
        // position: 321 wide gives 161 pairs, 322 bytes.
        const int width = p == 0 ? frame.width() : pairs ? 2 * cw : cw;
        const int rows = p == 0 ? frame.height() : ch;
        memory[p].resize(size_t(width + 3) * rows);
        for (uint8_t& value : memory[p]) {
            state = state * 1103515245u + 12345u;
            // The high bits are taken because the low bits of such a generator repeat after a few
            // steps.
            value = uint8_t(state >> 23);
        }
        // The planes only point into `memory`, which must stay alive and unresized until both
        // stretches are done.
        planes.plane[p] = memory[p].data();
        planes.stride[p] = width + 3;
    }
    const int stride = int(picture::BgrRowBytes(frame.width()));
    std::vector<uint8_t> converted(size_t(stride) * frame.height());
    picture::YuvToBgr(planes, converted.data(), size_t(stride));
    const QImage expected =
        media::StretchBottomUpBgr({converted.data(), frame.width(), frame.height(), stride, converted.size()}, target);
    const QImage out = media::StretchYuvPlanes(planes, target);
    QCOMPARE(out.size(), target);
    // pixel() returns the same QRgb form whatever the image stores, so a differing format would go
    // unnoticed below.
    QCOMPARE(out.format(), expected.format());
    for (int y = 0; y < target.height(); ++y)
        for (int x = 0; x < target.width(); ++x)
            QCOMPARE(out.pixel(x, y), expected.pixel(x, y));
}

void FrameLayout::refusesWhatItCannotRead_data()
{
    QTest::addColumn<int>("stride");
    QTest::addColumn<int>("size");
    QTest::addColumn<QSize>("target");
    // Three rows of 12 bytes need 36.
    QTest::newRow("buffer one byte short") << 12 << 35 << QSize(4, 3);
    // Four BGR pixels take 12 bytes. The size covers three rows of 11, so only the stride is at
    // fault.
    QTest::newRow("stride below the row") << 11 << 36 << QSize(4, 3);
    QTest::newRow("empty target") << 12 << 36 << QSize(0, 3);
}

void FrameLayout::refusesWhatItCannotRead()
{
    QFETCH(int, stride);
    QFETCH(int, size);
    QFETCH(QSize, target);
    // The memory is larger than any size claimed, so the refusal has to come from the numbers
    // passed in.
    const std::vector<uint8_t> bytes(64, 0);
    QVERIFY(media::StretchBottomUpBgr({bytes.data(), 4, 3, stride, size_t(size)}, target).isNull());
}

QTEST_APPLESS_MAIN(FrameLayout)
#include "tst_media_frame_layout.moc"
