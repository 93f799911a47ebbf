#pragma once

#include <QString>

// The full path of the settings file, fixed once at start-up before any window
// exists (InitSettingsFileName) and used by every settings read and write.
const QString& SettingsFileName();

// Fixes SettingsFileName from the executable's folder (QCoreApplication's
// applicationDirPath, so a QCoreApplication must exist) and the user's
// configuration folder, by ChooseSettingsFileName. The working directory plays
// no part.
void InitSettingsFileName();

// As InitSettingsFileName, for a program whose executable's folder is exeDir
// (tests and benchmarks run against a folder of their own).
void InitSettingsFileNameIn(const QString& exeDir);

// Empties SettingsFileName at exit.
void FinalizeSettingsFileName();

// The name of the settings file inside its folder (UTF-8).
inline constexpr const char* kSettingsBaseName = "参数设置.INI";

// The location rule as a function of the two folders: exeDir is the executable's
// folder, configHome the user's configuration folder (UserConfigHome).
//  - exeDir + "/参数设置.INI" when exeDir already holds that file or is writable
//    (a portable copy keeps its settings beside it);
//  - otherwise configHome + "/ostrevin/参数设置.INI" (an installed copy whose
//    folder belongs to root); that folder is made by the first write.
QString ChooseSettingsFileName(const QString& exeDir, const QString& configHome);

// $XDG_CONFIG_HOME when it is set to an absolute path, else $HOME/.config.
QString UserConfigHome();
