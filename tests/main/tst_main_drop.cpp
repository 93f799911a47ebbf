// Files dragged from a file manager onto the window: real drag and drop events, sent to
// the window's native window as the platform sends them, with file URLs.
#include "WindowHarness.h"

#include "Fixtures.h"
#include "media/FilterGraph.h"
#include "picture/Bitmap.h"
#include "ui/Image.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>
#include <QWindow>

#include <cstdlib>
#include <memory>

using media::GraphState;

namespace {

struct DragOutcome {
    bool entered = false;  // the pointer showed the drag as accepted
    bool dropped = false;  // the drop was taken
};

// Drags `data` onto the window at `pos` (window coordinates) and lets it go there when
// the window accepts it; a refused drag leaves again, as a user gives up.
DragOutcome DragAndDrop(TFrmMain& window, QPoint pos, const QMimeData& data)
{
    QWindow* native = window.windowHandle();
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    DragOutcome outcome;
    QDragEnterEvent enter(pos, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(native, &enter);
    QDragMoveEvent move(pos, actions, &data, Qt::LeftButton, Qt::NoModifier);
    move.setAccepted(enter.isAccepted());
    QCoreApplication::sendEvent(native, &move);
    outcome.entered = enter.isAccepted() && move.isAccepted();
    if (!outcome.entered) {
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(native, &leave);
        return outcome;
    }
    QDropEvent drop(pos, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(native, &drop);
    outcome.dropped = drop.isAccepted() && drop.dropAction() == Qt::CopyAction;
    return outcome;
}

QSize PictureSize(ui::Image& image)
{
    picture::Bitmap& bitmap = image.bitmap();
    // Meets the frame sink (streaming thread); the reference is dropped under the lock.
    picture::CanvasLock lock(bitmap.canvas());
    const std::shared_ptr<const picture::FrameImage> current = bitmap.image();
    return current ? QSize(current->width, std::abs(current->height)) : QSize();
}

}  // namespace

class TestDrop : public QObject {
    Q_OBJECT
private slots:
    void drop_data();
    void drop();
};

void TestDrop::drop_data()
{
    QTest::addColumn<QList<QUrl>>("urls");
    QTest::addColumn<QString>("text");    // the drag's plain text, when it carries no URL
    QTest::addColumn<QString>("target");  // the control under the pointer
    QTest::addColumn<QSize>("opened");    // the size of the video that opens; empty: refused

    const auto file = [](const char* name) { return QUrl::fromLocalFile(Fixtures::path(QString::fromUtf8(name))); };
    const QSize clip(160, 120);
    const QSize odd(161, 121);
    QTest::newRow("one file on the picture area") << QList<QUrl>{file("clip.mkv")} << QString() << "Image" << clip;
    QTest::newRow("one file on the preview") << QList<QUrl>{file("clip.wmv")} << QString() << "VideoWindow" << clip;
    QTest::newRow("one file on an edit field") << QList<QUrl>{file("clip.mkv")} << QString() << "edFileDir" << clip;
    QTest::newRow("several files: the first opens")
        << QList<QUrl>{file("bgr-raw-odd.avi"), file("clip.mkv"), file("clip.avi")} << QString() << "lstFn" << odd;
    QTest::newRow("a web address") << QList<QUrl>{QUrl(QStringLiteral("https://example.org/clip.mkv"))} << QString()
                                   << "Image" << QSize();
    QTest::newRow("a web address before a file")
        << QList<QUrl>{QUrl(QStringLiteral("https://example.org/clip.mkv")), file("clip.mkv")} << QString() << "Image"
        << QSize();
    QTest::newRow("a folder") << QList<QUrl>{QUrl::fromLocalFile(QDir::tempPath())} << QString() << "Image" << QSize();
    QTest::newRow("a file's name as text")
        << QList<QUrl>{} << Fixtures::path(QStringLiteral("clip.mkv")) << "edFileDir" << QSize();
}

void TestDrop::drop()
{
    QFETCH(QList<QUrl>, urls);
    QFETCH(QString, text);
    QFETCH(QString, target);
    QFETCH(QSize, opened);
    for (const QUrl& url : urls)
        QVERIFY(!url.isLocalFile() || !url.toLocalFile().isEmpty());

    WindowHarness h;
    TFrmMain& w = *h.window;
    QVERIFY(h.showActive());
    auto* control = w.findChild<QWidget*>(target);
    QVERIFY(control);
    const QString folderText = w.edFileDir->text();

    // A file manager offers the files' names as plain text too.
    QMimeData data;
    data.setUrls(urls);
    QStringList names;
    for (const QUrl& url : urls)
        names.append(url.toString(QUrl::PreferLocalFile));
    data.setText(urls.isEmpty() ? text : names.join(u'\n'));
    const QPoint pos = control->mapTo(&w, control->rect().center());
    const DragOutcome outcome = DragAndDrop(w, pos, data);

    QCOMPARE(outcome.entered, !opened.isEmpty());
    QCOMPARE(outcome.dropped, !opened.isEmpty());
    QCOMPARE(w.edFileDir->text(), folderText);
    if (opened.isEmpty()) {
        QTest::qWait(200);
        QCOMPARE(w.FilterGraph->GetGraphState(), GraphState::Uninitialised);
        QVERIFY(!w.btnGetPic->isEnabled());
        return;
    }
    QVERIFY(w.btnGetPic->isEnabled());
    QVERIFY(w.btnGetMorePic->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(w.FilterGraph->GetGraphState(), GraphState::Playing, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(PictureSize(*w.Image), opened, 10000);
    QVERIFY(h.errors.texts().isEmpty());
}

QTEST_MAIN(TestDrop)
#include "tst_main_drop.moc"
