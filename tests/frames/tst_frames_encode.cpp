// PNG and JPEG pictures: the pixels they decode to, the sRGB tag, the display-aspect
// scaling, and the writer thread's order, errors and close.
#include "picture/PictureEncoder.h"
#include "picture/PictureWriter.h"
#include "public/AppError.h"

#include <QBuffer>
#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <cstring>

using picture::FrameImage;
using picture::PictureFormat;

namespace {

// A frame image with the pixels a real frame of this kind holds: every byte differs
// from its neighbours, the fill bytes at each row's end are left 0.
std::shared_ptr<const FrameImage> MakeFrame(int width, int height, uint16_t bitCount, bool smooth = false,
                                            int32_t parN = 1, int32_t parD = 1)
{
    const picture::DibHeader header{width, height, bitCount, 0, 0, 0, 0, parN, parD};
    const std::optional<picture::DibLayout> layout = picture::LayoutFor(header);
    if (!layout)
        return nullptr;
    std::vector<uint8_t> bytes(layout->fullSize);
    const int rows = std::abs(height);
    // Pixel bytes of one row without the fill: 161 pixels of 24 bits are 483 bytes, while the rows
    // of a DIB step by a stride of 484.
    const size_t rowBytes = size_t{bitCount / 8u} * static_cast<size_t>(width);
    for (int y = 0; y < rows; ++y) {
        for (size_t i = 0; i < rowBytes; ++i) {
            const size_t at = size_t{layout->stride} * static_cast<size_t>(y) + i;
            // Smooth content for JPEG (a gradient in each channel), busy content for PNG.
            const size_t x = i / (bitCount / 8u), c = i % (bitCount / 8u);
            // Channel 0 rises with x, channel 1 with the stored row and the others with the sum of
            // both. As x stays below width, the result stays below 255: x = 319 of 320 gives 254.
            const size_t ramp = c == 0   ? x * 255 / static_cast<size_t>(width)
                                : c == 1 ? static_cast<size_t>(y) * 255 / static_cast<size_t>(rows)
                                         : (x + static_cast<size_t>(y)) * 255 / static_cast<size_t>(width + rows);
            // The busy pattern stays within 1 to 253, so fill bytes taken for pixels would show up
            // as zeros. Offsets 0 and 1 give 12 and 49; the step of 37 per byte makes a shift by
            // one byte or a swap of channels visible.
            bytes[at] = smooth ? static_cast<uint8_t>(ramp) : static_cast<uint8_t>((at * 37 + 11) % 253 + 1);
        }
    }
    return picture::NewFrameImage(header, *layout, bytes.data(), bytes.size());
}

// The frame's pixels as they show, upright, in RGB, read straight from its memory.
QRgb PixelOf(const FrameImage& f, int x, int y)
{
    const int rows = std::abs(f.height);
    // Row 0 of the picture is the last one stored when the height is positive: with 120 rows, y =
    // 0 reads row 119. Top-down frames are read in stored order.
    const int row = f.height > 0 ? rows - 1 - y : y;
    const uint8_t* p = f.bits.get() + size_t{f.stride} * static_cast<size_t>(row) + size_t{f.bitCount / 8u} * x;
    // Stored order is blue, green, red. qRgb sets alpha to 255, so a fourth byte in 32-bit frames
    // plays no part in the expected value.
    return qRgb(p[2], p[1], p[0]);
}

QImage Decode(const QByteArray& bytes, QColorSpace* space = nullptr)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QImage image = reader.read();
    if (space)
        *space = image.colorSpace();
    return image;
}

QStringList FilesIn(const QString& folder)
{
    // Hidden files are listed too, so a temporary file left behind under a dot name would raise
    // the counts the writer tests compare.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}

}  // namespace

class TestEncode : public QObject {
    Q_OBJECT
private slots:
    void pngHoldsTheFramePixels_data();
    void pngHoldsTheFramePixels();
    void jpegCloseToTheFrame();
    void displaySize_data();
    void displaySize();
    void squarePixelsScaleTheWidth();
    void writerKeepsOrderAndReportsErrors();
    void writerFinishCompletesQueuedPictures();
};

void TestEncode::pngHoldsTheFramePixels_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("bits");
    QTest::newRow("24-bit bottom-up") << 160 << 120 << 24;
    // 161 * 3 = 483 bytes need a fill byte per row; 160 * 3 = 480 do not. This row catches an
    // encoder that takes the stride for the row length.
    QTest::newRow("24-bit bottom-up, padded rows") << 161 << 121 << 24;
    QTest::newRow("24-bit top-down") << 64 << -48 << 24;
    QTest::newRow("32-bit bottom-up") << 33 << 17 << 32;
}

void TestEncode::pngHoldsTheFramePixels()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, bits);
    const auto frame = MakeFrame(width, height, static_cast<uint16_t>(bits));
    QVERIFY(frame);
    QColorSpace space;
    const QImage decoded =
        Decode(picture::EncodePicture(picture::PictureImage(*frame, false), PictureFormat::Png), &space);
    QCOMPARE(decoded.size(), QSize(width, std::abs(height)));
    QCOMPARE(space, QColorSpace(QColorSpace::SRgb));
    // PNG loses nothing, so the comparison is exact, alpha included: the fourth byte of a 32-bit
    // frame must not come out as transparency. QFAIL returns from the test at the first pixel that
    // differs.
    for (int y = 0; y < decoded.height(); ++y)
        for (int x = 0; x < decoded.width(); ++x)
            if (decoded.pixel(x, y) != PixelOf(*frame, x, y))
                QFAIL(qPrintable(QStringLiteral("pixel %1,%2 differs").arg(x).arg(y)));
}

// Bound: on smooth content at quality 95 every channel of every pixel lies within 24
// of the frame's, and the mean difference stays under 1.5.
void TestEncode::jpegCloseToTheFrame()
{
    const auto frame = MakeFrame(320, 240, 24, true);
    QColorSpace space;
    const QByteArray bytes = picture::EncodePicture(picture::PictureImage(*frame, false), PictureFormat::Jpeg);
    QVERIFY(bytes.startsWith("\xFF\xD8"));
    const QImage decoded = Decode(bytes, &space);
    QCOMPARE(decoded.size(), QSize(320, 240));
    QCOMPARE(space, QColorSpace(QColorSpace::SRgb));
    double sum = 0;
    int worst = 0;
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) {
            const QRgb a = decoded.pixel(x, y), b = PixelOf(*frame, x, y);
            for (int d : {qRed(a) - qRed(b), qGreen(a) - qGreen(b), qBlue(a) - qBlue(b)}) {
                sum += std::abs(d);
                worst = std::max(worst, std::abs(d));
            }
        }
    }
    const double mean = sum / (320.0 * 240 * 3);
    QVERIFY2(worst <= 24, qPrintable(QString::number(worst)));
    QVERIFY2(mean < 1.5, qPrintable(QString::number(mean)));
}

void TestEncode::displaySize_data()
{
    QTest::addColumn<QSize>("stored");
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("d");
    QTest::addColumn<QSize>("shown");
    // The width is stretched by n / d and the height stays: 720 * 64 / 45 = 1024, 720 * 16 / 15 =
    // 768, 720 * 8 / 9 = 640.
    QTest::newRow("PAL 16:9") << QSize(720, 576) << 64 << 45 << QSize(1024, 576);
    QTest::newRow("PAL 4:3") << QSize(720, 576) << 16 << 15 << QSize(768, 576);
    QTest::newRow("NTSC 4:3") << QSize(720, 480) << 8 << 9 << QSize(640, 480);
    QTest::newRow("square") << QSize(1920, 1080) << 1 << 1 << QSize(1920, 1080);
    // With a zero or negative part in the ratio, the stored size comes back unchanged.
    QTest::newRow("no ratio") << QSize(720, 576) << 0 << 1 << QSize(720, 576);
    QTest::newRow("negative ratio") << QSize(720, 576) << 4 << -3 << QSize(720, 576);
}

void TestEncode::displaySize()
{
    QFETCH(QSize, stored);
    QFETCH(int, n);
    QFETCH(int, d);
    QFETCH(QSize, shown);
    QCOMPARE(picture::DisplaySize(stored.width(), stored.height(), n, d), shown);
}

void TestEncode::squarePixelsScaleTheWidth()
{
    const auto frame = MakeFrame(720, 576, 24, true, 64, 45);
    // Without the flag the aspect ratio is ignored; with it, the 64:45 ratio carried in the
    // frame's header widens the image before encoding.
    QCOMPARE(picture::PictureImage(*frame, false).size(), QSize(720, 576));
    const QImage square = picture::PictureImage(*frame, true);
    QCOMPARE(square.size(), QSize(1024, 576));
    const QImage decoded = Decode(picture::EncodePicture(square, PictureFormat::Png));
    QCOMPARE(decoded.size(), QSize(1024, 576));
    const auto bmp = picture::FrameImageOf(square);
    QVERIFY(bmp);
    QCOMPARE(bmp->width, 1024);
    QCOMPARE(bmp->height, 576);
    // The height came back positive, so PixelOf reads stored row 575 - 300 = 275. Green varies
    // with the row, so a copy made upside down would not match.
    QCOMPARE(PixelOf(*bmp, 500, 300), square.pixel(500, 300));
}

void TestEncode::writerKeepsOrderAndReportsErrors()
{
    picture::Canvas canvas;
    picture::PictureWriter writer(canvas);
    QList<picture::PictureResult> results;
    writer.SetOnResult([&](const picture::PictureResult& r) { results << r; });
    QTemporaryDir out;
    const auto frame = MakeFrame(320, 240, 24);
    QStringList paths;
    for (int i = 0; i < 12; ++i) {
        // Picture 5 goes to a folder that does not exist, so its file cannot be created. The
        // pictures queued after it show that the writer goes on after an error.
        const bool missing = i == 5;
        const QString path = missing ? out.filePath(QStringLiteral("gone/p05.png"))
                                     : out.filePath(QStringLiteral("p%1.png").arg(i, 2, 10, QLatin1Char('0')));
        paths << path;
        // The format comes from the request and not from the name: odd pictures are JPEG data in
        // .png files, which the reader below tells by their content. 7 is the burst and i the
        // index, both handed back in the result.
        writer.Submit({path, frame, i % 2 ? PictureFormat::Jpeg : PictureFormat::Png, false, 7, i});
    }
    // The wait runs the event loop until the results are in. Afterwards nothing may be
    // outstanding, the failed picture included.
    QTRY_COMPARE_WITH_TIMEOUT(results.size(), 12, 20000);
    QCOMPARE(writer.Outstanding(), size_t{0});
    for (int i = 0; i < 12; ++i) {
        QCOMPARE(results[i].path, paths[i]);
        QCOMPARE(results[i].index, i);
        QCOMPARE(results[i].burst, int64_t{7});
        QCOMPARE(results[i].error.has_value(), i == 5);
    }
    QCOMPARE(*results[5].error, QStringLiteral("Cannot create file \"%1\". No such file or directory").arg(paths[5]));
    // Every picture complete under its own name; no temporary file left.
    QCOMPARE(FilesIn(out.path()).size(), 11);
    for (int i = 0; i < 12; ++i)
        if (i != 5)
            QCOMPARE(QImageReader(paths[i]).size(), QSize(320, 240));
    // The writer dropped its references: the frame is ours alone again.
    QCOMPARE(frame.use_count(), 1L);
}

void TestEncode::writerFinishCompletesQueuedPictures()
{
    picture::Canvas canvas;
    QTemporaryDir out;
    const auto frame = MakeFrame(1280, 720, 24);
    {
        // The inner block destroys the writer before the files are counted and the frame's
        // references checked.
        picture::PictureWriter writer(canvas);
        for (int i = 0; i < 8; ++i)
            writer.Submit({out.filePath(QStringLiteral("f%1.png").arg(i)), frame, PictureFormat::Png, false, -1, i});
        // Finish waits for the queued pictures, here for up to 60 seconds. It hands out no
        // results, so the eight stay outstanding.
        writer.Finish(std::chrono::seconds(60));
        QCOMPARE(writer.Outstanding(), size_t{8});  // written, results not yet taken
        // Submits after the finish are refused.
        writer.Submit({out.filePath(QStringLiteral("late.png")), frame, PictureFormat::Png, false, -1, 9});
    }
    const QStringList files = FilesIn(out.path());
    QCOMPARE(files.size(), 8);
    for (const QString& f : files)
        QCOMPARE(QImageReader(out.filePath(f)).size(), QSize(1280, 720));
    QCOMPARE(frame.use_count(), 1L);
}

QTEST_GUILESS_MAIN(TestEncode)
#include "tst_frames_encode.moc"
