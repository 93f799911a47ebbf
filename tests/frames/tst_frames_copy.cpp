// The grabber's frame copy into the picture's bitmap, driven by a table of
// connected formats and buffer lengths.

#include "media/SampleGrabber.h"
#include "picture/Bitmap.h"

#include <QTest>
#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

using media::ConnectedFormat;
using media::TSampleGrabber;

// Lets a ConnectedFormat be a column of the test table and be read back with QFETCH. The macro has
// to stand outside any namespace.
Q_DECLARE_METATYPE(ConnectedFormat)

namespace {

// The two resolutions differ by one, so exchanging the axes would fail the comparison. With
// sizeImage left at 0 the table expects the picture's size to come from width, height and bit
// count.
ConnectedFormat Video(int32_t width, int32_t height, uint16_t bitCount = 24, uint32_t sizeImage = 0)
{
    ConnectedFormat f;
    f.width = width;
    f.height = height;
    f.bitCount = bitCount;
    f.sizeImage = sizeImage;
    f.xPelsPerMeter = 2835;
    f.yPelsPerMeter = 2836;
    return f;
}

// Takes the format by value and returns the changed copy, so these helpers can be nested within a
// table row.
ConnectedFormat WithBlock(ConnectedFormat f, ConnectedFormat::Block block, uint32_t size)
{
    f.block = block;
    f.blockSize = size;
    return f;
}

// Everything but the major type stays valid, so a refusal can only be due to that type.
ConnectedFormat NotVideo(ConnectedFormat f)
{
    f.major = ConnectedFormat::Major::Other;
    return f;
}

// A buffer of distinct, non-zero bytes, so a misplaced or missing byte shows.
std::vector<uint8_t> Pattern(size_t size, uint8_t seed = 1)
{
    std::vector<uint8_t> bytes(size);
    // Values run from 1 to 251 and repeat after 251 bytes; seed 1 starts with 2, 9, 16. Two seeds
    // below 251 differ at every position, so frames made with different seeds share no byte at the
    // same place.
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>((i * 7 + seed) % 251 + 1);
    return bytes;
}

// The bitmap starts with a sentinel image, so a dropped frame shows as "kept it".
std::shared_ptr<const picture::FrameImage> Sentinel()
{
    // No accepted row of the table is 3 by 3, so the sentinel also differs in size from the images
    // that replace it. It is made without source bytes.
    const picture::DibHeader header{3, 3, 24};
    return picture::NewFrameImage(header, *picture::LayoutFor(header), nullptr, 0);
}

// Returns `to` when all bytes in the range are zero, and also when the range is empty. Callers
// compare the result with the end of the memory to prove that the rest is black.
size_t FirstNonZero(const uint8_t* bytes, size_t from, size_t to)
{
    const uint8_t* hit = std::find_if(bytes + from, bytes + to, [](uint8_t b) { return b != 0; });
    return static_cast<size_t>(hit - bytes);
}

}  // namespace

// Most cases follow one pattern: give a grabber a format, copy a buffer into a bitmap, then look
// at which image the bitmap holds. No media graph is needed for that.
class CopyFrameTest : public QObject {
    Q_OBJECT

private slots:
    void copiesFrameIntoBitmap_data();
    void copiesFrameIntoBitmap();
    void withoutConnectedFormatDropsFrame();
    void withoutBitmapOrBufferDropsFrame();
    void releasesPreviousImage();
    void imageHeldByPainterStaysUnchanged();
    void reusedMemoryBeyondCopyIsBlack();
};

void CopyFrameTest::copiesFrameIntoBitmap_data()
{
    QTest::addColumn<ConnectedFormat>("format");
    QTest::addColumn<int>("length");        // BufferLen handed over (the buffer holds max(length, 0) bytes)
    QTest::addColumn<bool>("accepted");     // CopyFrameToBitmap's result
    QTest::addColumn<int>("stride");        // of the new image
    QTest::addColumn<qlonglong>("memory");  // pixel memory of the new image: stride x |height|
    QTest::addColumn<qlonglong>("copied");  // bytes taken from the buffer

    using B = ConnectedFormat::Block;
    // clang-format off
    QTest::newRow("2x2: stride 8")               << Video(2, 2) << 16 << true << 8 << 16LL << 16LL;
    // 321 * 24 bits are 963 bytes, rounded up to the next multiple of 4.
    QTest::newRow("321 wide: stride 964")        << Video(321, 3) << 964 * 3 << true << 964 << 2892LL << 2892LL;
    // The 20 bytes fill one row of 12 and 8 bytes of the next; the other 28 must be zero.
    QTest::newRow("short length: rest black")    << Video(4, 4) << 20 << true << 12 << 48LL << 20LL;
    QTest::newRow("long length: surplus ignored")<< Video(4, 4) << 100 << true << 12 << 48LL << 48LL;
    QTest::newRow("zero length")                 << Video(4, 4) << 0 << false << 0 << 0LL << 0LL;
    QTest::newRow("negative length")             << Video(4, 4) << -1 << false << 0 << 0LL << 0LL;
    // INT_MIN has no positive counterpart in an int, so code that negated the length would
    // overflow.
    QTest::newRow("most negative length")        << Video(4, 4) << INT_MIN << false << 0 << 0LL << 0LL;
    QTest::newRow("negative height: top-down")   << Video(2, -3) << 24 << true << 8 << 24LL << 24LL;
    // The smallest of length, biSizeImage and pixel memory decides how much is copied: here
    // min(48, 30, 48) = 30, in the next row min(100, 4000, 48) = 48.
    QTest::newRow("biSizeImage below rows")      << Video(4, 4, 24, 30) << 48 << true << 12 << 48LL << 30LL;
    QTest::newRow("biSizeImage above rows")      << Video(4, 4, 24, 4000) << 100 << true << 12 << 48LL << 48LL;
    QTest::newRow("32 bits per pixel")           << Video(3, 2, 32) << 24 << true << 12 << 24LL << 24LL;
    // 3 pixels of 2 bytes make 6, padded to 8.
    QTest::newRow("16 bits, odd width")          << Video(3, 2, 16) << 16 << true << 8 << 16LL << 16LL;
    QTest::newRow("not video")                   << NotVideo(Video(2, 2)) << 16 << false << 0 << 0LL << 0LL;
    // A block is accepted only at the exact size of its kind. 112 is right for VideoInfo2 and
    // refused for VideoInfo, and 88 is refused for VideoInfo2.
    QTest::newRow("VideoInfo block of 87")       << WithBlock(Video(2, 2), B::VideoInfo, 87) << 16 << false << 0 << 0LL << 0LL;
    QTest::newRow("VideoInfo block of 89")       << WithBlock(Video(2, 2), B::VideoInfo, 89) << 16 << false << 0 << 0LL << 0LL;
    QTest::newRow("VideoInfo block of 112")      << WithBlock(Video(2, 2), B::VideoInfo, 112) << 16 << false << 0 << 0LL << 0LL;
    QTest::newRow("VideoInfo2 block of 112")     << WithBlock(Video(2, 2), B::VideoInfo2, 112) << 16 << true << 8 << 16LL << 16LL;
    QTest::newRow("VideoInfo2 block of 88")      << WithBlock(Video(2, 2), B::VideoInfo2, 88) << 16 << false << 0 << 0LL << 0LL;
    QTest::newRow("VideoInfo2 block of 113")     << WithBlock(Video(2, 2), B::VideoInfo2, 113) << 16 << false << 0 << 0LL << 0LL;
    QTest::newRow("another block kind")          << WithBlock(Video(2, 2), B::Other, 88) << 16 << false << 0 << 0LL << 0LL;
    QTest::newRow("width 0")                     << Video(0, 2) << 16 << false << 0 << 0LL << 0LL;
    QTest::newRow("negative width")              << Video(-2, 2) << 16 << false << 0 << 0LL << 0LL;
    QTest::newRow("height 0")                    << Video(2, 0) << 16 << false << 0 << 0LL << 0LL;
    QTest::newRow("bit count 0")                 << Video(2, 2, 0) << 16 << false << 0 << 0LL << 0LL;
    QTest::newRow("bit count 7")                 << Video(2, 2, 7) << 16 << false << 0 << 0LL << 0LL;
    // 16384 * 3 = 49152 bytes per row, times 16384 rows. The image is really allocated, and all of
    // it beyond the 64 bytes given is checked for zero.
    QTest::newRow("16384 square, short buffer")  << Video(16384, 16384) << 64 << true << 49152 << 805306368LL << 64LL;
    // 49152 * 21846 = 1073774592 bytes, 32768 more than 1 GiB.
    QTest::newRow("over the size limit")         << Video(16384, 21846) << 64 << false << 0 << 0LL << 0LL;
    QTest::newRow("INT32_MAX width")             << Video(INT32_MAX, 1) << 64 << false << 0 << 0LL << 0LL;
    // The stride would be 8589934588 bytes, and its product with the height no longer fits a
    // signed 64-bit number.
    QTest::newRow("INT32_MAX width, 32 bits")    << Video(INT32_MAX, INT32_MAX, 32) << 64 << false << 0 << 0LL << 0LL;
    QTest::newRow("INT32_MIN height")            << Video(1, INT32_MIN) << 64 << false << 0 << 0LL << 0LL;
    // The height cannot be negated in 32 bits. The size would be 196608 * 2147483648 bytes, whose
    // low 32 bits are all zero, so arithmetic cut to 32 bits would see an empty picture.
    QTest::newRow("INT32_MIN height, wide")      << Video(65536, INT32_MIN) << 64 << false << 0 << 0LL << 0LL;
    // clang-format on
}

void CopyFrameTest::copiesFrameIntoBitmap()
{
    QFETCH(ConnectedFormat, format);
    QFETCH(int, length);
    QFETCH(bool, accepted);
    QFETCH(int, stride);
    QFETCH(qlonglong, memory);
    QFETCH(qlonglong, copied);

    TSampleGrabber grabber;
    grabber.SetConnectedFormat(format);
    picture::Bitmap bitmap;
    const auto sentinel = Sentinel();
    // Installed before the change handler is set, so the count below covers the copy alone.
    bitmap.Install(sentinel);
    int changes = 0;
    bitmap.SetOnChange([&changes] { ++changes; });

    // Holds at least one byte, so for a length of 0 or less the buffer pointer is still valid and
    // the refusal comes from the length.
    const std::vector<uint8_t> buffer = Pattern(static_cast<size_t>(std::max(length, 1)));
    bool result = false;
    {
        picture::CanvasLock lock(bitmap.canvas());
        result = grabber.CopyFrameToBitmap(&bitmap, buffer.data(), length);
    }
    QCOMPARE(result, accepted);

    const auto image = bitmap.image();
    if (!accepted) {
        // Compares the pointers: a dropped frame must leave the very same image in place, not an
        // equal one.
        QCOMPARE(image, sentinel);
        QCOMPARE(changes, 0);
        return;
    }
    QCOMPARE(changes, 1);
    QVERIFY(image != sentinel);
    QCOMPARE(image->width, format.width);
    QCOMPARE(image->height, format.height);
    QCOMPARE(image->bitCount, format.bitCount);
    QCOMPARE(image->xPelsPerMeter, format.xPelsPerMeter);
    QCOMPARE(image->yPelsPerMeter, format.yPelsPerMeter);
    QCOMPARE(image->stride, static_cast<uint32_t>(stride));
    // The new image records the size of its pixel memory, not the format's biSizeImage: 48 in the
    // rows that give 30 and 4000.
    QCOMPARE(static_cast<qlonglong>(image->sizeImage), memory);
    QVERIFY(!bitmap.Empty());

    const uint8_t* bits = image->bits.get();
    QVERIFY2(std::memcmp(bits, buffer.data(), static_cast<size_t>(copied)) == 0, "copied bytes differ from the buffer");
    // Starts where the copied bytes end. When everything was copied the range is empty and the
    // result is again `memory`.
    QCOMPARE(static_cast<qlonglong>(FirstNonZero(bits, static_cast<size_t>(copied), static_cast<size_t>(memory))),
             memory);
}

void CopyFrameTest::withoutConnectedFormatDropsFrame()
{
    TSampleGrabber grabber;
    picture::Bitmap bitmap;
    const auto sentinel = Sentinel();
    bitmap.Install(sentinel);
    const auto buffer = Pattern(16);

    QVERIFY(!grabber.CopyFrameToBitmap(&bitmap, buffer.data(), 16));
    QCOMPARE(bitmap.image(), sentinel);

    // A take-down forgets the format of the graph that was connected.
    grabber.SetConnectedFormat(Video(2, 2));
    // The format just set would let this frame through, so the refusal below shows that the
    // take-down cleared it.
    grabber.Attach();
    grabber.Detach();
    QVERIFY(!grabber.CopyFrameToBitmap(&bitmap, buffer.data(), 16));
    QCOMPARE(bitmap.image(), sentinel);
}

void CopyFrameTest::withoutBitmapOrBufferDropsFrame()
{
    TSampleGrabber grabber;
    grabber.SetConnectedFormat(Video(2, 2));
    const auto buffer = Pattern(16);
    QVERIFY(!grabber.CopyFrameToBitmap(nullptr, buffer.data(), 16));

    picture::Bitmap bitmap;
    QVERIFY(!grabber.CopyFrameToBitmap(&bitmap, nullptr, 16));
    // A refused buffer leaves the bitmap empty; it does not install a black picture.
    QVERIFY(bitmap.Empty());
}

void CopyFrameTest::releasesPreviousImage()
{
    TSampleGrabber grabber;
    grabber.SetConnectedFormat(Video(4, 4));
    picture::Bitmap bitmap;
    const auto buffer = Pattern(48);

    QVERIFY(grabber.CopyFrameToBitmap(&bitmap, buffer.data(), 48));
    // A weak reference does not keep the image alive, so it expires once the second copy makes the
    // bitmap give up the last owner.
    const std::weak_ptr<const picture::FrameImage> first = bitmap.image();
    QVERIFY(grabber.CopyFrameToBitmap(&bitmap, buffer.data(), 48));
    QVERIFY(first.expired());
}

void CopyFrameTest::imageHeldByPainterStaysUnchanged()
{
    // Frames of one size reuse released memory; an image someone still holds is not released.
    TSampleGrabber grabber;
    grabber.SetConnectedFormat(Video(8, 8));
    picture::Bitmap bitmap;
    const auto first = Pattern(8 * 24, 1);
    QVERIFY(grabber.CopyFrameToBitmap(&bitmap, first.data(), static_cast<int>(first.size())));
    const auto held = bitmap.image();

    // 18 more frames of the same 192 bytes give the reuse of memory many chances to hit the held
    // image, and each seed would change every byte of it.
    for (uint8_t seed = 2; seed < 20; ++seed) {
        const auto next = Pattern(8 * 24, seed);
        QVERIFY(grabber.CopyFrameToBitmap(&bitmap, next.data(), static_cast<int>(next.size())));
    }
    QVERIFY(std::memcmp(held->bits.get(), first.data(), first.size()) == 0);
    QVERIFY(bitmap.image() != held);
}

void CopyFrameTest::reusedMemoryBeyondCopyIsBlack()
{
    TSampleGrabber grabber;
    grabber.SetConnectedFormat(Video(16, 16));
    picture::Bitmap bitmap;
    const std::vector<uint8_t> white(16 * 48, 0xff);
    // Fills the memory with 0xff over its full 768 bytes, so that any byte not cleared on reuse is
    // seen as non-zero.
    for (int i = 0; i < 6; ++i)
        QVERIFY(grabber.CopyFrameToBitmap(&bitmap, white.data(), static_cast<int>(white.size())));

    // Frames of changing lengths into the same memory: each leaves nothing of the
    // longer ones before it.
    for (const int length : {100, 100, 400, 50, 768, 1, 700, 699}) {
        const auto frame = Pattern(static_cast<size_t>(length), static_cast<uint8_t>(length));
        QVERIFY(grabber.CopyFrameToBitmap(&bitmap, frame.data(), length));
        // This reference ends with each pass, so it does not keep the image's memory from being
        // released and reused by the next copy.
        const auto image = bitmap.image();
        QVERIFY(std::memcmp(image->bits.get(), frame.data(), frame.size()) == 0);
        // For length 768 nothing is left to check and the result is the end itself; for length 1
        // the other 767 bytes must be zero.
        QCOMPARE(FirstNonZero(image->bits.get(), frame.size(), image->sizeImage), size_t{image->sizeImage});
    }
}

// Creates only a QCoreApplication, so these tests run without a display.
QTEST_GUILESS_MAIN(CopyFrameTest)
#include "tst_frames_copy.moc"
