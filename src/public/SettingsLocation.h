#pragma once

#include <QString>

// The full path of the settings file, fixed once at start-up before any window
// exists (InitSettingsFileName) and used by every settings read and write.
const QString& SettingsFileName();

// Fixes SettingsFileName from the executable's folder (see the .cpp for the rule).
void InitSettingsFileName();

// Empties SettingsFileName at exit.
void FinalizeSettingsFileName();

// The name of the settings file inside its folder.
inline constexpr const char* kSettingsBaseName = "参数设置.INI";

// The location rule as a pure function: exeDir is the executable's folder,
// configHome the user's configuration folder ($XDG_CONFIG_HOME or ~/.config).
QString ChooseSettingsFileName(const QString& exeDir, const QString& configHome);
