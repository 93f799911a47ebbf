#pragma once

#include <QString>

class QMenu;
class QWidget;

namespace seldir {

// The context menu of one folder of the tree, owned by parent; the caller shows and deletes it.
//  - "在文件管理器中打开" opens localPath in the desktop's file manager; disabled when the folder lies
//    outside the file system (localPath empty). Its data() is the URL it opens.
//  - "复制路径" puts path, the folder's path as the tree reports it, on the clipboard.
QMenu* BuildFolderMenu(const QString& path, const QString& localPath, QWidget* parent);

}  // namespace seldir
