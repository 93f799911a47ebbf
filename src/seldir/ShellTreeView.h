#pragma once

#include <QTreeView>

class QMenu;

namespace seldir {

class FolderTreeModel;

// The folder tree of the folder chooser, behaving like the shell's folder tree:
//  - one folder is always selected once the tree is filled; clicks beside the rows, Ctrl-clicks and
//    right clicks keep it; collapsing a branch that holds the selection selects the collapsed folder;
//  - Change() fires on every change of the selection, by mouse, keyboard or code;
//  - a right click (or the menu key) opens a small context menu for the folder under the pointer
//    (the current folder for the key) without touching the selection or the current folder;
//  - a folder found empty on expanding stays closed.
class ShellTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit ShellTreeView(QWidget* parent = nullptr);

    FolderTreeModel* Folders() const { return m_folders; }

    // Selects the computer and expands it: a selection change like any other.
    void FillRoot();

    QModelIndex Selected() const;
    // The path of the selected folder (FolderTreeModel::Path); empty when none is selected.
    QString Path() const;

    // The context menu for the folder at index, owned by parent; nullptr when index is invalid.
    QMenu* ContextMenuFor(const QModelIndex& index, QWidget* parent) const;

signals:
    void Change();

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void SelectIfHoldsSelection(const QModelIndex& collapsed);
    void CloseIfEmpty(const QModelIndex& expanded);

    FolderTreeModel* m_folders = nullptr;
};

}  // namespace seldir
