/*
 * Presents a FolderTreeModel as a single-selection tree and reports selection changes through
 * Change. Mouse and keyboard input reaches selectionCommand, which decides whether the selection
 * may move, while right-button events are held back from the base class and served by a context
 * menu instead. The expanded and collapsed signals drive two corrections: empty folders close
 * again, and a selection about to be hidden moves up. Nothing is selected until FillRoot has run.
 */
#include "seldir/ShellTreeView.h"

#include "seldir/FolderMenu.h"
#include "seldir/FolderTreeModel.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <memory>

namespace seldir {

namespace {

// Both button queries are needed: on a release, buttons() no longer contains the released button,
// and on a move, button() is NoButton.
bool IsRightButtonEvent(const QEvent* event)
{
    if (!event)
        return false;
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            return static_cast<const QMouseEvent*>(event)->buttons().testFlag(Qt::RightButton) ||
                   static_cast<const QMouseEvent*>(event)->button() == Qt::RightButton;
        default:
            return false;
    }
}

bool IsBelow(QModelIndex index, const QModelIndex& ancestor)
{
    // The walk starts at the parent, so an index does not count as below itself, and an invalid
    // index gives false.
    for (index = index.parent(); index.isValid(); index = index.parent())
        if (index == ancestor)
            return true;
    return false;
}

}  // namespace

ShellTreeView::ShellTreeView(QWidget* parent) : QTreeView(parent), m_folders(new FolderTreeModel(this))
{
    setModel(m_folders);
    setHeaderHidden(true);
    setUniformRowHeights(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    // Long names scroll sideways instead of being cut.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    // setModel() installs a new selection model, so this connection has to follow it. Setting
    // another model later would need the connection made again.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { emit Change(); });
    connect(this, &QTreeView::collapsed, this, &ShellTreeView::SelectIfHoldsSelection);
    connect(this, &QTreeView::expanded, this, &ShellTreeView::CloseIfEmpty);
}

void ShellTreeView::FillRoot()
{
    const QModelIndex computer = m_folders->Computer();
    // Making the computer current also selects it, which emits Change, so receivers must be
    // connected before this call.
    setCurrentIndex(computer);
    expand(computer);
}

QModelIndex ShellTreeView::Selected() const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    // The list is empty before FillRoot, and first() must not be called on an empty list.
    return selected.isEmpty() ? QModelIndex() : selected.first();
}

QString ShellTreeView::Path() const
{
    return m_folders->Path(Selected());
}

QMenu* ShellTreeView::ContextMenuFor(const QModelIndex& index, QWidget* parent) const
{
    if (!index.isValid())
        return nullptr;
    return BuildFolderMenu(m_folders->Path(index), m_folders->LocalPath(index), parent);
}

QItemSelectionModel::SelectionFlags ShellTreeView::selectionCommand(const QModelIndex& index, const QEvent* event) const
{
    if (!index.isValid() || IsRightButtonEvent(event))
        return QItemSelectionModel::NoUpdate;
    // Keyboard modifiers are not consulted, so Ctrl-clicking the selected folder selects it again
    // instead of toggling it off.
    return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
}

// Right-button presses, releases and double clicks stop here, so neither the selection nor the current
// folder moves; the context menu event that follows them still arrives.
void ShellTreeView::mousePressEvent(QMouseEvent* event)
{
    // NoUpdate from selectionCommand would protect only the selection; the base handler would
    // still move the current index.
    if (event->button() == Qt::RightButton) {
        event->ignore();
        return;
    }
    QTreeView::mousePressEvent(event);
}

void ShellTreeView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        event->ignore();
        return;
    }
    QTreeView::mouseReleaseEvent(event);
}

void ShellTreeView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        event->ignore();
        return;
    }
    QTreeView::mouseDoubleClickEvent(event);
}

void ShellTreeView::contextMenuEvent(QContextMenuEvent* event)
{
    const bool byMouse = event->reason() == QContextMenuEvent::Mouse;
    const QModelIndex index = byMouse ? indexAt(event->pos()) : currentIndex();
    // The menu is also a child of this view; deleting it on return keeps closed menus from piling
    // up until the view is destroyed.
    const std::unique_ptr<QMenu> menu(ContextMenuFor(index, this));
    if (!menu)
        return;
    menu->exec(byMouse ? event->globalPos() : viewport()->mapToGlobal(visualRect(index).center()));
}

// A folder found to have no sub-folders does not stay open: it shows no button, and Left goes to its parent.
void ShellTreeView::CloseIfEmpty(const QModelIndex& expanded)
{
    // collapse() emits collapsed in turn, but SelectIfHoldsSelection then finds no selection below
    // an empty folder.
    if (!m_folders->hasChildren(expanded))
        collapse(expanded);
}

void ShellTreeView::SelectIfHoldsSelection(const QModelIndex& collapsed)
{
    // With "/home/a" selected, collapsing "/home" selects "/home", while collapsing "/usr" changes
    // nothing.
    if (IsBelow(Selected(), collapsed))
        setCurrentIndex(collapsed);
}

}  // namespace seldir
