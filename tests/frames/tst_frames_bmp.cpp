// Pictures written as BMP files: the bytes field by field, decoded again by Qt's
// own BMP reader, and the failures that must leave an earlier file alone.

#include "FileBytes.h"
#include "LogRecorder.h"
#include "media/SampleGrabber.h"
#include "public/AppError.h"
#include "ui/Image.h"

#include <sys/resource.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <cstring>
#include <vector>

namespace {

// Reads the four bytes from b[at + 3] down to b[at], so the result does not depend on the
// machine's byte order. The caller makes sure that at + 3 is inside the array. The bytes 46 00 00
// 00 (hex) give 70, the file size of the 2x2 picture.
uint32_t Le32(const QByteArray& b, int at)
{
    uint32_t v = 0;
    // The most significant byte goes in first, and each shift makes room for the next lower one.
    // The cast to uint8_t keeps a byte of 0x80 or more from being sign-extended over the bits
    // already gathered.
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<uint8_t>(b[at + i]);
    return v;
}

uint16_t Le16(const QByteArray& b, int at)
{
    // Both bytes are promoted to int before the shift and the OR, so the high byte is not lost;
    // the outer cast brings the result back to 16 bits.
    return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}

// Frame bytes in which every pixel differs from its neighbours and from black.
std::vector<uint8_t> FrameBytes(size_t size)
{
    std::vector<uint8_t> bytes(size);
    // Values run from 1 to 253 and are never 0, so a byte taken from the frame cannot be mistaken
    // for black fill. The first ones are 12, 49 and 86, and the sequence repeats after 253 bytes.
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>((i * 37 + 11) % 253 + 1);
    return bytes;
}

// Puts one frame into the picture area the way the frame sink does.
void Deliver(ui::Image& image, const media::ConnectedFormat& format, const std::vector<uint8_t>& bytes)
{
    // The grabber lives for this one call and needs no graph: the connected format alone tells it
    // how to read the bytes.
    media::TSampleGrabber grabber;
    grabber.SetConnectedFormat(format);
    picture::CanvasLock lock(image.bitmap().canvas());
    // A QVERIFY that fails in a helper returns from the helper only. The test is marked as failed
    // but its body goes on.
    QVERIFY(grabber.CopyFrameToBitmap(&image.bitmap(), bytes.data(), static_cast<int32_t>(bytes.size())));
}

// Saves under the canvas lock and expects success: an AppError is not caught here and would leave
// the test function. Use SaveError where a failure is expected.
void Save(ui::Image& image, const QString& path)
{
    picture::CanvasLock lock(image.bitmap().canvas());
    QVERIFY(!image.bitmap().Empty());
    image.SaveToFile(path);
}

// Returns the text of the AppError that a save throws. A save that succeeds gives "(no error)", so
// a test expecting a failure then shows a readable mismatch. The lock is released by the unwinding
// before the catch block runs.
QString SaveError(ui::Image& image, const QString& path)
{
    try {
        picture::CanvasLock lock(image.bitmap().canvas());
        image.SaveToFile(path);
    } catch (const AppError& e) {
        return e.message();
    }
    return QStringLiteral("(no error)");
}

// Hidden and system entries are listed too, so a leftover temporary file shows up even if its name
// begins with a dot.
QStringList FolderEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

}  // namespace

// Each test slot with a _data partner runs once per row of that table. Tests that change
// permissions or count folder entries work in a temporary folder of their own and not in m_dir.
class BmpFileTest : public QObject {
    Q_OBJECT

private slots:
    void writesFramePicture_data();
    void writesFramePicture();
    void writesStartPicture();
    void replacesFileOfAnyName_data();
    void replacesFileOfAnyName();
    void failedSaveKeepsEarlierFile_data();
    void failedSaveKeepsEarlierFile();
    void failedWriteKeepsEarlierFile();

private:
    // Shared by the rows of writesFramePicture, which all save to frame.bmp, so from the second
    // row on the save also replaces an earlier picture of another size.
    QTemporaryDir m_dir;
};

void BmpFileTest::writesFramePicture_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("length");  // bytes the frame brought
    QTest::addColumn<int>("stride");
    // 54 header bytes (14 for the file header, 40 for the info header) plus stride times rows.
    QTest::addColumn<int>("fileSize");

    // 2 pixels take 6 bytes, padded to a stride of 8; two rows make 16, and 54 + 16 = 70.
    QTest::newRow("2x2 bottom-up") << 2 << 2 << 16 << 8 << 70;
    // 321 * 3 = 963 bytes, padded by one to 964.
    QTest::newRow("321x3 bottom-up") << 321 << 3 << 2892 << 964 << 54 + 2892;
    QTest::newRow("5x4 top-down") << 5 << -4 << 64 << 16 << 54 + 64;
    // The stride is 21 padded to 24. The 50 bytes fill two stored rows and 2 bytes of the third;
    // the other 70 of the 120 must be zero. Rows are stored bottom-up, so the missing ones are at
    // the top.
    QTest::newRow("7x5 short frame: top rows black") << 7 << 5 << 50 << 24 << 54 + 120;
    // Only 3 * 12 = 36 of the 200 bytes belong to the picture; the surplus must not reach the
    // file.
    QTest::newRow("3x3 long frame") << 3 << 3 << 200 << 12 << 54 + 36;
}

void BmpFileTest::writesFramePicture()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, length);
    QFETCH(int, stride);
    QFETCH(int, fileSize);
    // A negative height only marks the row order as top-down; the number of rows is its absolute
    // value.
    const int rows = std::abs(height);

    media::ConnectedFormat format;
    format.width = width;
    format.height = height;
    format.xPelsPerMeter = 3780;
    format.yPelsPerMeter = 3779;
    const std::vector<uint8_t> frame = FrameBytes(static_cast<size_t>(length));
    ui::Image image;
    Deliver(image, format, frame);
    const QString path = m_dir.filePath(QStringLiteral("frame.bmp"));
    Save(image, path);

    const QByteArray file = testsupport::ReadFileBytes(path);
    QCOMPARE(file.size(), fileSize);
    QCOMPARE(file.left(2), QByteArray("BM"));
    QCOMPARE(Le32(file, 2), uint32_t(fileSize));  // bfSize
    QCOMPARE(Le16(file, 6), uint16_t(0));         // bfReserved1
    QCOMPARE(Le16(file, 8), uint16_t(0));         // bfReserved2
    QCOMPARE(Le32(file, 10), uint32_t(54));       // bfOffBits
    QCOMPARE(Le32(file, 14), uint32_t(40));       // biSize
    QCOMPARE(int32_t(Le32(file, 18)), width);
    // A height of -4 is stored as FC FF FF FF (hex), and the cast to int32_t turns it back into
    // -4.
    QCOMPARE(int32_t(Le32(file, 22)), height);  // sign kept
    QCOMPARE(Le16(file, 26), uint16_t(1));      // biPlanes
    QCOMPARE(Le16(file, 28), uint16_t(24));     // biBitCount
    QCOMPARE(Le32(file, 30), uint32_t(0));      // biCompression
    QCOMPARE(Le32(file, 34), uint32_t(stride * rows));
    QCOMPARE(Le32(file, 38), uint32_t(3780));  // the frame's resolution
    QCOMPARE(Le32(file, 42), uint32_t(3779));
    QCOMPARE(Le32(file, 46), uint32_t(0));  // biClrUsed
    QCOMPARE(Le32(file, 50), uint32_t(0));  // biClrImportant

    // Pixel rows: the frame's bytes as they came, black where the frame ended early.
    const int copied = std::min(length, stride * rows);
    // The comparison includes the padding at the end of each row, which is also written as it
    // came. For the long 3x3 frame it covers 36 bytes, for the short 7x5 frame 50.
    QVERIFY(std::memcmp(file.constData() + 54, frame.data(), size_t(copied)) == 0);
    for (int i = 54 + copied; i < fileSize; ++i)
        QCOMPARE(int(uint8_t(file[i])), 0);

    // An independent reader sees the same pixels the right way up.
    QImageReader reader(path);
    QCOMPARE(reader.format(), QByteArray("bmp"));
    const QImage decoded = reader.read();
    QVERIFY2(!decoded.isNull(), qPrintable(reader.errorString()));
    QCOMPARE(decoded.size(), QSize(width, rows));
    for (int stored = 0; stored < rows; ++stored) {
        const int y = height > 0 ? rows - 1 - stored : stored;  // positive height: first stored row is the bottom
        for (int x = 0; x < width; ++x) {
            const int at = stored * stride + 3 * x;
            // Reads past the frame's end as 0, which also keeps the index inside the vector. In
            // the 7x5 row, stored row 2 starts at byte 48: its first pixel has bytes 48 and 49
            // from the frame and a third that is 0.
            const auto byte = [&](int i) { return at + i < length ? int(frame[size_t(at + i)]) : 0; };
            // Pixels are stored as blue, green, red, so the red value is the third byte.
            QCOMPARE(decoded.pixel(x, y), qRgb(byte(2), byte(1), byte(0)));
        }
    }
}

void BmpFileTest::writesStartPicture()
{
    ui::Image image;
    QVERIFY(image.bitmap().Empty());
    image.CreateStartPicture(507, 418);
    const QString path = m_dir.filePath(QStringLiteral("start.bmp"));
    Save(image, path);

    // The display's bits per pixel: 32 on the offscreen platform and on a 24-bit X display.
    const int bits = 32;
    // With 4 bytes per pixel a row is 2028 bytes and needs no padding; 418 rows make 847704 bytes
    // of pixels.
    const int stride = 507 * 4;
    const QByteArray file = testsupport::ReadFileBytes(path);
    QCOMPARE(file.size(), 54 + stride * 418);
    QCOMPARE(file.left(2), QByteArray("BM"));
    QCOMPARE(Le32(file, 2), uint32_t(54 + stride * 418));
    // One 32-bit read covers both reserved 16-bit fields.
    QCOMPARE(Le32(file, 6), uint32_t(0));
    QCOMPARE(Le32(file, 10), uint32_t(54));
    QCOMPARE(Le32(file, 14), uint32_t(40));
    QCOMPARE(Le32(file, 18), uint32_t(507));
    QCOMPARE(Le32(file, 22), uint32_t(418));
    QCOMPARE(Le16(file, 26), uint16_t(1));
    QCOMPARE(Le16(file, 28), uint16_t(bits));
    QCOMPARE(Le32(file, 30), uint32_t(0));
    QCOMPARE(Le32(file, 34), uint32_t(stride * 418));
    // Unlike a frame's picture, the start picture carries no resolution.
    QCOMPARE(Le32(file, 38), uint32_t(0));
    QCOMPARE(Le32(file, 42), uint32_t(0));
    QCOMPARE(Le32(file, 46), uint32_t(0));
    QCOMPARE(Le32(file, 50), uint32_t(0));
    // Every byte after the headers is zero, including the fourth byte of each pixel, which the
    // decoded colours below would not show.
    QVERIFY(file.mid(54).count('\0') == file.size() - 54);

    const QImage decoded = QImageReader(path).read();
    QCOMPARE(decoded.size(), QSize(507, 418));
    for (const QPoint p : {QPoint(0, 0), QPoint(506, 0), QPoint(0, 417), QPoint(506, 417), QPoint(253, 209)})
        QCOMPARE(decoded.pixel(p), qRgb(0, 0, 0));
}

void BmpFileTest::replacesFileOfAnyName_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("bmp") << QStringLiteral("old.bmp");
    QTest::newRow("other extension") << QStringLiteral("old.txt");
    QTest::newRow("no extension") << QStringLiteral("old");
    QTest::newRow("non-ASCII name") << QStringLiteral("图片 0001.bmp");
}

void BmpFileTest::replacesFileOfAnyName()
{
    QFETCH(QString, name);
    QTemporaryDir folder;
    const QString path = folder.filePath(name);
    // The old file is much longer than the 70 bytes of the new one, so a rewrite that left its
    // tail behind would fail the size check.
    QVERIFY(testsupport::WriteFileBytes(path, QByteArray(10000, 'x')));

    media::ConnectedFormat format;
    format.width = 2;
    format.height = 2;
    ui::Image image;
    Deliver(image, format, FrameBytes(16));
    Save(image, path);

    const QByteArray file = testsupport::ReadFileBytes(path);
    QCOMPARE(file.size(), 70);
    QCOMPARE(file.left(2), QByteArray("BM"));
    QCOMPARE(FolderEntries(folder.path()), QStringList{name});  // no temporary file left
}

void BmpFileTest::failedSaveKeepsEarlierFile_data()
{
    QTest::addColumn<QString>("target");    // relative to the test folder
    QTest::addColumn<QString>("expected");  // %1: the target's full path
    QTest::addColumn<bool>("readOnly");     // make the folder and the earlier picture read-only first

    QTest::newRow("folder missing") << "missing/pic.bmp"
                                    << "Cannot create file \"%1\". No such file or directory" << false;
    // The trailing slash is only a mark for the test, which removes it and puts a folder where the
    // picture was.
    QTest::newRow("target is a folder") << "pic.bmp/"
                                        << "Cannot create file \"%1\". Is a directory" << false;
    QTest::newRow("read-only folder and picture") << "pic.bmp"
                                                  << "Cannot create file \"%1\". Permission denied" << true;
}

void BmpFileTest::failedSaveKeepsEarlierFile()
{
    QFETCH(QString, target);
    QFETCH(QString, expected);
    QFETCH(bool, readOnly);

    QTemporaryDir folder;
    const QByteArray earlier = "earlier picture";
    QVERIFY(testsupport::WriteFileBytes(folder.filePath(QStringLiteral("pic.bmp")), earlier));
    if (target.endsWith('/')) {
        target.chop(1);
        QVERIFY(QFile::remove(folder.filePath(target)));
        QVERIFY(QDir(folder.path()).mkdir(target));
    }
    if (readOnly) {
        // (A writable picture in a read-only folder is rewritten in place: tst_frames_bmp_in_place.)
        QVERIFY(QFile::setPermissions(folder.filePath(QStringLiteral("pic.bmp")), QFile::ReadOwner));
        // The folder keeps its execute right, so the entries in it can still be reached and only
        // creating or removing them is refused.
        QVERIFY(QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::ExeOwner));
        if (::access(QFile::encodeName(folder.path()).constData(), W_OK) == 0) {
            // QSKIP returns from the test, so the write right is given back first; the temporary
            // folder could otherwise not be emptied at the end by a user bound by the mode bits.
            QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QSKIP("running with rights that ignore a read-only folder");
        }
    }
    const QStringList before = FolderEntries(folder.path());

    media::ConnectedFormat format;
    format.width = 2;
    format.height = 2;
    ui::Image image;
    Deliver(image, format, FrameBytes(16));

    // Saved with a relative path: the message names the full path.
    const QString previous = QDir::currentPath();
    // The current folder belongs to the whole process. It is set back before the first comparison,
    // because a failing QCOMPARE returns at once and would leave it changed for later tests.
    QDir::setCurrent(folder.path());
    const QString message = SaveError(image, target);
    QDir::setCurrent(previous);
    QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QCOMPARE(message, expected.arg(QDir(folder.path()).absoluteFilePath(target)));
    QCOMPARE(FolderEntries(folder.path()), before);
    // The content is compared in the read-only row only: in the first row the target does not
    // exist, and in the second it is a folder.
    if (!target.startsWith(QStringLiteral("missing")) && QFileInfo(folder.filePath(target)).isFile())
        QCOMPARE(testsupport::ReadFileBytes(folder.filePath(target)), earlier);
}

void BmpFileTest::failedWriteKeepsEarlierFile()
{
    // A file-size limit makes the write fall short, as a full disk would.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("pic.bmp"));
    const QByteArray earlier(900, 'e');
    QVERIFY(testsupport::WriteFileBytes(path, earlier));

    media::ConnectedFormat format;
    format.width = 64;
    format.height = 64;
    ui::Image image;
    Deliver(image, format, FrameBytes(64 * 64 * 3));

    rlimit old{};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default SIGXFSZ ends the process. When it is ignored, a write beyond the limit fails with
    // the error "File too large" that the log check below expects.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // The limit lies between the 900 bytes of the earlier picture and the 12342 of the new one.
    // Only the soft limit is lowered, so it can be raised again without special rights.
    small.rlim_cur = 1000;
    QString message;
    testsupport::LogRecorder log;
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // No check that could return early stands between lowering and restoring the limit, as the
    // limit holds for the whole process, the test's own output files included.
    message = SaveError(image, path);
    ::setrlimit(RLIMIT_FSIZE, &old);
    // The handler comes back after the limit, so no write can meet the low limit while the signal
    // is deadly again.
    std::signal(SIGXFSZ, oldHandler);

    QCOMPARE(message, QStringLiteral("Stream write error"));
    // The log names the file and the system's reason.
    QVERIFY2(
        !log.find(QStringLiteral(
                      "^ostrevin\\.picture: writing a picture file failed \\(last system error: File too large\\)$"))
             .isEmpty(),
        qPrintable(log.messages().join(u'\n')));
    // The path is escaped because it becomes part of a regular expression, where its dots would
    // match any character.
    QVERIFY(!log.find(QStringLiteral("^ostrevin\\.picture: picture %1 not saved: Stream write error$")
                          .arg(QRegularExpression::escape(QDir::cleanPath(QFileInfo(path).absoluteFilePath()))))
                 .isEmpty());
    QCOMPARE(testsupport::ReadFileBytes(path), earlier);
    QCOMPARE(FolderEntries(folder.path()), QStringList{QStringLiteral("pic.bmp")});

    // Without the limit the same picture replaces it.
    Save(image, path);
    // The stride is 64 * 3 = 192, so the file has 54 + 12288 = 12342 bytes.
    QCOMPARE(testsupport::ReadFileBytes(path).size(), 54 + 192 * 64);
}

QTEST_MAIN(BmpFileTest)
#include "tst_frames_bmp.moc"
