#include "picture/BmpWriter.h"

#include "public/SystemError.h"

#include "public/AppError.h"
#include "public/Log.h"
#include "public/SafeFileWrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace picture {

namespace {

void Put16(uint8_t* at, uint16_t v)
{
    at[0] = static_cast<uint8_t>(v);
    at[1] = static_cast<uint8_t>(v >> 8);
}

void Put32(uint8_t* at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(v >> (8 * i));
}

QString SystemReason(int error)
{
    return SystemErrorText(error);
}

[[noreturn]] void RaiseCannotCreate(const QString& fullPath, int error)
{
    throw AppError(
        QStringLiteral("Cannot create file \"%1\". %2").arg(QDir::toNativeSeparators(fullPath), SystemReason(error)));
}

[[noreturn]] void RaiseWriteError()
{
    qCWarning(lcPicture, "writing a picture file failed (last system error: %s)", qUtf8Printable(SystemReason(errno)));
    throw AppError(QStringLiteral("Stream write error"));
}

// A file beside the target, removed again unless committed by renaming it over the
// target; or, where the folder refuses new files but the target may be written, the
// target itself, rewritten in place (as the settings writer does).
class TempFile {
public:
    // Opens a new file in the target's folder, with the mode the target has (or the
    // default mode for new files). Raises "Cannot create file" when that fails.
    TempFile(const QByteArray& target, const QString& fullPath)
    {
        struct stat st {};
        const bool exists = ::stat(target.constData(), &st) == 0;
        if (exists && S_ISDIR(st.st_mode))
            RaiseCannotCreate(fullPath, EISDIR);
        if (exists && ::access(target.constData(), W_OK) != 0)
            RaiseCannotCreate(fullPath, errno);

        // The temporary file is named relative to its folder, opened once: if the folder
        // is moved while the picture is written, the rename or the removal still finds
        // the file there, and nothing is left behind under a name.
        const int slash = target.lastIndexOf('/');
        const QByteArray folder = slash == 0 ? QByteArray("/") : target.left(slash);
        m_name = target.mid(slash + 1);
        m_folder = ::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);  // search right only
        if (m_folder < 0)
            RaiseCannotCreate(fullPath, errno);
        for (int attempt = 0; m_fd < 0; ++attempt) {
            m_temp = '.' + m_name + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36) + ".tmp";
            m_fd = ::openat(m_folder, m_temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (m_fd < 0 && (errno != EEXIST || attempt == 16)) {
                const int error = errno;
                if (MayRewriteInPlace(QFile::decodeName(target), error) && OpenInPlace(target))
                    return;
                ::close(m_folder);
                RaiseCannotCreate(fullPath, error);
            }
        }
        if (exists)
            (void)::fchmod(m_fd, st.st_mode & 07777);
    }
    ~TempFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_committed && !m_inPlace)
            ::unlinkat(m_folder, m_temp.constData(), 0);
        ::close(m_folder);
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    // Writes all the pieces in order; raises "Stream write error" when a write falls short.
    void WriteAll(iovec* pieces, int count)
    {
        while (count > 0) {
            const ssize_t written = ::writev(m_fd, pieces, count);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                RaiseWriteError();
            size_t left = static_cast<size_t>(written);
            while (count > 0 && left >= pieces->iov_len) {
                left -= pieces->iov_len;
                ++pieces;
                --count;
            }
            if (count > 0) {
                pieces->iov_base = static_cast<uint8_t*>(pieces->iov_base) + left;
                pieces->iov_len -= left;
            }
        }
    }

    // Makes the file `size` bytes long; the bytes after those written read as 0 (the
    // file system need not store them). Raises "Stream write error" when that fails.
    void ExtendTo(off_t size)
    {
        int result = 0;
        do
            result = ::ftruncate(m_fd, size);
        while (result != 0 && errno == EINTR);
        if (result != 0)
            RaiseWriteError();
    }

    // Closes the file and renames it over the target.
    void Commit(const QString& fullPath)
    {
        const int fd = m_fd;
        m_fd = -1;
        if (::close(fd) != 0)
            RaiseWriteError();  // delayed write failures (quota, network file systems) show here
        if (m_inPlace) {
            m_committed = true;
            return;
        }
        if (::renameat(m_folder, m_temp.constData(), m_folder, m_name.constData()) != 0)
            RaiseCannotCreate(fullPath, errno);
        m_committed = true;
    }

private:
    // The target opened to be written from its start; a failed write leaves it cut short.
    bool OpenInPlace(const QByteArray& target)
    {
        m_fd = ::open(target.constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        m_inPlace = m_fd >= 0;
        return m_inPlace;
    }

    QByteArray m_name;  // the target's name in its folder
    QByteArray m_temp;  // the temporary file's name in the same folder
    int m_folder = -1;
    int m_fd = -1;
    bool m_committed = false;
    bool m_inPlace = false;
};

// WriteBmpFile at a clean absolute path.
void WriteBmpFileAt(const QString& fullPath, const FrameImage* image)
{
    // A symbolic link in the picture's place is written through: its target is replaced.
    const QByteArray target = QFile::encodeName(QDir::cleanPath(WriteTarget(fullPath)));
    TempFile file(target, fullPath);

    if (image && image->width != 0 && image->height != 0) {
        std::array<uint8_t, kBmpHeadersSize> headers = BmpHeaders(*image);
        const uint32_t rows =
            image->height < 0 ? 0u - static_cast<uint32_t>(image->height) : static_cast<uint32_t>(image->height);
        const size_t imageSize = size_t{image->stride} * rows;
        // Only the bytes that may be non-zero are written; the black rest of a short
        // frame (or the start picture) is the file's zero tail.
        const size_t data = std::min<size_t>(image->dataLength, imageSize);
        iovec pieces[2] = {{headers.data(), headers.size()}, {image->bits.get(), data}};
        file.WriteAll(pieces, data > 0 ? 2 : 1);
        if (data < imageSize)
            file.ExtendTo(static_cast<off_t>(kBmpHeadersSize + imageSize));
    }
    file.Commit(fullPath);
}

}  // namespace

std::array<uint8_t, kBmpHeadersSize> BmpHeaders(const FrameImage& image)
{
    const uint32_t rows =
        image.height < 0 ? 0u - static_cast<uint32_t>(image.height) : static_cast<uint32_t>(image.height);
    const uint32_t imageSize = image.stride * rows;  // the image was made within kMaxImageBytes

    std::array<uint8_t, kBmpHeadersSize> h{};
    uint8_t* p = h.data();
    // BITMAPFILEHEADER
    p[0] = 'B';
    p[1] = 'M';
    Put32(p + 2, static_cast<uint32_t>(kBmpHeadersSize) + imageSize);
    Put16(p + 6, 0);
    Put16(p + 8, 0);
    Put32(p + 10, kBmpHeadersSize);
    // BITMAPINFOHEADER
    Put32(p + 14, 40);
    Put32(p + 18, static_cast<uint32_t>(image.width));
    Put32(p + 22, static_cast<uint32_t>(image.height));
    Put16(p + 26, 1);
    Put16(p + 28, image.bitCount);
    Put32(p + 30, image.compression);
    Put32(p + 34, imageSize);
    Put32(p + 38, static_cast<uint32_t>(image.xPelsPerMeter));
    Put32(p + 42, static_cast<uint32_t>(image.yPelsPerMeter));
    Put32(p + 46, 0);
    Put32(p + 50, 0);
    return h;
}

void WriteBmpFile(const QString& path, const FrameImage* image)
{
    const QString fullPath = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    try {
        WriteBmpFileAt(fullPath, image);
    } catch (const AppError& error) {
        qCWarning(lcPicture, "picture %s not saved: %s", qUtf8Printable(fullPath), qUtf8Printable(error.message()));
        throw;
    }
}

void WritePictureFile(const QString& path, const QByteArray& bytes)
{
    const QString fullPath = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // As for a BMP: a link in the picture's place is written through, a folder that
    // refuses new files has a writable picture rewritten in place.
    TempFile file(QFile::encodeName(QDir::cleanPath(WriteTarget(fullPath))), fullPath);
    iovec piece{const_cast<char*>(bytes.constData()), static_cast<size_t>(bytes.size())};
    if (!bytes.isEmpty())
        file.WriteAll(&piece, 1);
    file.Commit(fullPath);
}

}  // namespace picture
