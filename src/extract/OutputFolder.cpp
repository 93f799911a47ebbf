/*
 * Checks a run's output folder before pictures go into it: whether files can be created there, and
 * whether a name the run would use is already taken. Both checks form names through
 * PictureNames::Path, so they follow one naming rule. Neither changes anything on disk.
 */
#include "extract/OutputFolder.h"

#include "main/PictureFileName.h"
#include "public/SystemError.h"

#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>

namespace extract {

QString PictureNames::Path(int64_t ordinal) const
{
    // The sum is made in 64 bits but the name takes 32: the number survives the cast only up to
    // INT32_MAX.
    const int64_t number = int64_t{start} + ordinal;
    return BuildPictureFileName(folder, prefix, digits, static_cast<int32_t>(number), extension);
}

std::optional<QString> FolderProblem(const PictureNames& names)
{
    const QString first = QDir::cleanPath(QFileInfo(names.Path(0)).absoluteFilePath());
    const QFileInfo folder(names.folder);
    // The first failing test gives the reason. Creating a file needs both write and search
    // permission on the folder.
    int error = 0;
    if (!folder.exists())
        error = ENOENT;
    else if (!folder.isDir())
        error = ENOTDIR;
    else if (::access(QFile::encodeName(folder.absoluteFilePath()).constData(), W_OK | X_OK) != 0)
        error = errno;
    if (error == 0)
        return std::nullopt;
    return QStringLiteral("Cannot create file \"%1\". %2").arg(QDir::toNativeSeparators(first), SystemErrorText(error));
}

std::optional<QString> ExistingPicture(const PictureNames& names, std::optional<int64_t> count)
{
    const QDir folder(names.folder);
    const QStringList entries =
        folder.entryList(QDir::Files | QDir::Dirs | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    std::optional<int64_t> found;
    QString foundPath;
    for (const QString& entry : entries) {
        if (!entry.startsWith(names.prefix) || !entry.endsWith(names.extension))
            continue;
        const QString middle =
            entry.mid(names.prefix.size(), entry.size() - names.prefix.size() - names.extension.size());
        bool ok = false;
        const qlonglong number = middle.trimmed().toLongLong(&ok);
        if (!ok || number < names.start || number > INT32_MAX)
            continue;
        // With start 5, number 7 is ordinal 2; a count of 2 covers only 5 and 6, so it is skipped.
        const int64_t ordinal = number - names.start;
        if (count && ordinal >= *count)
            continue;
        // Only a name the rule itself gives (not "007" when it writes "0007").
        const QString path = names.Path(ordinal);
        if (QFileInfo(path).fileName() != entry)
            continue;
        // Name order is not number order ("10000" sorts before "9999"), so the lowest ordinal is
        // searched for.
        if (!found || ordinal < *found) {
            found = ordinal;
            foundPath = path;
        }
    }
    if (!found)
        return std::nullopt;
    return foundPath;
}

}  // namespace extract
