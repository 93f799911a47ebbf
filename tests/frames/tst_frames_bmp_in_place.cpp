// Replacing a picture where no new file can be made beside it, and through a
// symbolic link standing in the picture's place.

#include "FileBytes.h"
#include "picture/BmpWriter.h"
#include "public/AppError.h"

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <cstring>

namespace {

// While it lives, the calling thread has none of root's overrides of file
// permissions, so mode bits bind it as they bind a user (capabilities are per
// thread; other threads keep theirs). Does nothing for a user without them.
class PermissionsBind {
public:
    PermissionsBind()
    {
        if (::syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct lowered[2];
        std::memcpy(lowered, m_saved, sizeof lowered);
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        m_lowered = ::syscall(SYS_capset, &m_header, lowered) == 0;
    }
    ~PermissionsBind()
    {
        if (m_lowered)
            ::syscall(SYS_capset, &m_header, m_saved);
    }
    PermissionsBind(const PermissionsBind&) = delete;
    PermissionsBind& operator=(const PermissionsBind&) = delete;

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2]{};
    bool m_lowered = false;
};

// A 2 x 2 bottom-up 24-bit image: a 70-byte BMP file.
picture::FrameImage TinyImage()
{
    picture::FrameImage image;
    image.width = 2;
    image.height = 2;
    image.bitCount = 24;
    image.stride = 8;
    image.sizeImage = 16;
    image.dataLength = 16;
    image.bits.reset(static_cast<uint8_t*>(std::calloc(16, 1)));
    for (int i = 0; i < 16; ++i)
        image.bits[i] = static_cast<uint8_t>(i + 1);
    return image;
}

QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

ino_t Inode(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

int Mode(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

}  // namespace

class BmpInPlaceTest : public QObject {
    Q_OBJECT

private slots:
    void replacesWhereTheFolderForbidsNewFiles_data();
    void replacesWhereTheFolderForbidsNewFiles();
};

void BmpInPlaceTest::replacesWhereTheFolderForbidsNewFiles_data()
{
    // Layout: the folder "pics" holds the name written to, pics/pic.bmp; "elsewhere"
    // is another folder. The file that ends up written is `written`.
    QTest::addColumn<bool>("picsReadOnly");
    QTest::addColumn<QString>("link");     // what pics/pic.bmp links to; empty: a plain file
    QTest::addColumn<QString>("written");  // relative to the test folder
    QTest::addColumn<int>("writtenMode");  // the mode of the earlier file; 0: none yet
    QTest::addColumn<QString>("error");    // expected text; empty: the picture is written

    QTest::newRow("read-only folder, writable picture") << true << ""
                                                        << "pics/pic.bmp" << 0644 << "";
    QTest::newRow("read-only folder, read-only picture")
        << true << ""
        << "pics/pic.bmp" << 0444 << "Cannot create file \"%1\". Permission denied";
    QTest::newRow("read-only folder, no picture yet")
        << true << ""
        << "pics/pic.bmp" << 0 << "Cannot create file \"%1\". Permission denied";
    QTest::newRow("link to a picture elsewhere") << false << "../elsewhere/real.bmp"
                                                 << "elsewhere/real.bmp" << 0640 << "";
    QTest::newRow("link in a read-only folder") << true << "../elsewhere/real.bmp"
                                                << "elsewhere/real.bmp" << 0644 << "";
    QTest::newRow("dangling link") << false << "../elsewhere/new.bmp"
                                   << "elsewhere/new.bmp" << 0 << "";
    QTest::newRow("link to a link") << false << "hop.bmp"
                                    << "elsewhere/real.bmp" << 0644 << "";
}

void BmpInPlaceTest::replacesWhereTheFolderForbidsNewFiles()
{
    QFETCH(bool, picsReadOnly);
    QFETCH(QString, link);
    QFETCH(QString, written);
    QFETCH(int, writtenMode);
    QFETCH(QString, error);

    QTemporaryDir root;
    QDir dir(root.path());
    QVERIFY(dir.mkpath(QStringLiteral("pics")) && dir.mkpath(QStringLiteral("elsewhere")));
    const QString pics = dir.filePath(QStringLiteral("pics"));
    const QString path = dir.filePath(QStringLiteral("pics/pic.bmp"));
    const QString target = dir.filePath(written);
    const QByteArray earlier(500, 'e');
    if (writtenMode != 0) {
        QVERIFY(testsupport::WriteFileBytes(target, earlier));
        QCOMPARE(::chmod(QFile::encodeName(target).constData(), static_cast<mode_t>(writtenMode)), 0);
    }
    if (link == QLatin1String("hop.bmp"))
        QVERIFY(QFile::link(QStringLiteral("../elsewhere/real.bmp"), dir.filePath(QStringLiteral("pics/hop.bmp"))));
    if (!link.isEmpty())
        QCOMPARE(::symlink(QFile::encodeName(link).constData(), QFile::encodeName(path).constData()), 0);
    const ino_t inode = Inode(target);
    const QStringList picsBefore = Entries(pics);
    const QStringList elsewhereBefore = Entries(dir.filePath(QStringLiteral("elsewhere")));
    if (picsReadOnly)
        QCOMPARE(::chmod(QFile::encodeName(pics).constData(), 0555), 0);

    const picture::FrameImage image = TinyImage();
    QString message;
    {
        PermissionsBind bind;
        try {
            picture::WriteBmpFile(path, &image);
        } catch (const AppError& e) {
            message = e.message();
        }
    }
    ::chmod(QFile::encodeName(pics).constData(), 0755);

    if (error.isEmpty()) {
        QCOMPARE(message, QString());
        const QByteArray file = testsupport::ReadFileBytes(target);
        QCOMPARE(file.size(), 70);
        QCOMPARE(file.left(2), QByteArray("BM"));
        QCOMPARE(file.mid(54), QByteArray(reinterpret_cast<const char*>(image.bits.get()), 16));
        if (writtenMode != 0)
            QCOMPARE(Mode(target), writtenMode);  // the earlier file's mode is kept
    } else {
        QCOMPARE(message, error.arg(path));
        if (writtenMode != 0)
            QCOMPARE(testsupport::ReadFileBytes(target), earlier);
    }
    // The link is still a link, to what it led to, and no temporary file is left.
    if (!link.isEmpty()) {
        QVERIFY(QFileInfo(path).isSymLink());
        QCOMPARE(QFileInfo(path).canonicalFilePath(), QFileInfo(target).canonicalFilePath());
    }
    QCOMPARE(Entries(pics), picsBefore);
    QStringList elsewhereAfter = Entries(dir.filePath(QStringLiteral("elsewhere")));
    if (writtenMode == 0 && error.isEmpty())
        elsewhereAfter.removeOne(QFileInfo(target).fileName());
    QCOMPARE(elsewhereAfter, elsewhereBefore);
    // Where the folder forbids new files, the picture is the same file, rewritten.
    if (error.isEmpty() && picsReadOnly && link.isEmpty())
        QCOMPARE(Inode(target), inode);
}

QTEST_MAIN(BmpInPlaceTest)
#include "tst_frames_bmp_in_place.moc"
