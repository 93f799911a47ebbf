// The PNG written straight from a frame image: the same pixels as the upright picture
// the general encoder starts from, for bottom-up and top-down rows and padded widths.
#include "picture/PictureEncoder.h"
#include "picture/PngFrameEncoder.h"

#include <QImage>
#include <QTest>
#include <cstring>

using picture::DibHeader;

class TestFramePng : public QObject {
    Q_OBJECT
private slots:
    void samePixels_data();
    void samePixels();
    void otherFormatsDeclined();
};

void TestFramePng::samePixels_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");  // < 0: top-down rows
    QTest::newRow("160 x 120 bottom-up") << 160 << 120;
    QTest::newRow("161 x 121 padded rows") << 161 << 121;
    QTest::newRow("33 x 7 top-down") << 33 << -7;
    QTest::newRow("1 x 1") << 1 << 1;
}

void TestFramePng::samePixels()
{
    QFETCH(int, width);
    QFETCH(int, height);
    const DibHeader header{width, height, 24};
    const std::optional<picture::DibLayout> layout = picture::LayoutFor(header);
    QVERIFY(layout);
    // Every byte different from its neighbours, the fill bytes included.
    QByteArray bytes(static_cast<qsizetype>(layout->fullSize), '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 37 + i / 7) & 0xff);
    const std::shared_ptr<const picture::FrameImage> image =
        picture::NewFrameImage(header, *layout, bytes.constData(), static_cast<size_t>(bytes.size()));
    QVERIFY(image);

    const std::optional<QByteArray> png = picture::EncodeFramePng(*image);
    QVERIFY(png);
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
