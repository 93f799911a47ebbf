// Qt's own texts in Chinese: the real open dialog of the window, the error box's button
// and an edit field's context menu, once the start sequence has loaded the translations.
#include "app/FrameworkTranslations.h"

#include "WindowHarness.h"
#include "ui/ErrorHandler.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>

#include <functional>

namespace {

// Runs `inspect` on the modal dialog `open` brings up, then closes it.
void WithModalDialog(const std::function<void()>& open, const std::function<void(QWidget*)>& inspect)
{
    // open() is expected to block in the dialog's own event loop, where this timer keeps firing,
    // so it must be started first. If no modal widget appears, inspect never runs; callers need
    // their own sign that it did.
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            // Stopped before inspecting, because a QTRY check inside inspect runs the event loop
            // and would otherwise enter this handler again.
            poll.stop();
            inspect(modal);
            // A failed check in inspect returns only from that function, so the dialog is still
            // closed here and open() can return.
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
        }
    });
    poll.start();
    open();
}

// Lists what the dialog shows in its current folder, after its filter; empty when the list view
// cannot be found. The sort goes by character code, so capitals come first: B.MKV before a.mkv.
QStringList FileNames(QFileDialog* dialog)
{
    QStringList names;
    auto* view = dialog->findChild<QListView*>(QStringLiteral("listView"));
    if (!view || !view->model())
        return names;
    const QModelIndex root = view->rootIndex();
    for (int row = 0; row < view->model()->rowCount(root); ++row)
        names.append(view->model()->index(row, 0, root).data().toString());
    names.sort();
    return names;
}

}  // namespace

class TestTranslations : public QObject {
    Q_OBJECT
private slots:
    // Runs before the other slots; if it fails, QtTest skips them all.
    void initTestCase() { QVERIFY(LoadFrameworkTranslations(*qApp)); }
    void openDialogIsChinese();
    void errorBoxButtonIsChinese();
    void editMenuIsChinese();
    void missingTranslationsLeaveEnglish();
};

void TestTranslations::openDialogIsChinese()
{
    WindowHarness h;
    QVERIFY(h.showActive());
    TFrmMain::SetOpenDialog({});  // the real dialog
    QTemporaryDir videos;
    // Three endings in different letter case that the video filter must show, and one text file it
    // must hide.
    for (const char* name : {"a.mkv", "B.MKV", "c.Avi", "notes.txt"}) {
        QFile file(videos.filePath(QString::fromUtf8(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const QString start = QDir::currentPath();
    QVERIFY(QDir::setCurrent(videos.path()));

    // Set only inside the inspection, so the test cannot pass when the dialog never opened.
    bool seen = false;
    WithModalDialog([&] { QTest::mouseClick(h.window->OpenPlay, Qt::LeftButton); },
                    [&](QWidget* modal) {
                        auto* dialog = qobject_cast<QFileDialog*>(modal);
                        QVERIFY(dialog);
                        seen = true;
                        QCOMPARE(dialog->windowTitle(), QStringLiteral("打开"));
                        auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
                        QVERIFY(types);
                        QCOMPARE(types->currentText(), QStringLiteral("视频文件"));
                        auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
                        QVERIFY(buttons);
                        // The ampersand marks O as the button's mnemonic and is part of the text
                        // compared.
                        QCOMPARE(buttons->button(QDialogButtonBox::Open)->text(), QStringLiteral("打开(&O)"));
                        QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
                        auto* label = dialog->findChild<QLabel*>(QStringLiteral("fileTypeLabel"));
                        QVERIFY(label);
                        // Checks only that the English wording is gone, without fixing the Chinese
                        // one.
                        QVERIFY2(!label->text().contains(QLatin1String("Files of type")), qPrintable(label->text()));
                        // The patterns still apply, whatever the letter case of the names.
                        dialog->setDirectory(videos.path());
                        // The file system model fills in the background, so the list is polled
                        // until it matches.
                        QTRY_COMPARE(FileNames(dialog), (QStringList{"B.MKV", "a.mkv", "c.Avi"}));
                    });
    // Restored before the last check, whose failure would leave the function and keep later tests
    // in a folder about to be deleted.
    QVERIFY(QDir::setCurrent(start));
    QVERIFY(seen);
}

void TestTranslations::errorBoxButtonIsChinese()
{
    ui::SetErrorSink({});  // the real box
    // Stays empty if no box appears, so the comparison at the end fails in that case too.
    QString button;
    WithModalDialog([] { ui::ShowError(QStringLiteral("无法写入")); },
                    [&](QWidget* modal) {
                        auto* box = qobject_cast<QMessageBox*>(modal);
                        QVERIFY(box);
                        button = box->button(QMessageBox::Ok)->text();
                    });
    QCOMPARE(button, QStringLiteral("确定"));
}

void TestTranslations::editMenuIsChinese()
{
    WindowHarness h;
    // The caller owns the menu Qt creates here. It is never shown; its actions are read directly.
    std::unique_ptr<QMenu> menu(h.window->edFileDir->createStandardContextMenu());
    QStringList texts;
    for (const QAction* action : menu->actions())
        if (!action->isSeparator())
            texts.append(action->text().section(u'\t', 0, 0));  // without the shortcut
    QVERIFY(!texts.isEmpty());
    QVERIFY2(texts.contains(QStringLiteral("粘贴(&P)")), qPrintable(texts.join(u',')));
    QVERIFY2(texts.contains(QStringLiteral("全选")), qPrintable(texts.join(u',')));
}

// A folder without the translation file: nothing is installed and the program goes on.
void TestTranslations::missingTranslationsLeaveEnglish()
{
    QTemporaryDir empty;
    QCOMPARE(LoadFrameworkTranslations(*qApp, empty.path()), false);
}

// Widgets need a full QApplication, which this main creates before any slot runs.
QTEST_MAIN(TestTranslations)
#include "tst_app_translations.moc"
