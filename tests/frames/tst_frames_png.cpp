// The PNG written straight from a frame image: the same pixels as the upright picture
// the general encoder starts from, for bottom-up and top-down rows, padded widths, and
// pictures whose rows code as runs across several blocks, as stored blocks (noise) or
// as a mix.
#include "picture/CopyFrame.h"
#include "picture/PictureEncoder.h"
#include "picture/PngFrameEncoder.h"
#include "picture/YuvToBgr.h"

#include <QImage>
#include <QTest>
#include <cstdlib>
#include <cstring>
#include <vector>

using picture::DibHeader;

class TestFramePng : public QObject {
    Q_OBJECT
private slots:
    void samePixels_data();
    void samePixels();
    void otherFormatsDeclined();
    void planesGiveTheFramesBytes_data();
    void planesGiveTheFramesBytes();
};

enum class Content { Pattern, Flat, Noise, Bands };
Q_DECLARE_METATYPE(Content)

void TestFramePng::samePixels_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");  // < 0: top-down rows
    QTest::addColumn<Content>("content");
    QTest::newRow("160 x 120 bottom-up") << 160 << 120 << Content::Pattern;
    QTest::newRow("161 x 121 padded rows") << 161 << 121 << Content::Pattern;
    QTest::newRow("33 x 7 top-down") << 33 << -7 << Content::Pattern;
    QTest::newRow("1 x 1") << 1 << 1 << Content::Pattern;
    // 1920 x 200: five blocks of filtered rows.
    QTest::newRow("1920 x 200 one colour") << 1920 << 200 << Content::Flat;
    QTest::newRow("1920 x 200 noise") << 1920 << 200 << Content::Noise;
    QTest::newRow("1921 x 150 bands and noise") << 1921 << -150 << Content::Bands;
}

void TestFramePng::samePixels()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(Content, content);
    const DibHeader header{width, height, 24};
    const std::optional<picture::DibLayout> layout = picture::LayoutFor(header);
    QVERIFY(layout);
    QByteArray bytes(static_cast<qsizetype>(layout->fullSize), '\0');
    uint32_t state = 1;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        state = state * 1664525u + 1013904223u;
        const uint8_t noise = static_cast<uint8_t>(state >> 24);
        switch (content) {
            case Content::Pattern:  // every byte different from its neighbours, the fill bytes included
                bytes[i] = static_cast<char>((i * 37 + i / 7) & 0xff);
                break;
            case Content::Flat:
                bytes[i] = static_cast<char>(i % 3 == 0 ? 40 : 200);
                break;
            case Content::Noise:
                bytes[i] = static_cast<char>(noise);
                break;
            case Content::Bands:  // flat bands of 700 bytes, noise between
                bytes[i] = static_cast<char>((i / 700) % 2 ? noise : (i / 1400) & 0xff);
                break;
        }
    }
    const std::shared_ptr<const picture::FrameImage> image =
        picture::NewFrameImage(header, *layout, bytes.constData(), static_cast<size_t>(bytes.size()));
    QVERIFY(image);

    const std::optional<QByteArray> png = picture::EncodeFramePng(*image);
    QVERIFY(png);
    // Noise is stored, not coded larger; one colour is all runs.
    const qsizetype filtered = qsizetype{std::abs(height)} * (qsizetype{width} * 3 + 1);
    if (content == Content::Noise)
        QVERIFY2(png->size() < filtered + 2048, qPrintable(QString::number(png->size())));
    if (content == Content::Flat)
        QVERIFY2(png->size() < filtered / 100, qPrintable(QString::number(png->size())));
    QImage decoded = QImage::fromData(*png, "PNG");
    QVERIFY(!decoded.isNull());
    decoded.convertTo(QImage::Format_RGB888);
    QImage upright = picture::UprightImage(*image);
    QCOMPARE(decoded.size(), upright.size());
    for (int y = 0; y < upright.height(); ++y)
        QVERIFY2(std::memcmp(decoded.constScanLine(y), upright.constScanLine(y), static_cast<size_t>(width) * 3) == 0,
                 qPrintable(QStringLiteral("row %1").arg(y)));
}

void TestFramePng::otherFormatsDeclined()
{
    const DibHeader header{16, 16, 32};
    const std::optional<picture::DibLayout> layout = picture::LayoutFor(header);
    QVERIFY(layout);
    const std::shared_ptr<const picture::FrameImage> image = picture::NewFrameImage(header, *layout, nullptr, 0);
    QVERIFY(image);
    QVERIFY(!picture::EncodeFramePng(*image));
}

Q_DECLARE_METATYPE(picture::YuvLayout)

void TestFramePng::planesGiveTheFramesBytes_data()
{
    QTest::addColumn<picture::YuvLayout>("layout");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    using picture::YuvLayout;
    QTest::newRow("I420 1 x 1") << YuvLayout::I420 << 1 << 1;
    QTest::newRow("I420 33 x 7") << YuvLayout::I420 << 33 << 7;
    // 1920 wide: 45 rows a band, so 100 rows are three bands, the last one short.
    QTest::newRow("I420 1920 x 100") << YuvLayout::I420 << 1920 << 100;
    QTest::newRow("NV12 161 x 121") << YuvLayout::NV12 << 161 << 121;
    QTest::newRow("Y444 1921 x 91") << YuvLayout::Y444 << 1921 << 91;
}

// The PNG written from a frame's planes, band by band, is byte for byte the PNG of
// the frame image the frame copy converts them into.
void TestFramePng::planesGiveTheFramesBytes()
{
    QFETCH(picture::YuvLayout, layout);
    QFETCH(int, width);
    QFETCH(int, height);
    picture::YuvPlanes planes;
    planes.layout = layout;
    planes.matrix = picture::YuvMatrix::Bt709;
    planes.width = width;
    planes.height = height;
    const int cw = (width + picture::ChromaShiftX(layout)) >> picture::ChromaShiftX(layout);
    const int ch = (height + picture::ChromaShiftY(layout)) >> picture::ChromaShiftY(layout);
    const bool pairs = layout == picture::YuvLayout::NV12;
    const int widths[3] = {width + 5, (pairs ? 2 * cw : cw) + 3, cw + 7};  // padded strides
    const int heights[3] = {height, ch, pairs ? 0 : ch};
    std::vector<uint8_t> bytes[3];
    uint32_t state = 7;
    for (int p = 0; p < 3; ++p) {
        bytes[p].resize(static_cast<size_t>(widths[p]) * static_cast<size_t>(heights[p]) + 1);
        for (size_t i = 0; i < bytes[p].size(); ++i) {
            state = state * 1664525u + 1013904223u;
            // Smooth areas (runs once filtered) and noise.
            bytes[p][i] = static_cast<uint8_t>((i / 97) % 3 == 0 ? state >> 24 : (i / 13) & 0xff);
        }
        planes.plane[p] = heights[p] > 0 ? bytes[p].data() : nullptr;
        planes.stride[p] = widths[p];
    }
    picture::ConnectedFormat format;
    format.width = width;
    format.height = height;
    format.sizeImage = static_cast<uint32_t>(picture::BgrRowBytes(width) * static_cast<size_t>(height));
    QVERIFY(picture::ConvertsToFrameImage(format, planes));
    const std::shared_ptr<const picture::FrameImage> image = picture::ConvertedFrameImage(format, planes);
    QVERIFY(image);
    const std::optional<QByteArray> fromImage = picture::EncodeFramePng(*image);
    QVERIFY(fromImage);
    const QByteArray fromPlanes = picture::EncodePlanesPng(planes);
    QCOMPARE(fromPlanes.size(), fromImage->size());
    QVERIFY(fromPlanes == *fromImage);
}

QTEST_GUILESS_MAIN(TestFramePng)
#include "tst_frames_png.moc"
