// The PNG written straight from a frame image: the same pixels as the upright picture
// the general encoder starts from, for bottom-up and top-down rows, padded widths, and
// pictures whose rows code as runs across several blocks, as stored blocks (noise) or
// as a mix.
#include "picture/PictureEncoder.h"
#include "picture/PngFrameEncoder.h"

#include <QImage>
#include <QTest>
#include <cstdlib>
#include <cstring>

using picture::DibHeader;

class TestFramePng : public QObject {
    Q_OBJECT
private slots:
    void samePixels_data();
    void samePixels();
    void otherFormatsDeclined();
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

QTEST_GUILESS_MAIN(TestFramePng)
#include "tst_frames_png.moc"
