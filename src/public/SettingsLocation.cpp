/*
 * Decides where the settings file lives and holds the chosen path for the program's run. The Init
 * functions pass the executable's folder and the user's configuration folder to
 * ChooseSettingsFileName and store the result. Until one of them has run, and again after
 * FinalizeSettingsFileName, SettingsFileName gives an empty string.
 */
#include "public/SettingsLocation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Set and emptied on the UI thread only, before the first and after the last window.
QString g_settingsFileName;

QString JoinPath(const QString& folder, const QString& name)
{
    // The root folder already ends in a slash: "/" and "a" give "/a", not "//a".
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

bool FolderWritable(const QString& folder)
{
    // Making a file in a folder takes both write and search permission; AT_EACCESS tests the
    // effective user, as opening a file does.
    return ::faccessat(AT_FDCWD, QFile::encodeName(folder).constData(), W_OK | X_OK, AT_EACCESS) == 0;
}

// The folder's path with its links resolved, or cleaned when it does not exist.
QString ResolvedFolder(const QString& folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(folder) : canonical;
}

}  // namespace

bool IsInstalledProgramFolder(const QString& exeDir)
{
    static const char* const kSystemFolders[] = {
        OSTREVIN_INSTALL_BINDIR, "/usr/bin", "/usr/local/bin", "/bin", "/usr/games", "/usr/local/games",
    };
    // Both sides are resolved, so where /bin is a link to /usr/bin, either spelling matches.
    const QString resolved = ResolvedFolder(exeDir);
    for (const char* folder : kSystemFolders)
        if (resolved == ResolvedFolder(QFile::decodeName(folder)))
            return true;
    return false;
}

const QString& SettingsFileName()
{
    return g_settingsFileName;
}

void InitSettingsFileName()
{
    g_settingsFileName = ChooseSettingsFileName(QCoreApplication::applicationDirPath(), UserConfigHome());
}

void InitSettingsFileNameIn(const QString& exeDir)
{
    g_settingsFileName = ChooseSettingsFileName(exeDir, UserConfigHome());
}

void FinalizeSettingsFileName()
{
    g_settingsFileName.clear();
}

QString ChooseSettingsFileName(const QString& exeDir, const QString& configHome)
{
    const QString baseName = QString::fromUtf8(kSettingsBaseName);
    QString portable = JoinPath(exeDir, baseName);
    // The installed test comes first, so even a settings file lying in a system folder is passed
    // over. Elsewhere an existing file is chosen although its folder may be read-only.
    if (!IsInstalledProgramFolder(exeDir) && (QFileInfo::exists(portable) || FolderWritable(exeDir)))
        return portable;
    return JoinPath(JoinPath(configHome, QStringLiteral("ostrevin")), baseName);
}

QString UserConfigHome()
{
    QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return xdg;
    return JoinPath(QDir::homePath(), QStringLiteral(".config"));
}
