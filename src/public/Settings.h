#pragma once

#include <QString>

// Writes one key; raises AppError("Unable to write to <path>") when the write fails.
void WriteSetting(const QString& fileName, const QString& section, const QString& key, const QString& value);

// Reads one key; gives def when the file, the section or the key is absent.
QString ReadSettingIfPresent(const QString& fileName, const QString& section, const QString& key, const QString& def);
