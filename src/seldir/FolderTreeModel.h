#pragma once

#include <QFileIconProvider>
#include <QStandardItemModel>

class QFileInfo;

namespace seldir {

// The items of the folder tree: the computer ("计算机") at the top, the file-system root "/" and the
// user's home folder below it, and below every folder its sub-folders. A folder's sub-folders are read
// from the disk the first time the view asks for them (on expanding) and kept: nothing watches the
// disk, so the tree does not follow later changes. Only folders are listed, hidden ones left out; a
// folder that cannot be read simply has no sub-folders.
class FolderTreeModel : public QStandardItemModel {
    Q_OBJECT
public:
    enum Role {
        ParsingNameRole = Qt::UserRole + 1,  // full path, or the shell name of a folder outside the file system
        ListedRole,                          // true once the sub-folders have been read
    };

    explicit FolderTreeModel(QObject* parent = nullptr);

    QModelIndex Computer() const;

    // The path as the tree reports it (see ShellPath); empty for an invalid index.
    QString Path(const QModelIndex& index) const;
    // The folder's full path when it lies in the file system, else empty.
    QString LocalPath(const QModelIndex& index) const;

    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    QStandardItem* NewItem(const QString& text, const QString& parsingName, const QIcon& icon, bool listed) const;
    QStandardItem* FolderItem(const QFileInfo& info, const QString& text) const;

    QFileIconProvider m_icons;
};

}  // namespace seldir
