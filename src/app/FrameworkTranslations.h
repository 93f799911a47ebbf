#pragma once

#include <QLibraryInfo>
#include <QString>

class QCoreApplication;

// Loads Qt's own texts in Chinese (the file dialog, the standard buttons of message
// boxes, the context menus of edit fields) from the framework's translations folder
// and installs them in the application, so they match the window's Chinese captions.
// False when the translation file is missing or unreadable: the framework's texts
// then stay English and the program runs all the same. `folder` holds the .qm files.
bool LoadFrameworkTranslations(QCoreApplication& app,
                               const QString& folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath));
