// Opening, pause/continue, volume and close, driven through the window's buttons.
#include "WindowHarness.h"

#include "Fixtures.h"
#include "NearestStretch.h"
#include "media/FilterGraph.h"
#include "ui/Image.h"
#include "ui/TrackBar.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

using media::GraphState;

// Each test builds its own WindowHarness, so no window, graph or setting carries over to the next
// one. Opening a file returns before the graph is playing, so a test polls for
// GraphState::Playing, for up to 10 s, before it relies on playback.
class TestPlaybackWindow : public QObject {
    Q_OBJECT
private slots:
    void cancelledDialogOnlyMovesFocus();
    void pauseBeforeAnyVideoDoesNothing();
    void pauseAndContinue();
    void openWhilePausedPlaysNewFile();
    void unplayableFilesAreSilent_data();
    void unplayableFilesAreSilent();
    void volumeBeforeOpenIsApplied();
    void closeWhilePlaying();
    void pictureAreaShowsEachFilesFrames();
};

void TestPlaybackWindow::cancelledDialogOnlyMovesFocus()
{
    WindowHarness h;
    TFrmMain& w = *h.window;
    QVERIFY(h.showActive());
    h.open(Fixtures::path(QStringLiteral("clip-10s.mkv")));
    QTRY_COMPARE_WITH_TIMEOUT(w.FilterGraph->GetGraphState(), GraphState::Playing, 10000);
    // Captured pictures go to a temporary folder. It is declared after h and so is destroyed
    // before the window, which is why the capture button is clicked again as the last step.
    QTemporaryDir out;
    w.edFileDir->setText(out.path());
    QTest::mouseClick(w.btnGetMorePic, Qt::LeftButton);
    QVERIFY(w.Timer1->isActive());
    QTest::mouseClick(w.btnPause, Qt::LeftButton);
    QCOMPARE(w.btnPause->text(), QStringLiteral("继续"));

    // The focus is first put on another control, so finding it on lstFn afterwards proves that the
    // cancelled dialog moved it there.
    w.btnAddDir->setFocus();
    h.cancelOpen();
    QCOMPARE(QApplication::focusWidget(), w.lstFn);
    QVERIFY(w.Timer1->isActive());
    QCOMPARE(w.btnGetMorePic->text(), QStringLiteral("停止连续捕获图片"));
    QCOMPARE(w.btnPause->text(), QStringLiteral("继续"));
    // The caption changes within the click, but the graph reaches Paused later, so this check
    // polls while the caption is compared at once.
    QTRY_COMPARE(w.FilterGraph->GetGraphState(), GraphState::Paused);
    QTest::mouseClick(w.btnGetMorePic, Qt::LeftButton);
}

void TestPlaybackWindow::pauseBeforeAnyVideoDoesNothing()
{
    WindowHarness h;
    TFrmMain& w = *h.window;
    QVERIFY(h.showActive());
    w.btnAddDir->setFocus();
    QTest::mouseClick(w.btnPause, Qt::LeftButton);
    QCOMPARE(w.btnPause->text(), QStringLiteral("暂停"));
    // With no file opened the click must neither build a graph nor turn the caption to 继续
    // (continue).
    QCOMPARE(w.FilterGraph->GetGraphState(), GraphState::Uninitialised);
    QCOMPARE(QApplication::focusWidget(), w.lstFn);
    QVERIFY(!w.btnGetPic->isEnabled());
}

void TestPlaybackWindow::pauseAndContinue()
{
    WindowHarness h;
    TFrmMain& w = *h.window;
    QVERIFY(h.showActive());
    h.open(Fixtures::path(QStringLiteral("clip-10s.mkv")));
    QVERIFY(w.btnGetPic->isEnabled());
    QVERIFY(w.btnGetMorePic->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(w.FilterGraph->GetGraphState(), GraphState::Playing, 10000);
    // The caption names what the next click will do: 继续 (continue) while paused, 暂停 (pause) while
    // playing. Starting from Playing, the third step shows that pausing still works after a
    // continue.
    const struct {
        GraphState after;
        const char* caption;
    } steps[] = {{GraphState::Paused, "继续"}, {GraphState::Playing, "暂停"}, {GraphState::Paused, "继续"}};
    for (const auto& step : steps) {
        w.btnAddDir->setFocus();
        QTest::mouseClick(w.btnPause, Qt::LeftButton);
        // The captions are plain char strings holding several bytes per character, so they must be
        // read as UTF-8 to match the button's text.
        QCOMPARE(w.btnPause->text(), QString::fromUtf8(step.caption));
        QTRY_COMPARE(w.FilterGraph->GetGraphState(), step.after);
        QCOMPARE(QApplication::focusWidget(), w.lstFn);
    }
    QVERIFY(h.errors.texts().isEmpty());
}

void TestPlaybackWindow::openWhilePausedPlaysNewFile()
{
    WindowHarness h;
    TFrmMain& w = *h.window;
    QVERIFY(h.showActive());
    h.open(Fixtures::path(QStringLiteral("clip-10s.mkv")));
    QTRY_COMPARE_WITH_TIMEOUT(w.FilterGraph->GetGraphState(), GraphState::Playing, 10000);
    // Playing for about 0.8 s takes the position to roughly 8,000,000, beyond the 5,000,000 limit
    // tested below. A position left over from the first run would therefore fail the test.
    QTest::qWait(800);
    QTest::mouseClick(w.btnPause, Qt::LeftButton);
    QTRY_COMPARE(w.FilterGraph->GetGraphState(), GraphState::Paused);

    h.open(Fixtures::path(QStringLiteral("clip-10s.mkv")));
    QCOMPARE(w.btnPause->text(), QStringLiteral("暂停"));
    QTRY_COMPARE_WITH_TIMEOUT(w.FilterGraph->GetGraphState(), GraphState::Playing, 10000);
    // GetCurrentPosition reports success through its return value and fills position by reference,
    // so it is polled until it succeeds and the value is compared only after that.
    int64_t position = -1;
    QTRY_VERIFY_WITH_TIMEOUT(w.FilterGraph->GetCurrentPosition(position), 10000);
    QVERIFY2(position < 5'000'000, qPrintable(QString::number(position)));  // under 0.5 s: from the start
}

// Qt Test runs the function below once per row. The rows cover a file with no content, one whose
// content is no video, and a path that does not exist.
void TestPlaybackWindow::unplayableFilesAreSilent_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("zero bytes") << Fixtures::path(QStringLiteral("empty.avi"));
    QTest::newRow("random bytes") << Fixtures::path(QStringLiteral("garbage.avi"));
    QTest::newRow("missing") << QStringLiteral("/nonexistent/nothing.mkv");
}

void TestPlaybackWindow::unplayableFilesAreSilent()
{
    QFETCH(QString, file);
    WindowHarness h;
    TFrmMain& w = *h.window;
    QVERIFY(h.showActive());
    h.open(file);
    QVERIFY(h.errors.texts().isEmpty());
    // Opening enables the capture buttons even when nothing can be played, so their state does not
    // tell whether a graph is running.
    QVERIFY(w.btnGetPic->isEnabled());
    QVERIFY(w.btnGetMorePic->isEnabled());
    QCOMPARE(QApplication::focusWidget(), w.lstFn);
    QTest::mouseClick(w.btnPause, Qt::LeftButton);
    QVERIFY(h.errors.texts().isEmpty());
    // The next good file plays normally.
    h.open(Fixtures::path(QStringLiteral("clip-10s.mkv")));
    QTRY_COMPARE_WITH_TIMEOUT(w.FilterGraph->GetGraphState(), GraphState::Playing, 10000);
}

// The volume has to hold both without a file and through the opening of one: 5000 is set first,
// and building the graph must not put back another value. The last step sets 0, the lower end of
// the track bar, while a file is open.
void TestPlaybackWindow::volumeBeforeOpenIsApplied()
{
    WindowHarness h;
    TFrmMain& w = *h.window;
    QVERIFY(h.showActive());
    w.tbVol->setPosition(5000);
    QCOMPARE(w.FilterGraph->Volume(), 5000);
    h.open(Fixtures::path(QStringLiteral("clip-10s.mkv")));
    QCOMPARE(w.FilterGraph->Volume(), 5000);
    w.tbVol->setPosition(0);
    QCOMPARE(w.FilterGraph->Volume(), 0);
}

void TestPlaybackWindow::closeWhilePlaying()
{
    WindowHarness h;
    TFrmMain& w = *h.window;
    QVERIFY(h.showActive());
    h.open(Fixtures::path(QStringLiteral("clip-10s.mkv")));
    QTRY_COMPARE_WITH_TIMEOUT(w.FilterGraph->GetGraphState(), GraphState::Playing, 10000);
    // The timer starts just before close(), so the 5 s limit covers the shutdown of a playing
    // graph and not the time taken to open it.
    QElapsedTimer t;
    t.start();
    QVERIFY(w.close());
    QVERIFY2(t.elapsed() < 5000, "close took too long");
    // These checks do not poll: the graph must be fully torn down by the time close() returns. The
    // window object has to outlive its closing, since its members are still read here.
    QCOMPARE(w.CallBack->isChecked(), false);
    QCOMPARE(w.FilterGraph->Active(), false);
    QCOMPARE(w.FilterGraph->GetGraphState(), GraphState::Uninitialised);
}

void TestPlaybackWindow::pictureAreaShowsEachFilesFrames()
{
    WindowHarness h;
    TFrmMain& w = *h.window;
    QVERIFY(h.showActive());
    // Two files of different frame sizes, one after the other: when each has played
    // to its end, the picture area shows its last frame stretched over the whole area.
    for (const char* name : {"bgr-raw.avi", "bgr-raw-odd.avi"}) {
        const QString path = Fixtures::path(QString::fromLatin1(name));
        const Fixtures::Info info = Fixtures::info(QString::fromLatin1(name));
        const QByteArray last = Fixtures::rawAviFrame(path, info.frames - 1);
        // Rows of 24-bit pixels are padded to a multiple of 4 bytes. A width of 5 needs 15 bytes,
        // and (15 + 3) / 4 * 4 gives 16.
        const int stride = (info.width * 3 + 3) / 4 * 4;
        // Checking the size first keeps the pointer arithmetic in colourAt inside the frame.
        QCOMPARE(last.size(), qsizetype(stride) * info.height);
        // The frame is stored bottom row first, so y = 0 reads the last stored row. The bytes of a
        // pixel run blue, green, red, hence the reversed order passed to qRgb.
        const auto colourAt = [&](int x, int y) {
            const auto* p = reinterpret_cast<const uint8_t*>(last.constData()) + (info.height - 1 - y) * stride + 3 * x;
            return qRgb(p[2], p[1], p[0]);
        };
        h.open(path);
        // An empty string means a match, so the text starts out non-empty. Each poll assigns a new
        // result inside the condition, and a timeout therefore reports the difference seen last.
        QString mismatch = QStringLiteral("not played");
        QTRY_VERIFY2_WITH_TIMEOUT(
            (mismatch = StretchMismatch(w.Image->grab().toImage().convertToFormat(QImage::Format_RGB32), info.width,
                                        info.height, colourAt))
                .isEmpty(),
            qPrintable(QString::fromLatin1(name) + QStringLiteral(": ") + mismatch), 20000);
    }
}

QTEST_MAIN(TestPlaybackWindow)
#include "tst_main_playback.moc"
