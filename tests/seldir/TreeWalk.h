#pragma once

#include "seldir/FolderTreeModel.h"
#include "seldir/ShellTreeView.h"

#include <QStringList>

// Finds the child of parent shown as text; invalid when there is none.
inline QModelIndex ChildNamed(const QAbstractItemModel* model, const QModelIndex& parent, const QString& text)
{
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex child = model->index(row, 0, parent);
        if (child.data().toString() == text)
            return child;
    }
    return QModelIndex();
}

// The texts of parent's children, in the tree's order.
inline QStringList ChildTexts(const QAbstractItemModel* model, const QModelIndex& parent)
{
    QStringList texts;
    for (int row = 0; row < model->rowCount(parent); ++row)
        texts << model->index(row, 0, parent).data().toString();
    return texts;
}

// Expands the tree as a user would, from the computer through "/" down to the folder at the absolute
// path, and gives that folder's index (invalid if some step is not shown). The folder itself is not expanded.
inline QModelIndex ExpandTo(seldir::ShellTreeView* tree, const QString& path)
{
    const seldir::FolderTreeModel* model = tree->Folders();
    tree->expand(model->Computer());
    QModelIndex at = ChildNamed(model, model->Computer(), QStringLiteral("/"));
    for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (!at.isValid())
            break;
        tree->expand(at);
        at = ChildNamed(model, at, part);
    }
    return at;
}
