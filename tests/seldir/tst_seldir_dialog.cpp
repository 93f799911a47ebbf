// The folder chooser dialog, driven as a user drives it.
#include "TreeWalk.h"
#include "seldir/FolderTreeModel.h"
#include "seldir/FrmSelDir.h"
#include "seldir/ShellTreeView.h"

#include <QApplication>
#include <QDir>
#include <QFrame>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <QtTest>
#include <functional>
#include <memory>

using seldir::ShellTreeView;

namespace {

// Runs the dialog's modal loop; `whileOpen` runs once inside it and is expected to close the dialog.
// Gives false when the loop was not running at that moment or the dialog had to be closed by the deadline.
bool RunModal(TFrmSelDir& dialog, const std::function<void()>& whileOpen)
{
    // Stays false if ShowModal returns without having run an event loop, because the shot below
    // needs one to fire.
    bool wasOpen = false;
    bool timedOut = false;
    // A zero delay only queues the call. It fires once events are processed, which is expected to
    // happen inside ShowModal, so isVisible() tells whether the dialog was up by then.
    QTimer::singleShot(0, &dialog, [&] {
        wasOpen = dialog.isVisible();
        whileOpen();
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    // Ends a modal loop that whileOpen failed to close, turning a hang into a false result after
    // 30 seconds.
    QObject::connect(&deadline, &QTimer::timeout, &dialog, [&] {
        timedOut = true;
        dialog.done(0);
    });
    // Has to start before ShowModal, which blocks. The timer is local, so a dialog closed in time
    // takes the deadline away with the function's return.
    deadline.start(30000);
    dialog.ShowModal();
    return wasOpen && !timedOut;
}

}  // namespace

// Qt Test calls init and cleanup around each test function and each data row, so no test sees
// another's dialog or folders. Tests that send events to an open dialog use ShowAndActivate, while
// those about the result of a modal run use RunModal.
class TestFrmSelDir : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void controlGeometry_data();
    void controlGeometry();
    void windowAndControlLook();
    void centredOverMainWindow();
    void firstOpeningShowsComputer();
    void selectionSetsEdit_data();
    void selectionSetsEdit();
    void typedTextIsTakenAsTyped();
    void closingWithoutOkLeavesAcceptedCleared_data();
    void closingWithoutOkLeavesAcceptedCleared();
    void reopeningKeepsTextSelectionAndBranches();
    void speedButtonsTakeNoFocus_data();
    void speedButtonsTakeNoFocus();
    void tabOrderIsEditThenTree();

private:
    // The inner one of the two nested folders that init makes.
    QString Nested() const { return m_tmp->path() + QStringLiteral("/a/b"); }
    QModelIndex RootFolder() const;
    void ShowAndActivate();
    void ClickRow(const QModelIndex& index);

    std::unique_ptr<QWidget> m_main;
    std::unique_ptr<QTemporaryDir> m_tmp;
    // Owned by m_main as its Qt parent, hence a plain pointer. Both this and m_tree dangle once
    // m_main is reset.
    TFrmSelDir* m_dialog = nullptr;
    ShellTreeView* m_tree = nullptr;
};

void TestFrmSelDir::init()
{
    // QTemporaryDir replaces the X's with a unique ending. The name must not start with a dot: the
    // tree leaves hidden folders out, and ExpandTo could not reach this one.
    m_tmp = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/seldir-dialog-XXXXXX"));
    // A check that fails in init makes Qt Test skip the test function itself.
    QVERIFY(m_tmp->isValid());
    QVERIFY(QDir(m_tmp->path()).mkpath(QStringLiteral("a/b")));

    m_main = std::make_unique<QWidget>();
    m_main->setGeometry(100, 100, 400, 300);
    m_main->show();
    // The main window has to be on screen first, as its frame is what the dialog's position is
    // measured against.
    QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
    m_dialog = new TFrmSelDir(m_main.get());
    m_tree = m_dialog->ShellTreeView1;
}

void TestFrmSelDir::cleanup()
{
    m_main.reset();  // deletes the dialog with it
    m_dialog = nullptr;
    m_tree = nullptr;
    // Goes last: the folders are deleted from the disk after the tree that shows them is gone.
    m_tmp.reset();
}

QModelIndex TestFrmSelDir::RootFolder() const
{
    return ChildNamed(m_tree->Folders(), m_tree->Folders()->Computer(), QStringLiteral("/"));
}

void TestFrmSelDir::ShowAndActivate()
{
    // Unlike ShowModal, show() returns at once, so a test can send its events line by line.
    m_dialog->show();
    m_dialog->activateWindow();
    // Keyboard focus needs an active window. On failure QVERIFY returns from this helper alone and
    // the test is marked as failed.
    QVERIFY(QTest::qWaitForWindowActive(m_dialog));
}

void TestFrmSelDir::ClickRow(const QModelIndex& index)
{
    m_tree->scrollTo(index);
    // Row rectangles are in viewport coordinates, so the click goes to the viewport and not to the
    // tree widget. Scrolling first brings the row's centre into the visible part.
    QTest::mouseClick(m_tree->viewport(), Qt::LeftButton, Qt::NoModifier, m_tree->visualRect(index).center());
}

void TestFrmSelDir::controlGeometry_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::newRow("pl") << "pl" << QRect(0, 0, 545, 257);
    QTest::newRow("Label14") << "Label14" << QRect(18, 18, 60, 13);
    // The top row, traced: the edit ends at 80 + 353 = 433, 4 pixels before btnUnLoadReady at 437.
    // That ends at 437 + 49 = 486, 2 pixels before btnSure at 488.
    QTest::newRow("edFileDir") << "edFileDir" << QRect(80, 16, 353, 22);
    QTest::newRow("btnUnLoadReady") << "btnUnLoadReady" << QRect(437, 14, 49, 24);
    QTest::newRow("btnSure") << "btnSure" << QRect(488, 14, 49, 24);
    QTest::newRow("ShellTreeView1") << "ShellTreeView1" << QRect(18, 41, 514, 192);
}

void TestFrmSelDir::controlGeometry()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    ShowAndActivate();
    // Looks the control up by object name, so the names in the data rows must equal the object
    // names set in the dialog.
    const auto* control = m_dialog->findChild<QWidget*>(name);
    QVERIFY(control);
    QCOMPARE(control->geometry(), geometry);
    // geometry() is relative to the parent and mapTo to the dialog. Both give the same point only
    // if whatever lies between adds no offset, as with pl at 0,0.
    QCOMPARE(control->mapTo(m_dialog, QPoint(0, 0)), geometry.topLeft());
    QCOMPARE(m_dialog->size(), QSize(545, 257));
}

void TestFrmSelDir::windowAndControlLook()
{
    QCOMPARE(m_dialog->windowTitle(), QStringLiteral("选择目录"));
    // Equal minimum and maximum sizes keep the window from being resized.
    QCOMPARE(m_dialog->minimumSize(), QSize(545, 257));
    QCOMPARE(m_dialog->maximumSize(), QSize(545, 257));
    const Qt::WindowFlags flags = m_dialog->windowFlags();
    // The window type is a value within a mask, not a single bit. Testing for Qt::Dialog's bits
    // would also pass for Qt::Tool, which contains them.
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Dialog);
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowContextHelpButtonHint));

    QCOMPARE(m_dialog->Label14->text(), QStringLiteral("选择目录："));
    QCOMPARE(m_dialog->btnUnLoadReady->text(), QStringLiteral("取消"));
    QCOMPARE(m_dialog->btnSure->text(), QStringLiteral("确认"));

    const QLineEdit* edit = m_dialog->edFileDir;
    QVERIFY(!edit->hasFrame());
    QCOMPARE(edit->palette().color(QPalette::Text), QColor(0x00, 0x00, 0x80));
    QCOMPARE(edit->font().family(), QStringLiteral("Arial"));
    QCOMPARE(edit->font().pixelSize(), 12);

    QCOMPARE(m_tree->indentation(), 19);
    QVERIFY(!m_tree->rootIsDecorated());
    QVERIFY(m_tree->isHeaderHidden());
    // value(0) gives an empty string for an empty family list, where indexing would be out of
    // range.
    QCOMPARE(m_tree->font().families().value(0), QStringLiteral("宋体"));
    QCOMPARE(m_tree->font().pixelSize(), 12);
}

void TestFrmSelDir::centredOverMainWindow()
{
    ShowAndActivate();
    const QPoint offset = m_dialog->frameGeometry().center() - m_main->frameGeometry().center();
    // Where the window system reports no frame (offscreen, X without a window manager), Qt's centring
    // allows for a guessed title bar and border of up to 10 x 40 pixels.
    QVERIFY2(qAbs(offset.x()) <= 10 && qAbs(offset.y()) <= 40,
             qPrintable(QStringLiteral("off by %1,%2").arg(offset.x()).arg(offset.y())));
}

void TestFrmSelDir::firstOpeningShowsComputer()
{
    const QModelIndex computer = m_tree->Folders()->Computer();
    // A failed check leaves the lambda early, without stopping the test function. This flag is set
    // after the last check, so it proves that they all passed.
    bool checked = false;
    QVERIFY(RunModal(*m_dialog, [&] {
        QCOMPARE(m_dialog->edFileDir->text(), QStringLiteral("计算机"));
        QCOMPARE(m_tree->Selected(), computer);
        QVERIFY(m_tree->isExpanded(computer));
        // The row of "/" has a rectangle only when it is laid out, which needs the computer's
        // branch open.
        QVERIFY(m_tree->visualRect(RootFolder()).isValid());
        // Focus arrives with the window's activation, possibly some events later, hence the
        // retrying compare.
        QTRY_COMPARE(QApplication::focusWidget(), m_dialog->edFileDir);  // the first control in the tab order
        checked = true;
        QTest::mouseClick(m_dialog->btnSure, Qt::LeftButton);
    }));
    QVERIFY(checked);
    // Confirming at once takes the computer's name, which is no folder.
    QVERIFY(m_dialog->Accepted());
    QCOMPARE(m_dialog->Text(), QStringLiteral("计算机"));
}

void TestFrmSelDir::selectionSetsEdit_data()
{
    QTest::addColumn<QString>("click");  // the folder clicked first ("" for none)
    QTest::addColumn<int>("key");        // then a key pressed in the tree (0 for none)
    QTest::addColumn<QString>("path");   // "<tmp>" stands for the temporary folder

    QTest::newRow("mouse on /") << "/" << 0 << "/";
    // Nothing is clicked here: the key starts from the computer, which is selected from the
    // beginning.
    QTest::newRow("Down from the computer to /") << "" << int(Qt::Key_Down) << "/";
    QTest::newRow("Up from / to the computer") << "/" << int(Qt::Key_Up) << "计算机";
    QTest::newRow("mouse on a nested folder") << "<tmp>/a/b" << 0 << "<tmp>/a/b";
    QTest::newRow("Right into a nested folder") << "<tmp>/a" << int(Qt::Key_Right) << "<tmp>/a/b";
    QTest::newRow("Left back to its parent") << "<tmp>/a/b" << int(Qt::Key_Left) << "<tmp>/a";
}

void TestFrmSelDir::selectionSetsEdit()
{
    QFETCH(QString, click);
    QFETCH(int, key);
    QFETCH(QString, path);
    // The data function runs before init has made the temporary folder, so its rows carry a
    // placeholder that is filled in here.
    click.replace(QStringLiteral("<tmp>"), m_tmp->path());
    path.replace(QStringLiteral("<tmp>"), m_tmp->path());
    ShowAndActivate();

    if (click == QLatin1String("/")) {
        ClickRow(RootFolder());
    } else if (!click.isEmpty()) {
        const QModelIndex folder = ExpandTo(m_tree, click);
        QVERIFY(folder.isValid());
        // ExpandTo leaves the last folder closed. Opened here, "a" lets Right step to its child
        // "b" instead of just expanding. "b" has no subfolders, so Left goes up to "a".
        m_tree->expand(folder);
        ClickRow(folder);
    }
    if (key) {
        m_tree->setFocus();
        QTest::keyClick(m_tree, Qt::Key(key));
    }
    // The edit's text and the tree's own path are checked separately, as a selection must bring
    // both to the same value.
    QCOMPARE(m_dialog->Text(), path);
    QCOMPARE(m_tree->Path(), path);
}

void TestFrmSelDir::typedTextIsTakenAsTyped()
{
    const QString typed = QStringLiteral("/no/such/文件夹/");
    ShowAndActivate();
    ClickRow(RootFolder());
    m_dialog->edFileDir->setFocus();
    // The click has put "/" into the edit. With it selected, the first key replaces it, and the
    // text grows from "/no/such/" through the committed word to the final slash.
    m_dialog->edFileDir->selectAll();
    // Latin letters come as keys, the Chinese word as an input method's commit.
    QTest::keyClicks(m_dialog->edFileDir, QStringLiteral("/no/such/"));
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("文件夹"));
    QApplication::sendEvent(m_dialog->edFileDir, &commit);
    QTest::keyClick(m_dialog->edFileDir, '/');
    QCOMPARE(m_dialog->Text(), typed);
    QCOMPARE(m_tree->Selected(), RootFolder());  // the tree does not follow the edit
    // Closed first, so that the modal run below is a real reopening and shows that the typed text
    // survives it.
    m_dialog->hide();

    QVERIFY(RunModal(*m_dialog, [&] { QTest::mouseClick(m_dialog->btnSure, Qt::LeftButton); }));
    QVERIFY(m_dialog->Accepted());
    QCOMPARE(m_dialog->Text(), typed);
}

void TestFrmSelDir::closingWithoutOkLeavesAcceptedCleared_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("cancel button") << "cancel";
    QTest::newRow("close box") << "close box";
    QTest::newRow("Esc") << "esc";
}

void TestFrmSelDir::closingWithoutOkLeavesAcceptedCleared()
{
    QFETCH(QString, how);
    // Confirms once so that Accepted() starts out true. Otherwise finding it false later would
    // prove nothing.
    QVERIFY(RunModal(*m_dialog, [&] { QTest::mouseClick(m_dialog->btnSure, Qt::LeftButton); }));
    QVERIFY(m_dialog->Accepted());
    const QString text = m_dialog->Text();

    bool clearedAtShow = false;
    QVERIFY(RunModal(*m_dialog, [&] {
        // Read before anything closes the dialog: the flag must be cleared by opening, not just by
        // cancelling.
        clearedAtShow = !m_dialog->Accepted();
        if (how == QLatin1String("cancel"))
            QTest::mouseClick(m_dialog->btnUnLoadReady, Qt::LeftButton);
        else if (how == QLatin1String("close box"))
            m_dialog->windowHandle()->close();
        else
            QTest::keyClick(m_dialog->edFileDir, Qt::Key_Escape);
    }));
    QVERIFY(clearedAtShow);
    QVERIFY(!m_dialog->isVisible());
    QVERIFY(!m_dialog->Accepted());
    QCOMPARE(m_dialog->Text(), text);
}

void TestFrmSelDir::reopeningKeepsTextSelectionAndBranches()
{
    // Set in the first modal run and used in the later ones. A persistent index keeps pointing at
    // its item when rows are added to the model, which a plain QModelIndex does not promise.
    QPersistentModelIndex nested;
    QVERIFY(RunModal(*m_dialog, [&] {
        nested = ExpandTo(m_tree, Nested());
        ClickRow(nested);
        QTest::mouseClick(m_dialog->btnSure, Qt::LeftButton);
    }));
    QVERIFY(nested.isValid());
    QCOMPARE(m_dialog->Text(), Nested());

    // Reopened: as it was closed. Then a typed text, cancelled, is also still there next time.
    const QString typed = QStringLiteral("typed, then cancelled");
    QVERIFY(RunModal(*m_dialog, [&] {
        QCOMPARE(m_dialog->edFileDir->text(), Nested());
        QCOMPARE(m_tree->Selected(), QModelIndex(nested));
        // Climbs from "a" through the temporary folder and "/" to the computer, whose parent is
        // invalid and ends the loop.
        for (QModelIndex above = nested.parent(); above.isValid(); above = above.parent())
            QVERIFY(m_tree->isExpanded(above));
        m_dialog->edFileDir->setText(typed);
        QTest::mouseClick(m_dialog->btnUnLoadReady, Qt::LeftButton);
    }));
    // The third opening shows that cancelling discards neither the typed text nor the selection,
    // though the two no longer agree.
    QVERIFY(RunModal(*m_dialog, [&] {
        QCOMPARE(m_dialog->edFileDir->text(), typed);
        QCOMPARE(m_tree->Selected(), QModelIndex(nested));
        QTest::mouseClick(m_dialog->btnUnLoadReady, Qt::LeftButton);
    }));
}

void TestFrmSelDir::speedButtonsTakeNoFocus_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("cancel") << "btnUnLoadReady" << false;
    QTest::newRow("OK") << "btnSure" << true;
}

void TestFrmSelDir::speedButtonsTakeNoFocus()
{
    QFETCH(QString, button);
    QFETCH(bool, accepted);
    ShowAndActivate();
    m_tree->setFocus();
    // The tree must really hold the focus before the press, or the compare after it would say
    // nothing about the button.
    QTRY_COMPARE(QApplication::focusWidget(), m_tree);

    auto* pressed = m_dialog->findChild<QToolButton*>(button);
    QVERIFY(pressed);
    QCOMPARE(pressed->focusPolicy(), Qt::NoFocus);
    // Press and release are sent apart because the release closes the dialog. Whether the button
    // took the focus can be checked only in between.
    QTest::mousePress(pressed, Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), m_tree);
    QTest::mouseRelease(pressed, Qt::LeftButton);
    QVERIFY(!m_dialog->isVisible());
    QCOMPARE(m_dialog->Accepted(), accepted);
}

void TestFrmSelDir::tabOrderIsEditThenTree()
{
    ShowAndActivate();
    m_dialog->edFileDir->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), m_dialog->edFileDir);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), m_tree);
    // The second Tab comes back to the edit, which shows that no third control is in the chain.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), m_dialog->edFileDir);
}

// Supplies main() with a QApplication. The moc include after it is needed because the Q_OBJECT
// class is defined in a .cpp file.
QTEST_MAIN(TestFrmSelDir)
#include "tst_seldir_dialog.moc"
