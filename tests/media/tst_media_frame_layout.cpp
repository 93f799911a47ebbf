// The frame layout pieces of the video path: the rows turned bottom-up in place,
// and the preview's stretch of a bottom-up BGR frame (right side up, nearest
// neighbour, padded rows honoured, short buffers refused).

#include "media/PreviewScale.h"
#include "media/RowFlip.h"

#include <QTest>
#include <vector>

namespace {

// A frame of `width` x `height` whose pixel (x, y), y counted from the top of the
// picture, has red = 10 x, green = 10 y, blue = 7; stored bottom-up with `stride`.
std::vector<uint8_t> MakeFrame(int width, int height, int stride)
{
    std::vector<uint8_t> bytes(size_t(stride) * height, 0xEE);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = bytes.data() + size_t(height - 1 - y) * stride;
        for (int x = 0; x < width; ++x) {
            row[3 * x + 0] = 7;
            row[3 * x + 1] = uint8_t(10 * y);
            row[3 * x + 2] = uint8_t(10 * x);
        }
    }
    return bytes;
}

}  // namespace

class FrameLayout : public QObject {
    Q_OBJECT
private slots:
    void flipRowsInPlace_data();
    void flipRowsInPlace();
    void stretch_data();
    void stretch();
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
    for (int r = 0; r < rows; ++r)
        for (int i = 0; i < stride; ++i)
            bytes[size_t(r) * stride + i] = uint8_t(r * 31 + i);
    media::FlipRowsInPlace(bytes.data(), rows, size_t(stride));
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
    QCOMPARE(out.size(), target);
    for (int ty = 0; ty < target.height(); ++ty) {
        for (int tx = 0; tx < target.width(); ++tx) {
            // The source pixel whose centre is nearest the target pixel's centre.
            const int sx = (2 * tx + 1) * width / (2 * target.width());
            const int sy = (2 * ty + 1) * height / (2 * target.height());
            QCOMPARE(out.pixel(tx, ty), qRgb(10 * sx, 10 * sy, 7));
        }
    }
}

void FrameLayout::refusesWhatItCannotRead_data()
{
    QTest::addColumn<int>("stride");
    QTest::addColumn<int>("size");
    QTest::addColumn<QSize>("target");
    QTest::newRow("buffer one byte short") << 12 << 35 << QSize(4, 3);
    QTest::newRow("stride below the row") << 11 << 36 << QSize(4, 3);
    QTest::newRow("empty target") << 12 << 36 << QSize(0, 3);
}

void FrameLayout::refusesWhatItCannotRead()
{
    QFETCH(int, stride);
    QFETCH(int, size);
    QFETCH(QSize, target);
    const std::vector<uint8_t> bytes(64, 0);
    QVERIFY(media::StretchBottomUpBgr({bytes.data(), 4, 3, stride, size_t(size)}, target).isNull());
}

QTEST_APPLESS_MAIN(FrameLayout)
#include "tst_media_frame_layout.moc"
