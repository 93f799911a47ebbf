#pragma once

#include <QString>
#include <QStringList>

// A Windows-style profile (INI) file. Every call opens the file anew and
// closes it before returning; nothing is cached. (Filled in by the settings work.)
class IniFile {
public:
    explicit IniFile(QString fileName);

    const QString& fileName() const { return m_fileName; }

    // The key names of a section in file order; empty if file or section is missing.
    QStringList ReadSection(const QString& section) const;
    // The value of a key, or def when it is absent.
    QString ReadString(const QString& section, const QString& key, const QString& def) const;
    // Writes a key; false when the file could not be written.
    bool WriteString(const QString& section, const QString& key, const QString& value);

private:
    QString m_fileName;
};
