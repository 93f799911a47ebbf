#include "app/FrameworkTranslations.h"

#include <QCoreApplication>
#include <QTranslator>

bool LoadFrameworkTranslations(QCoreApplication& app, const QString& folder)
{
    // Owned by the application, so it lives as long as the texts are asked for.
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), folder) || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    return true;
}
