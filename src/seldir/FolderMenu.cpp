/*
 * Builds a folder's context menu with an action that opens it and one that copies its path. The
 * handlers run after this function has returned, so each keeps its own copy of the URL or path.
 */
#include "seldir/FolderMenu.h"

#include "ui/ErrorHandler.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMenu>
#include <QUrl>

namespace seldir {

QMenu* BuildFolderMenu(const QString& path, const QString& localPath, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("FolderMenu"));

    QAction* open = menu->addAction(QStringLiteral("在文件管理器中打开"));
    open->setObjectName(QStringLiteral("actOpenFolder"));
    open->setEnabled(!localPath.isEmpty());
    if (!localPath.isEmpty()) {
        const QUrl url = QUrl::fromLocalFile(localPath);
        open->setData(url);
        // With the menu as context object, the connection ends when the menu is destroyed, so no
        // handler outlives it.
        QObject::connect(open, &QAction::triggered, menu,
                         [url] { ui::Guarded([&] { QDesktopServices::openUrl(url); }); });
    }

    QAction* copy = menu->addAction(QStringLiteral("复制路径"));
    copy->setObjectName(QStringLiteral("actCopyPath"));
    QObject::connect(copy, &QAction::triggered, menu,
                     [path] { ui::Guarded([&] { QGuiApplication::clipboard()->setText(path); }); });
    return menu;
}

}  // namespace seldir
