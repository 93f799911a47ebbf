/*
 * Gives single-key access to a profile file by loading the whole file into a fresh IniDocument on
 * each call. A write screens its texts first, reads the old bytes, lets IniDocument build the new
 * ones and passes them to ReplaceFileContents. Reads treat an unreadable file as empty; a write
 * gives up there, since it would otherwise replace content it never saw.
 */
#include "public/IniFile.h"

#include "public/IniDocument.h"
#include "public/SafeFileWrite.h"

#include <QFile>
#include <optional>

namespace {

// The file's bytes; empty when it is missing, nullopt when it exists but cannot
// be read.
std::optional<QByteArray> ReadFileBytes(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return file.exists() ? std::nullopt : std::optional<QByteArray>(QByteArray());
    QByteArray bytes = file.readAll();
    // readAll returns whatever arrived before a failure, so without this check a write could put
    // back a shortened file.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

bool BreaksLine(const QString& text)
{
    return text.contains(u'\n') || text.contains(u'\r') || text.contains(QChar(u'\0'));
}

bool CanStandOnOneLine(const QString& section, const QString& key, const QString& value)
{
    // Tested without its blanks: a key of spaces counts as empty, and " ;a" is refused just as
    // ";a" is.
    const QString keyName = TrimProfileBlanks(key);
    if (BreaksLine(section) || BreaksLine(key) || BreaksLine(value))
        return false;
    if (section.contains(u']') || keyName.isEmpty() || keyName.contains(u'='))
        return false;
    return !keyName.startsWith(u'[') && !keyName.startsWith(u';');
}

}  // namespace

IniFile::IniFile(QString fileName) : m_fileName(std::move(fileName)) {}

QStringList IniFile::ReadSection(const QString& section) const
{
    return IniDocument(ReadFileBytes(m_fileName).value_or(QByteArray())).keys(section);
}

QString IniFile::ReadString(const QString& section, const QString& key, const QString& def) const
{
    return IniDocument(ReadFileBytes(m_fileName).value_or(QByteArray())).value(section, key).value_or(def);
}

bool IniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    if (!CanStandOnOneLine(section, key, value))
        return false;
    const std::optional<QByteArray> old = ReadFileBytes(m_fileName);
    if (!old)
        return false;
    return ReplaceFileContents(m_fileName, IniDocument(*old).withValue(section, key, value));
}
