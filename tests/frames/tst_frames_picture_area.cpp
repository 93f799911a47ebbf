// The picture area: what it paints, and repaints asked for from another thread.

#include "NearestStretch.h"
#include "media/SampleGrabber.h"
#include "ui/Image.h"

#include <QEvent>
#include <QFile>
#include <QImage>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// 507 is not divisible by 2, 4 or 5 and 418 not by 3 or 4, so many of the small frames below
// stretch into shares of unequal width or height, where rounding shows.
constexpr int kWidth = 507;
constexpr int kHeight = 418;

struct Frame {
    media::ConnectedFormat format;
    std::vector<uint8_t> bytes;
};

// A frame whose pixel at picture position (x, y), counted from the top left,
// has the colour colourAt(x, y), stored bottom-up (height > 0) or top-down.
Frame MakeFrame(int width, int height, const std::function<QRgb(int, int)>& colourAt)
{
    Frame f;
    f.format.width = width;
    f.format.height = height;
    const int rows = std::abs(height);
    // Rows are rounded up to a multiple of 4 bytes: width 5 takes 15 bytes and a stride of (15 +
    // 3) / 4 * 4 = 16. The extra bytes stay 0.
    const int stride = (width * 3 + 3) / 4 * 4;
    f.bytes.assign(size_t(stride * rows), 0);
    for (int y = 0; y < rows; ++y) {
        const int stored = height > 0 ? rows - 1 - y : y;
        for (int x = 0; x < width; ++x) {
            const QRgb c = colourAt(x, y);
            uint8_t* p = f.bytes.data() + stored * stride + 3 * x;
            p[0] = uint8_t(qBlue(c));
            p[1] = uint8_t(qGreen(c));
            p[2] = uint8_t(qRed(c));
        }
    }
    return f;
}

QRgb Distinct(int x, int y)
{
    // Red tells the column and green the row. This holds for up to 5 columns and 4 rows, where red
    // reaches 240 and green falls to 20; a larger frame would leave the channel range and needs
    // Unique instead.
    return qRgb(40 + 50 * x, 200 - 60 * y, (x * 7 + y * 13) * 9 % 256);
}

bool Install(ui::Image& image, const Frame& frame)
{
    // A new grabber serves each frame, so nothing carries over but what the image's bitmap holds.
    // The canvas stays locked during the copy because this also runs on a second thread while the
    // image belongs to the UI thread.
    media::TSampleGrabber grabber;
    grabber.SetConnectedFormat(frame.format);
    picture::CanvasLock lock(image.bitmap().canvas());
    return grabber.CopyFrameToBitmap(&image.bitmap(), frame.bytes.data(), int32_t(frame.bytes.size()));
}

// A colour for every pixel position that differs from those of its neighbours, even
// in pictures thousands of pixels wide and high.
QRgb Unique(int x, int y)
{
    // Red and green repeat when x grows by 256, but blue, which changes in steps of 8 pixels, then
    // differs: in row 0, x = 0 gives blue 0 and x = 256 gives 32 * 29 & 0xff = 160.
    return qRgb((x * 37 + y * 11) & 0xff, (x * 5 + y * 73) & 0xff, ((x >> 3) * 29 + (y >> 3) * 47) & 0xff);
}

QImage Shown(ui::Image& image)
{
    // The grab paints the widget at its present size, whether shown or not, and a PaintCounter on
    // it counts that paint too. RGB32 makes the pixels opaque, so they compare equal to qRgb
    // values.
    return image.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

class PaintCounter : public QObject {
public:
    std::atomic<int> paints{0};

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // Returning false lets the event go on to the widget; true would keep it from painting.
        return false;
    }
};

}  // namespace

class PictureAreaTest : public QObject {
    Q_OBJECT

private slots:
    void displayBitsPerPixel_data();
    void displayBitsPerPixel();
    void startPictureIsBlackAndNotEmpty();
    void emptyBitmap_data();
    void emptyBitmap();
    void paintsFrameStretched_data();
    void paintsFrameStretched();
    void showsNearestNeighbourPixels_data();
    void showsNearestNeighbourPixels();
    void repaintsAfterResizeAndNewFrames();
    void savedPictureIsTheWholeFrameAfterPainting();
    void repaintsFramesFromAnotherThread();
};

void PictureAreaTest::displayBitsPerPixel_data()
{
    QTest::addColumn<int>("depth");
    QTest::addColumn<int>("bits");
    QTest::newRow("unknown") << 0 << 32;
    QTest::newRow("monochrome") << 1 << 1;
    QTest::newRow("16 colours") << 4 << 4;
    QTest::newRow("256 colours") << 8 << 8;
    // A depth goes up to the next pixel size in use: 15 to 16, 24 and 30 to 32. Unknown and larger
    // depths give 32.
    QTest::newRow("15-bit") << 15 << 16;
    QTest::newRow("16-bit") << 16 << 16;
    QTest::newRow("24-bit depth in 32-bit pixels") << 24 << 32;
    QTest::newRow("30-bit") << 30 << 32;
    QTest::newRow("32-bit") << 32 << 32;
    QTest::newRow("beyond 32") << 48 << 32;
}

void PictureAreaTest::displayBitsPerPixel()
{
    QFETCH(int, depth);
    QFETCH(int, bits);
    QCOMPARE(ui::DisplayBitsPerPixel(depth), bits);
}

void PictureAreaTest::startPictureIsBlackAndNotEmpty()
{
    ui::Image image;
    image.resize(kWidth, kHeight);
    image.CreateStartPicture(kWidth, kHeight);
    // The lock is still held during the grab below, so painting on this thread must not wait for a
    // lock that the thread already has.
    picture::CanvasLock lock(image.bitmap().canvas());
    QVERIFY(!image.bitmap().Empty());
    const auto picture = image.bitmap().image();
    QCOMPARE(picture->width, kWidth);
    QCOMPARE(picture->height, kHeight);
    QCOMPARE(picture->bitCount, uint16_t(32));
    const QImage shown = Shown(image);
    QCOMPARE(shown.size(), QSize(kWidth, kHeight));
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            QCOMPARE(shown.pixel(x, y), qRgb(0, 0, 0));
}

void PictureAreaTest::emptyBitmap_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("empty");
    // -1 stands for not creating a start picture at all; the sizes with a 0 do ask for one and
    // must still count as empty.
    QTest::newRow("no picture yet") << -1 << -1 << true;
    QTest::newRow("0 wide") << 0 << 418 << true;
    QTest::newRow("0 high") << 507 << 0 << true;
    QTest::newRow("1x1") << 1 << 1 << false;
}

void PictureAreaTest::emptyBitmap()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, empty);
    ui::Image image;
    if (width >= 0)
        image.CreateStartPicture(width, height);
    picture::CanvasLock lock(image.bitmap().canvas());
    QCOMPARE(image.bitmap().Empty(), empty);
}

void PictureAreaTest::paintsFrameStretched_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");  // signed, as the frame format gives it
    QTest::newRow("2x2 bottom-up") << 2 << 2;
    QTest::newRow("2x2 top-down") << 2 << -2;
    QTest::newRow("3x1 wide") << 3 << 1;
    QTest::newRow("1x3 tall") << 1 << 3;
    QTest::newRow("5x4 bottom-up") << 5 << 4;
    QTest::newRow("4x3 top-down") << 4 << -3;
}

void PictureAreaTest::paintsFrameStretched()
{
    QFETCH(int, width);
    QFETCH(int, height);
    const int rows = std::abs(height);

    ui::Image image;
    image.resize(kWidth, kHeight);
    image.CreateStartPicture(kWidth, kHeight);
    QVERIFY(Install(image, MakeFrame(width, height, Distinct)));
    const QImage shown = Shown(image);
    QCOMPARE(shown.size(), QSize(kWidth, kHeight));

    // Each picture pixel covers its share of the whole rectangle, the right way up.
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < width; ++x) {
            // The middle of the pixel's share in whole numbers: at width 2, x = 0 and 1 give 507 /
            // 4 = 126 and 3 * 507 / 4 = 380, well away from the border near 253.
            const QPoint centre((2 * x + 1) * kWidth / (2 * width), (2 * y + 1) * kHeight / (2 * rows));
            QCOMPARE(shown.pixel(centre), Distinct(x, y));
        }
    // Corners of the rectangle belong to the corner pixels: no border, aspect not kept.
    QCOMPARE(shown.pixel(0, 0), Distinct(0, 0));
    QCOMPARE(shown.pixel(kWidth - 1, kHeight - 1), Distinct(width - 1, rows - 1));

    // Nearest neighbour: no colour appears that the picture does not have.
    QSet<QRgb> colours;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < width; ++x)
            colours.insert(Distinct(x, y));
    // The centres above cannot show the borders between shares, where smoothing would mix two
    // colours, so the whole widget is searched.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (!colours.contains(shown.pixel(x, y)))
                QFAIL(qPrintable(QStringLiteral("blended colour at %1,%2").arg(x).arg(y)));
}

void PictureAreaTest::showsNearestNeighbourPixels_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");  // signed, as the frame format gives it
    QTest::newRow("smaller than the widget") << 160 << 120;
    QTest::newRow("smaller, top-down") << 97 << -61;
    QTest::newRow("321 wide") << 321 << 240;
    QTest::newRow("1080p") << 1920 << 1080;
    QTest::newRow("4K") << 3840 << 2160;
    QTest::newRow("4K top-down") << 3840 << -2160;
    QTest::newRow("very wide") << 4000 << 3;
    QTest::newRow("very tall") << 3 << 3000;
    QTest::newRow("the widget's own size") << kWidth << kHeight;
}

void PictureAreaTest::showsNearestNeighbourPixels()
{
    QFETCH(int, width);
    QFETCH(int, height);

    ui::Image image;
    image.resize(kWidth, kHeight);
    image.CreateStartPicture(kWidth, kHeight);
    QVERIFY(Install(image, MakeFrame(width, height, Unique)));
    const QImage shown = Shown(image);
    QCOMPARE(shown.size(), QSize(kWidth, kHeight));
    // StretchMismatch works in picture coordinates, so it takes the row count without the sign. An
    // empty string means that the pixels match; otherwise the text is the failure message.
    const QString mismatch = StretchMismatch(shown, width, std::abs(height), Unique);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

void PictureAreaTest::repaintsAfterResizeAndNewFrames()
{
    ui::Image image;
    image.resize(kWidth, kHeight);
    image.CreateStartPicture(kWidth, kHeight);
    image.show();
    QVERIFY(QTest::qWaitForWindowExposed(&image));

    const auto first = [](int x, int y) { return Unique(x, y); };
    // Shifted so that no position keeps its colour: red moves by 37 * 1000 + 11 * 7 = 37077, which
    // is 213 modulo 256. A stale first frame therefore differs at any pixel.
    const auto second = [](int x, int y) { return Unique(x + 1000, y + 7); };
    QVERIFY(Install(image, MakeFrame(640, 360, first)));
    QString mismatch = StretchMismatch(Shown(image), 640, 360, first);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));

    // Smaller and larger than before, and not the frame's shape.
    for (const QSize size : {QSize(276, 187), QSize(800, 150), QSize(kWidth, kHeight)}) {
        image.resize(size);
        const QImage shown = Shown(image);
        QCOMPARE(shown.size(), size);
        mismatch = StretchMismatch(shown, 640, 360, first);
        QVERIFY2(mismatch.isEmpty(),
                 qPrintable(QStringLiteral("%1x%2: ").arg(size.width()).arg(size.height()) + mismatch));
    }

    // A new frame of the same size takes over the previous frame's memory: it is
    // shown all the same.
    QVERIFY(Install(image, MakeFrame(640, 360, second)));
    // The size, and perhaps the address, are those of the frame before, so neither can tell that a
    // scaled copy kept from it is out of date.
    mismatch = StretchMismatch(Shown(image), 640, 360, second);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));

    // Frames of another size, as from the next file opened.
    QVERIFY(Install(image, MakeFrame(1920, 1080, first)));
    mismatch = StretchMismatch(Shown(image), 1920, 1080, first);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    QVERIFY(Install(image, MakeFrame(300, -500, second)));
    mismatch = StretchMismatch(Shown(image), 300, 500, second);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

void PictureAreaTest::savedPictureIsTheWholeFrameAfterPainting()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ui::Image image;
    image.resize(kWidth, kHeight);
    image.CreateStartPicture(kWidth, kHeight);
    image.show();
    QVERIFY(QTest::qWaitForWindowExposed(&image));

    for (const QSize frameSize : {QSize(1920, 1080), QSize(321, 240)}) {
        const Frame frame = MakeFrame(frameSize.width(), frameSize.height(), Unique);
        QVERIFY(Install(image, frame));
        // Painted, resized and painted again before the save.
        Shown(image);
        // Painting at other sizes must leave the stored frame as it was: the save has to give its
        // full size and not what the widget shows.
        image.resize(300, 200);
        Shown(image);
        image.resize(kWidth, kHeight);
        Shown(image);

        const QString path = dir.filePath(QStringLiteral("%1.bmp").arg(frameSize.width()));
        {
            picture::CanvasLock lock(image.bitmap().canvas());
            image.SaveToFile(path);
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // 54 bytes are the 14-byte file header and the 40-byte info header of a BMP; the check
        // also covers the read at byte 10 below.
        QVERIFY(bytes.size() >= 54);
        uint32_t offset = 0;
        std::memcpy(&offset, bytes.constData() + 10, 4);
        // The offset at byte 10 says where the pixels begin, and they must run exactly to the end:
        // for 321x240 these are 964 * 240 = 231360 bytes. The fill bytes are compared as well.
        QCOMPARE(qsizetype(offset) + qsizetype(frame.bytes.size()), bytes.size());
        QVERIFY2(std::memcmp(bytes.constData() + offset, frame.bytes.data(), frame.bytes.size()) == 0,
                 "the saved pixels differ from the frame's");
    }
}

void PictureAreaTest::repaintsFramesFromAnotherThread()
{
    ui::Image image;
    image.resize(kWidth, kHeight);
    image.CreateStartPicture(kWidth, kHeight);
    PaintCounter counter;
    image.installEventFilter(&counter);
    image.show();
    QVERIFY(QTest::qWaitForWindowExposed(&image));
    QTRY_VERIFY(counter.paints > 0);

    // Many frames installed while the UI thread is busy elsewhere: the requests merge
    // into a repaint or two, and that repaint shows the last frame.
    const int before = counter.paints;
    std::thread streaming([&image] {
        for (int i = 0; i < 300; ++i) {
            const int v = i % 200;
            Install(image, MakeFrame(8, 6, [v](int, int) { return qRgb(v, 255 - v, 17); }));
        }
    });
    // Joining blocks this thread without running its event loop, so no repaint happens until the
    // 300 frames are in.
    streaming.join();
    // Frame 299 has v = 99, hence the colour (99, 156, 17).
    const QRgb last = qRgb(299 % 200, 255 - 299 % 200, 17);
    QTRY_VERIFY(counter.paints > before);
    // The first repaint has come; the extra 100 ms let surplus ones arrive before they are
    // counted. The count is checked before Shown, whose grab paints too.
    QTest::qWait(100);
    QVERIFY2(counter.paints - before <= 2, qPrintable(QString::number(counter.paints - before)));
    QCOMPARE(Shown(image).pixel(100, 100), last);

    // A later frame asks again.
    const int settled = counter.paints;
    // The settled count was read after the grab above, so that grab's paint does not pass for the
    // repaint expected here.
    std::thread([&image] { Install(image, MakeFrame(8, 6, [](int, int) { return qRgb(1, 2, 3); })); }).join();
    QTRY_VERIFY(counter.paints > settled);
    QCOMPARE(Shown(image).pixel(10, 400), qRgb(1, 2, 3));
}

QTEST_MAIN(PictureAreaTest)
#include "tst_frames_picture_area.moc"
