#pragma once

#include <QString>
#include <QStringList>

// A profile (INI) file: [section] lines and key=value lines. Every call opens
// the file anew and closes it before returning; nothing is cached.
//
// Reads: a missing or unreadable file, a missing section or key counts as
// absent. Names compare without regard to letter case; a value is the text after
// the first "=", without surrounding blanks and one pair of matching quotes, at
// most 2047 characters (IniDocument.h has the full rules).
//
// Writes: key=value with no blanks around "=", lines ending in CR LF; every line
// not written keeps its bytes; the file is replaced safely (SafeFileWrite.h) and
// created, with its folder, when missing. Files are written in UTF-8; a file that
// is not valid UTF-8 is read as GBK and written back in GBK.
class IniFile {
public:
    explicit IniFile(QString fileName);

    const QString& fileName() const { return m_fileName; }

    // The key names of a section in file order; empty if file or section is missing.
    QStringList ReadSection(const QString& section) const;
    // The value of a key, or def when it is absent.
    QString ReadString(const QString& section, const QString& key, const QString& def) const;
    // Writes a key; false when the file could not be written: a read-only file,
    // a folder that cannot be made or written, an existing file that cannot be
    // read, a full disk, or names and values that cannot stand on one line (a
    // line break or NUL anywhere, "]" in the section, "=" in the key, an empty key
    // or one starting with "[" or ";").
    bool WriteString(const QString& section, const QString& key, const QString& value);

private:
    QString m_fileName;
};
