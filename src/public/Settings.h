#pragma once

#include <QString>

// The two settings operations. Each makes an IniFile for the given file, uses it
// and drops it before returning.

// Writes one key; raises AppError("Unable to write to <path>") when the write
// fails, <path> being the file's absolute path. A missing file is created, with
// its folder.
void WriteSetting(const QString& fileName, const QString& section, const QString& key, const QString& value);

// Reads one key; gives def when the file, the section or the key is absent. A key
// present with an empty value gives the empty text. Raises nothing.
QString ReadSettingIfPresent(const QString& fileName, const QString& section, const QString& key, const QString& def);
