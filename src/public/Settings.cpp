/*
 * Wraps IniFile for settings: a failed write becomes a log line and an exception, an absent key
 * the caller's default.
 */
#include "public/Settings.h"

#include "public/AppError.h"
#include "public/IniFile.h"
#include "public/Log.h"

#include <QFileInfo>

void WriteSetting(const QString& fileName, const QString& section, const QString& key, const QString& value)
{
    IniFile ini(fileName);
    if (!ini.WriteString(section, key, value)) {
        qCWarning(lcSettings, "setting [%s] %s=%s not written to %s", qUtf8Printable(section), qUtf8Printable(key),
                  qUtf8Printable(value), qUtf8Printable(QFileInfo(fileName).absoluteFilePath()));
        throw AppError(QStringLiteral("Unable to write to ") + QFileInfo(fileName).absoluteFilePath());
    }
}

QString ReadSettingIfPresent(const QString& fileName, const QString& section, const QString& key, const QString& def)
{
    QString result = def;
    const IniFile ini(fileName);
    // The file is read twice, for the key list and then for the value; if the key vanishes in
    // between, ReadString still gives def.
    if (ini.ReadSection(section).contains(key, Qt::CaseInsensitive))
        result = ini.ReadString(section, key, def);
    return result;
}
