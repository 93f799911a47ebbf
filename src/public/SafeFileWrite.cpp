#include "public/SafeFileWrite.h"

#include "public/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The rename is durable only once the folder's entry list is on disk too. A
// folder that cannot be opened for this is left as it is: the write itself has
// already succeeded.
void SyncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

bool IsReadOnlyFile(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::stat(native.constData(), &st) != 0)
        return false;
    const bool noWriteBit = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    return noWriteBit || ::faccessat(AT_FDCWD, native.constData(), W_OK, AT_EACCESS) != 0;
}

QString WriteTarget(const QString& path)
{
    QFileInfo file(path);
    for (int depth = 0; file.isSymLink(); ++depth) {
        if (depth == 40)  // a loop, or a chain longer than the system follows
            return path;
        file.setFile(file.symLinkTarget());
    }
    return file.filePath();
}

bool MayRewriteInPlace(const QString& path, int createError)
{
    if (createError != EACCES)
        return false;
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode) && !IsReadOnlyFile(path);
}

bool ReplaceFileContents(const QString& path, const QByteArray& bytes)
{
    if (IsReadOnlyFile(path)) {
        qCWarning(lcSettings, "cannot write %s: the file is read-only", qUtf8Printable(path));
        return false;
    }
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        qCWarning(lcSettings, "cannot write %s: its folder cannot be made", qUtf8Printable(path));
        return false;
    }

    // QSaveFile makes the temporary file (unnamed where the file system allows,
    // so that even a killed process leaves none behind), gives it the old file's
    // permissions, flushes it with fdatasync and renames it over the old file.
    // Dropped without a commit, it removes the temporary file.
    QSaveFile file(path);
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(lcSettings, "cannot write %s: %s", qUtf8Printable(path), qUtf8Printable(file.errorString()));
        return false;
    }
    // write() only fills QFileDevice's buffer; a full disk shows when the buffer is
    // flushed, and commit() would rename the short file over the old one regardless.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        qCWarning(lcSettings, "cannot write %s: %s", qUtf8Printable(path), qUtf8Printable(file.errorString()));
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        qCWarning(lcSettings, "cannot write %s: %s", qUtf8Printable(path), qUtf8Printable(file.errorString()));
        return false;
    }
    SyncFolder(folder);
    return true;
}
