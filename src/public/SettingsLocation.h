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
//  - configHome + "/ostrevin/参数设置.INI" for an installed copy
//    (IsInstalledProgramFolder), whoever runs it: root may write to /usr/bin, but
//    a package's folder is no place for a user's settings;
//  - exeDir + "/参数设置.INI" when exeDir already holds that file or is writable
//    (a portable copy, such as the build folder, keeps its settings beside it);
//  - otherwise configHome + "/ostrevin/参数设置.INI".
// The folder under configHome is made by the first write.
QString ChooseSettingsFileName(const QString& exeDir, const QString& configHome);

// True when exeDir (links resolved) is the folder this build installs its program to
// (OSTREVIN_INSTALL_BINDIR: /usr/bin for the Debian package) or one of the system's
// program folders: /usr/bin, /usr/local/bin, /bin, /usr/games, /usr/local/games.
bool IsInstalledProgramFolder(const QString& exeDir);

// $XDG_CONFIG_HOME when it is set to an absolute path, else $HOME/.config.
QString UserConfigHome();
