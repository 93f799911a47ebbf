#pragma once

#include <QByteArray>
#include <QString>

// Replaces the whole content of a file so that a crash or a full disk never
// leaves it half written: the bytes go to a temporary file in the same folder,
// are flushed to disk and the temporary file is renamed over the old one, which
// keeps the old file's permissions. A missing folder is created first.
//
// Where the folder is not writable but the file is, the file is rewritten in
// place (no temporary file can be made beside it). A file without write
// permission is refused even when its folder would allow a rename over it.
// False when the file could not be written; the old file is then untouched
// (unless it had to be rewritten in place) and no temporary file is left.
bool ReplaceFileContents(const QString& path, const QByteArray& bytes);

// True when the file exists and may not be written: the caller lacks write
// access, or the file carries no write permission bit at all. The second test
// keeps a read-only file read-only for root too, as a read-only attribute does.
bool IsReadOnlyFile(const QString& path);

// The file that writing to path replaces: path itself, or, where a symbolic link
// stands at path, the file it leads to (links followed to the end, as the
// settings writer's QSaveFile does), so that the link stays and its target is
// written. A dangling link gives the path it points to; a loop gives path.
QString WriteTarget(const QString& path);

// True when a replacement that cannot make a new file beside the old one (the
// folder refuses new entries: `createError` is EACCES) may rewrite the file in
// place instead: the file exists, is a regular file and may be written.
bool MayRewriteInPlace(const QString& path, int createError);
