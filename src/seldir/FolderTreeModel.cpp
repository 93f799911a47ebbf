/*
 * Serves a folder tree that reads each directory only when a view asks for its children. The
 * constructor builds the top item with the root and home folders below it; fetchMore adds deeper
 * levels. ListedRole records whether an item's children have been added, and ParsingNameRole holds
 * the path that fetchMore reads.
 */
#include "seldir/FolderTreeModel.h"

#include "seldir/ShellPath.h"

#include <QDir>
#include <QFileInfo>

namespace seldir {

FolderTreeModel::FolderTreeModel(QObject* parent) : QStandardItemModel(parent)
{
    // Spares a look inside each folder for an icon of its own, which can be slow on network
    // drives.
    m_icons.setOptions(QFileIconProvider::DontUseCustomDirectoryIcons);

    // Marked as listed because its children are added right here; fetchMore then leaves it alone.
    QStandardItem* computer =
        NewItem(QStringLiteral("计算机"), ComputerParsingName(), m_icons.icon(QFileIconProvider::Computer), true);
    computer->appendRow(FolderItem(QFileInfo(QDir::rootPath()), QDir::rootPath()));
    const QString home = QDir::homePath();
    // A home folder of "/" would otherwise appear twice.
    if (home != QDir::rootPath())
        computer->appendRow(FolderItem(QFileInfo(home), home));
    appendRow(computer);
}

QModelIndex FolderTreeModel::Computer() const
{
    return index(0, 0);
}

QString FolderTreeModel::Path(const QModelIndex& index) const
{
    return ShellPath(index.isValid(), index.data(ParsingNameRole).toString(), index.data(Qt::DisplayRole).toString());
}

QString FolderTreeModel::LocalPath(const QModelIndex& index) const
{
    const QString name = index.data(ParsingNameRole).toString();
    return name.startsWith(QLatin1Char('/')) ? name : QString();
}

bool FolderTreeModel::hasChildren(const QModelIndex& parent) const
{
    // Until a folder is read, it may have sub-folders: the view offers to expand it.
    return canFetchMore(parent) || QStandardItemModel::hasChildren(parent);
}

bool FolderTreeModel::canFetchMore(const QModelIndex& parent) const
{
    return parent.isValid() && !parent.data(ListedRole).toBool();
}

void FolderTreeModel::fetchMore(const QModelIndex& parent)
{
    QStandardItem* folder = itemFromIndex(parent);
    if (!folder || folder->data(ListedRole).toBool())
        return;
    // Set before reading, so a view that asks again while the rows are being inserted cannot add
    // them twice. An empty or unreadable folder is also marked and loses its expand sign.
    folder->setData(true, ListedRole);

    const QDir dir(folder->data(ParsingNameRole).toString());
    QList<QStandardItem*> rows;
    // Without QDir::Hidden, folders whose names begin with a dot are left out.
    for (const QFileInfo& info : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase))
        rows.append(FolderItem(info, info.fileName()));
    folder->appendRows(rows);
}

QStandardItem* FolderTreeModel::NewItem(const QString& text, const QString& parsingName, const QIcon& icon,
                                        bool listed) const
{
    auto* item = new QStandardItem(icon, text);
    item->setEditable(false);
    item->setDragEnabled(false);
    item->setDropEnabled(false);
    item->setData(parsingName, ParsingNameRole);
    item->setData(listed, ListedRole);
    return item;
}

QStandardItem* FolderTreeModel::FolderItem(const QFileInfo& info, const QString& text) const
{
    return NewItem(text, info.absoluteFilePath(), m_icons.icon(info), false);
}

}  // namespace seldir
