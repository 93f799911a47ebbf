// The folder tree: its items, how it reads folders from the disk, and how it answers the mouse.
#include "ErrorRecorder.h"
#include "TreeWalk.h"
#include "seldir/FolderTreeModel.h"
#include "seldir/ShellPath.h"
#include "seldir/ShellTreeView.h"

#include <unistd.h>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QtTest>
#include <memory>

using seldir::FolderTreeModel;
using seldir::ShellTreeView;

// Works on a ShellTreeView without the dialog. For each test, init makes a small folder structure
// on the disk and a tree filled with its root. Tests of the model leave the tree hidden and open
// branches with ExpandTo, while those that click rows call ShowTree first, since rows need a
// laid-out window.
class TestFolderTree : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void pathRule_data();
    void pathRule();
    void computerHoldsRootAndHome();
    void listsVisibleFoldersOnly();
    void readsFoldersWhenExpanded();
    void unreadableFolderShowsNothing();
    void doesNotFollowTheDisk();
    void collapsingSelectsTheCollapsedFolder();
    void clicksKeepOneFolderSelected_data();
    void clicksKeepOneFolderSelected();
    void rightClickOpensMenuForFolderUnderPointer();
    void contextMenu_data();
    void contextMenu();

private:
    // Turns a name below the temporary folder into the absolute path that the model is expected to
    // report.
    QString Dir(const QString& relative) const { return m_tmp->path() + QLatin1Char('/') + relative; }
    void ShowTree();
    void ClickRow(const QModelIndex& index, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

    // Declared before m_tree, so that even without cleanup the tree would be destroyed before its
    // folders.
    std::unique_ptr<QTemporaryDir> m_tmp;
    std::unique_ptr<ShellTreeView> m_tree;
};

void TestFolderTree::init()
{
    m_tmp = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/seldir-tree-XXXXXX"));
    QVERIFY(m_tmp->isValid());
    QDir root(m_tmp->path());
    // The visible top level is "A", "b", "c" and "empty". "b" has one subfolder and "empty" has
    // none, which readsFoldersWhenExpanded relies on.
    for (const char* dir : {"b", "A", "c", ".hidden", "b/inner", "empty"})
        QVERIFY(root.mkpath(QString::fromLatin1(dir)));
    // These two files, one of them hidden, must not turn up in the tree. Leaving the loop body
    // closes them.
    for (const char* file : {"f.txt", ".dotfile"}) {
        QFile f(root.filePath(QString::fromLatin1(file)));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    m_tree = std::make_unique<ShellTreeView>();
    // Puts the computer and its places into the tree. The folders below are read later, on
    // expanding, so a test can still change the disk before it opens a branch.
    m_tree->FillRoot();
}

void TestFolderTree::cleanup()
{
    m_tree.reset();
    m_tmp.reset();
}

void TestFolderTree::ShowTree()
{
    // The same size as the tree has in the dialog. It leaves free space below the first few rows,
    // which the click below the last row needs.
    m_tree->resize(514, 192);
    m_tree->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_tree.get()));
}

void TestFolderTree::ClickRow(const QModelIndex& index, Qt::KeyboardModifiers modifiers)
{
    m_tree->scrollTo(index);
    // The modifiers are passed on so that a test can send a ctrl-click. The point is in viewport
    // coordinates, like the rectangle.
    QTest::mouseClick(m_tree->viewport(), Qt::LeftButton, modifiers, m_tree->visualRect(index).center());
}

void TestFolderTree::pathRule_data()
{
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QString>("parsingName");
    QTest::addColumn<QString>("displayName");
    QTest::addColumn<QString>("path");

    // Without a selection the path is empty, whatever the two names hold.
    QTest::newRow("nothing selected") << false << "/home"
                                      << "home"
                                      << "";
    QTest::newRow("file-system root") << true << "/"
                                      << "/"
                                      << "/";
    QTest::newRow("folder") << true << "/home/ana/照片"
                            << "照片"
                            << "/home/ana/照片";
    QTest::newRow("computer") << true << seldir::ComputerParsingName() << "计算机"
                              << "计算机";
    // A parsing name that starts with "::{" is not a file path, so the display name is given
    // instead.
    QTest::newRow("other shell folder") << true << "::{21EC2020-3AEA-1069-A2DD-08002B30309D}"
                                        << "控制面板"
                                        << "控制面板";
    // The "::{" counts only at the start: here it follows "/tmp/", and the parsing name is
    // returned unchanged.
    QTest::newRow("'::{' inside a path") << true << "/tmp/::{x}"
                                         << "::{x}"
                                         << "/tmp/::{x}";
}

void TestFolderTree::pathRule()
{
    QFETCH(bool, selected);
    QFETCH(QString, parsingName);
    QFETCH(QString, displayName);
    QFETCH(QString, path);
    // ShellPath takes plain values, which lets the rule be tested for shell folders that the tree
    // does not hold.
    QCOMPARE(seldir::ShellPath(selected, parsingName, displayName), path);
}

void TestFolderTree::computerHoldsRootAndHome()
{
    const FolderTreeModel* model = m_tree->Folders();
    // The computer is the single top-level item, and everything else hangs below it.
    QCOMPARE(model->rowCount(), 1);
    const QModelIndex computer = model->Computer();
    QCOMPARE(computer.data().toString(), QStringLiteral("计算机"));
    QCOMPARE(model->Path(computer), QStringLiteral("计算机"));
    // Path() falls back to the computer's name, but LocalPath() stays empty, which tells callers
    // that there is no folder on the disk.
    QVERIFY(model->LocalPath(computer).isEmpty());

    QStringList expected{QStringLiteral("/")};
    // A user whose home is "/" gets one entry, not the same place twice.
    if (QDir::homePath() != QDir::rootPath())
        expected << QDir::homePath();
    QCOMPARE(ChildTexts(model, computer), expected);
    for (const QString& text : expected) {
        const QModelIndex place = ChildNamed(model, computer, text);
        // At this level the shown text is the full path. Deeper down it is the last part alone, as
        // with "b" for the path Dir("b").
        QCOMPARE(model->Path(place), text);
        QCOMPARE(model->LocalPath(place), text);
        QVERIFY(!place.data(Qt::DecorationRole).value<QIcon>().isNull());
    }
    QCOMPARE(m_tree->Selected(), computer);
    QVERIFY(m_tree->isExpanded(computer));
}

void TestFolderTree::listsVisibleFoldersOnly()
{
    const FolderTreeModel* model = m_tree->Folders();
    const QModelIndex tmp = ExpandTo(m_tree.get(), m_tmp->path());
    QVERIFY(tmp.isValid());
    QCOMPARE(model->Path(tmp), m_tmp->path());
    // ExpandTo opens the folders above but not this one, so its children are read here.
    m_tree->expand(tmp);

    // Folders only, hidden ones left out, sorted without regard to case.
    QCOMPARE(ChildTexts(model, tmp), (QStringList{"A", "b", "c", "empty"}));
    for (const QString& name : {QStringLiteral("A"), QStringLiteral("b")}) {
        const QModelIndex folder = ChildNamed(model, tmp, name);
        QCOMPARE(model->Path(folder), Dir(name));
        QCOMPARE(model->LocalPath(folder), Dir(name));
        // Not editable, so a row cannot be renamed in place.
        QVERIFY(!(model->flags(folder) & Qt::ItemIsEditable));
    }
}

void TestFolderTree::readsFoldersWhenExpanded()
{
    const FolderTreeModel* model = m_tree->Folders();
    const QModelIndex tmp = ExpandTo(m_tree.get(), m_tmp->path());
    m_tree->expand(tmp);
    const QModelIndex b = ChildNamed(model, tmp, QStringLiteral("b"));
    const QModelIndex empty = ChildNamed(model, tmp, QStringLiteral("empty"));

    // Not read yet: offered for expanding, nothing listed.
    for (const QModelIndex& folder : {b, empty}) {
        QCOMPARE(model->rowCount(folder), 0);
        // The model reports children before it has looked, so that the row can be opened at all.
        // Whether there are some is found out on expanding.
        QVERIFY(model->hasChildren(folder));
    }
    m_tree->expand(b);
    m_tree->expand(empty);
    QCOMPARE(ChildTexts(model, b), QStringList{"inner"});
    // Once read, an empty folder withdraws that offer and is not left marked as expanded, whereas
    // "b" now lists "inner".
    QVERIFY(!model->hasChildren(empty));
    QVERIFY(!m_tree->isExpanded(empty));
}

void TestFolderTree::unreadableFolderShowsNothing()
{
    // Root bypasses the permission bits, so the folder would be read in spite of them.
    if (geteuid() == 0)
        QSKIP("running as root, which reads every folder: an unreadable folder cannot be made");

    QDir root(m_tmp->path());
    // Made after init but before the temporary folder is first expanded, so the tree still picks
    // it up.
    QVERIFY(root.mkpath(QStringLiteral("locked/inside")));
    const QString locked = Dir(QStringLiteral("locked"));
    // An empty permission set takes away reading, writing and entering for everyone, the owner
    // included.
    QVERIFY(QFile::setPermissions(locked, QFileDevice::Permissions()));
    // Gives the owner access back on any way out, including the early return of a failed check.
    // Without it, QTemporaryDir could not remove the folder and what is inside it.
    struct Restore {
        QString path;
        ~Restore()
        {
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
    } restore{locked};

    // Must exist before the folder is expanded. It catches an error report that would otherwise
    // open a modal box and block the test.
    ErrorRecorder errors;
    const FolderTreeModel* model = m_tree->Folders();
    const QModelIndex folder = ExpandTo(m_tree.get(), locked);
    QVERIFY(folder.isValid());
    m_tree->expand(folder);
    QCOMPARE(model->rowCount(folder), 0);
    QVERIFY(!model->hasChildren(folder));
    QVERIFY(errors.texts().isEmpty());
}

void TestFolderTree::doesNotFollowTheDisk()
{
    const FolderTreeModel* model = m_tree->Folders();
    const QModelIndex tmp = ExpandTo(m_tree.get(), m_tmp->path());
    m_tree->expand(tmp);
    const QStringList before = ChildTexts(model, tmp);

    // One folder appears and another vanishes, so an update of either kind would change the list.
    QVERIFY(QDir(m_tmp->path()).mkdir(QStringLiteral("added")));
    QVERIFY(QDir(m_tmp->path()).rmdir(QStringLiteral("c")));
    QTest::qWait(500);  // time for a file-system watcher to report, if there were one
    QCOMPARE(ChildTexts(model, tmp), before);

    // Opening the branch again does not read it again: "c" stays listed and "added" stays out.
    m_tree->collapse(tmp);
    m_tree->expand(tmp);
    QCOMPARE(ChildTexts(model, tmp), before);
}

void TestFolderTree::collapsingSelectsTheCollapsedFolder()
{
    const FolderTreeModel* model = m_tree->Folders();
    const QModelIndex inner = ExpandTo(m_tree.get(), Dir(QStringLiteral("b/inner")));
    const QModelIndex b = inner.parent();
    const QModelIndex tmp = b.parent();
    m_tree->expand(tmp);
    m_tree->expand(ChildNamed(model, tmp, QStringLiteral("A")));
    m_tree->setCurrentIndex(inner);
    // Created after the selection is set, so the counts below start from zero.
    QSignalSpy changes(m_tree.get(), &ShellTreeView::Change);

    // A branch beside the selection: nothing moves.
    m_tree->collapse(ChildNamed(model, tmp, QStringLiteral("A")));
    QCOMPARE(m_tree->Selected(), inner);
    QCOMPARE(changes.count(), 0);

    // The branch above it: its folder becomes the selection.
    m_tree->collapse(tmp);
    // The selected folder was two levels down, at tmp/b/inner. The selection goes straight to tmp,
    // and Change is emitted once, not once for each level.
    QCOMPARE(m_tree->Selected(), tmp);
    QCOMPARE(m_tree->Path(), m_tmp->path());
    QCOMPARE(changes.count(), 1);
}

void TestFolderTree::clicksKeepOneFolderSelected_data()
{
    QTest::addColumn<bool>("onTheRow");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    // Wrapped in the flags type because a cell's type must match the column's, and the bare
    // enumerator is a different type.
    QTest::newRow("ctrl-click on the selected folder") << true << Qt::KeyboardModifiers(Qt::ControlModifier);
    QTest::newRow("click below the last row") << false << Qt::KeyboardModifiers();
}

// By default a ctrl-click may deselect the row and a click on empty space may clear the selection.
// In this tree both must leave the folder selected and emit nothing.
void TestFolderTree::clicksKeepOneFolderSelected()
{
    QFETCH(bool, onTheRow);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    ShowTree();
    const QModelIndex root = ChildNamed(m_tree->Folders(), m_tree->Folders()->Computer(), QStringLiteral("/"));
    ClickRow(root);
    QCOMPARE(m_tree->Path(), QStringLiteral("/"));
    QSignalSpy changes(m_tree.get(), &ShellTreeView::Change);

    // The second point lies 3 pixels above the viewport's lower edge, under the few rows present.
    // The check that follows makes sure that no row is there.
    const QPoint where = onTheRow ? m_tree->visualRect(root).center() : QPoint(5, m_tree->viewport()->height() - 3);
    if (!onTheRow)
        QVERIFY(!m_tree->indexAt(where).isValid());
    QTest::mouseClick(m_tree->viewport(), Qt::LeftButton, modifiers, where);
    QCOMPARE(m_tree->Selected(), root);
    QCOMPARE(changes.count(), 0);
}

void TestFolderTree::rightClickOpensMenuForFolderUnderPointer()
{
    ShowTree();
    const FolderTreeModel* model = m_tree->Folders();
    const QModelIndex root = ChildNamed(model, model->Computer(), QStringLiteral("/"));
    // The home folder is the computer's last child. Where home is "/", this is the same row as
    // root.
    const QModelIndex home = model->index(model->rowCount(model->Computer()) - 1, 0, model->Computer());
    ClickRow(root);
    QSignalSpy changes(m_tree.get(), &ShellTreeView::Change);
    // Emptied so that the text found later can only have come from this menu.
    QGuiApplication::clipboard()->clear();

    // While the menu is open: copy the path through it, then close it.
    bool menuSeen = false;
    // Queued before the click: if the menu runs its own event loop, the click does not return
    // until the menu closes, and this call must run meanwhile.
    QTimer::singleShot(0, this, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        menuSeen = true;
        menu->findChild<QAction*>(QStringLiteral("actCopyPath"))->trigger();
        menu->close();
    });
    // The click below goes to the window, so the point is mapped from the viewport to the tree,
    // which is the top-level widget here.
    const QPoint onHome = m_tree->viewport()->mapTo(m_tree.get(), m_tree->visualRect(home).center());
    // Sent to the window and not to the widget: Qt makes the context menu event from a right click
    // while handling window events, a step that a click sent straight to a widget skips.
    QTest::mouseClick(m_tree->windowHandle(), Qt::RightButton, Qt::NoModifier, onHome);
    QTRY_VERIFY(menuSeen);
    QTRY_COMPARE(QGuiApplication::clipboard()->text(), model->Path(home));

    // The menu served the home folder, yet the selection and the current row are still on "/".
    QCOMPARE(m_tree->Selected(), root);
    QCOMPARE(m_tree->currentIndex(), root);
    QCOMPARE(changes.count(), 0);
}

void TestFolderTree::contextMenu_data()
{
    QTest::addColumn<QString>("folder");  // "" for the computer; "<tmp>" stands for the temporary folder
    QTest::addColumn<QString>("copied");
    QTest::addColumn<bool>("opens");
    QTest::newRow("computer") << ""
                              << "计算机" << false;
    QTest::newRow("file-system root") << "/"
                                      << "/" << true;
    QTest::newRow("folder") << "<tmp>/b/inner"
                            << "<tmp>/b/inner" << true;
}

void TestFolderTree::contextMenu()
{
    QFETCH(QString, folder);
    QFETCH(QString, copied);
    QFETCH(bool, opens);
    folder.replace(QStringLiteral("<tmp>"), m_tmp->path());
    copied.replace(QStringLiteral("<tmp>"), m_tmp->path());
    const FolderTreeModel* model = m_tree->Folders();
    const QModelIndex index = folder.isEmpty() ? model->Computer() : ExpandTo(m_tree.get(), folder);
    QVERIFY(index.isValid());
    // An invalid index, as for a click beside the rows, gives no menu.
    QVERIFY(!m_tree->ContextMenuFor(QModelIndex(), m_tree.get()));

    // The test owns the menu although the tree is its parent. Deleting a child first is fine in
    // Qt, as it leaves its parent's list.
    const std::unique_ptr<QMenu> menu(m_tree->ContextMenuFor(index, m_tree.get()));
    QVERIFY(menu);
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts << action->text();
    QCOMPARE(texts, (QStringList{"在文件管理器中打开", "复制路径"}));

    const QAction* open = menu->findChild<QAction*>(QStringLiteral("actOpenFolder"));
    // The computer has no folder on the disk to open, so its action is there but disabled. Copying
    // works for it as well and gives its name.
    QCOMPARE(open->isEnabled(), opens);
    if (opens)
        QCOMPARE(open->data().toUrl(), QUrl::fromLocalFile(copied));

    QGuiApplication::clipboard()->clear();
    menu->findChild<QAction*>(QStringLiteral("actCopyPath"))->trigger();
    // Retried because the system clipboard may take the new text with a delay.
    QTRY_COMPARE(QGuiApplication::clipboard()->text(), copied);
}

QTEST_MAIN(TestFolderTree)
#include "tst_seldir_tree.moc"
