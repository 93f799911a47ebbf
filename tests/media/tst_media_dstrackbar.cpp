// The position bar on real playing graphs: ticks, pause, drags and releases,
// keys, reopening, the clock change and a media shorter than one tick.
#include "Fixtures.h"
#include "MediaTestKit.h"
#include "media/DSTrackBar.h"
#include "media/FilterGraph.h"
#include "media/MediaInit.h"
#include "public/AppError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <memory>
#include <vector>

using media::ControlNotice;
using media::GraphEvent;
using media::GraphEventCode;
using media::GraphState;
using media::TDSTrackBar;
using media::TFilterGraph;

namespace {

constexpr int64_t kUnitsPerMs = 10000;
constexpr int64_t kTenSeconds = 100'000'000;  // the long fixture, in 100-ns units

// What OnTimer reported, with the bar as it stood at that moment.
struct TickSeen {
    uint32_t current = 0;
    uint32_t stop = 0;
    int value = 0;
    int maximum = 0;
};

// A clip of 200 ms (5 frames at 25 per second), shorter than one tick; made on
// first use next to the shared fixtures.
QString ShortClip()
{
    const QString neighbour = Fixtures::path(QStringLiteral("garbage.avi"));
    if (neighbour.isEmpty())
        return {};
    const QString path = QFileInfo(neighbour).dir().filePath("posbar-200ms.mkv");
    if (QFile::exists(path))
        return path;
    const QString partial = QString("%1.%2.part").arg(path).arg(QCoreApplication::applicationPid());
    // One argument per word: gst-launch-1.0 quotes each argument it is given.
    const QStringList words = QStringLiteral(
                                  "-q videotestsrc num-buffers=5 ! "
                                  "video/x-raw,width=160,height=120,framerate=25/1 ! "
                                  "x264enc ! matroskamux ! filesink")
                                  .split(QLatin1Char(' '));
    if (QProcess::execute("gst-launch-1.0", words + QStringList{"location=" + partial}) != 0)
        return {};
    // Another test program may have made it meanwhile; either file will do.
    if (!QFile::rename(partial, path))
        QFile::remove(partial);
    return QFile::exists(path) ? path : QString();
}

}  // namespace

class TestDSTrackBar : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TDSTrackBar> bar;
    std::unique_ptr<TFilterGraph> graph;
    std::vector<TickSeen> ticks;
    QString tenSeconds;
    QString shortClip;
    QString notAVideo;

    void Open(const QString& file)
    {
        graph->setActive(false);
        graph->setActive(true);
        graph->RenderMediaFile(file);
        graph->PlayGraph();
    }

    int64_t Position() const
    {
        int64_t position = -1;
        return graph->GetCurrentPosition(position) ? position : -1;
    }

    // Where the centre of the thumb stands for a given value, and where it stands now.
    QPoint ThumbCentreAt(int value) const
    {
        QStyleOptionSlider option;
        option.initFrom(bar.get());
        option.orientation = bar->orientation();
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.sliderPosition = value;
        option.sliderValue = value;
        option.subControls = QStyle::SC_All;
        return bar->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, bar.get()).center();
    }

    QPoint ThumbCentre() const { return ThumbCentreAt(bar->sliderPosition()); }

    // Drags the thumb to `value` with the left button and keeps it held.
    void DragThumbTo(int value)
    {
        QTest::mousePress(bar.get(), Qt::LeftButton, {}, ThumbCentre());
        QTest::mouseMove(bar.get(), ThumbCentreAt(value));
        QCOMPARE(bar->value(), value);
    }

    void ReleaseLeft() { QTest::mouseRelease(bar.get(), Qt::LeftButton, {}, ThumbCentre()); }

    // Plays the long fixture until the bar has taken its range from it.
    void PlayTenSeconds()
    {
        Open(tenSeconds);
        QTRY_VERIFY_WITH_TIMEOUT(!ticks.empty(), 5000);
        QCOMPARE(bar->maximum(), 33);
    }

    void Pause()
    {
        graph->PauseGraph();
        QTRY_COMPARE_WITH_TIMEOUT(graph->GetGraphState(), GraphState::Paused, 5000);
    }

    // Waits long enough for several ticks to have come, had any been due.
    static void WaitSomeTicks() { QTest::qWait(1000); }

private slots:
    void initTestCase()
    {
        media::InitializeMedia(nullptr, nullptr);
        mediatest::UseSilentAudioSink();
        tenSeconds = Fixtures::path(QStringLiteral("clip-10s.mkv"));
        notAVideo = Fixtures::path(QStringLiteral("garbage.avi"));
        shortClip = ShortClip();
        QVERIFY(!tenSeconds.isEmpty());
        QVERIFY(!notAVideo.isEmpty());
        QVERIFY(!shortClip.isEmpty());
    }

    void init()
    {
        graph = std::make_unique<TFilterGraph>();
        bar = std::make_unique<TDSTrackBar>();
        bar->resize(164, 20);
        bar->SetFilterGraph(graph.get());
        graph->AddNoticeReceiver(bar.get());
        ticks.clear();
        bar->SetOnTimer([this](uint32_t current, uint32_t stop) {
            ticks.push_back({current, stop, bar->value(), bar->maximum()});
        });
        bar->show();
        QVERIFY(QTest::qWaitForWindowExposed(bar.get()));
    }

    void cleanup()
    {
        graph->StopAndClearGraph();
        graph->setActive(false);
        graph.reset();
        bar.reset();
    }

    void followsPlayAndFreezesWhilePaused()
    {
        PlayTenSeconds();
        QTRY_VERIFY_WITH_TIMEOUT(ticks.size() >= 3, 5000);
        for (const TickSeen& tick : ticks) {
            QCOMPARE(tick.stop, 10000u);
            QCOMPARE(tick.maximum, 33);
            QCOMPARE(tick.value, static_cast<int>(tick.current / 300));
        }
        QVERIFY(ticks.back().current > ticks.front().current);

        Pause();
        QVERIFY(!bar->Ticking());
        const size_t seen = ticks.size();
        const int value = bar->value();
        WaitSomeTicks();
        QCOMPARE(ticks.size(), seen);
        QCOMPARE(bar->value(), value);

        graph->PlayGraph();
        QVERIFY(bar->Ticking());
        QTRY_VERIFY_WITH_TIMEOUT(ticks.size() >= seen + 2, 5000);
        QVERIFY(ticks.back().current > ticks[seen - 1].current);
    }

    // A repeated play notice, a repeated interval or a notice that does not touch
    // the ticking flag must not restart the timer: restarted every 100 ms, a
    // 300 ms timer would never fire.
    void unchangedNoticesKeepTheTimerRunning()
    {
        PlayTenSeconds();
        ticks.clear();
        for (int i = 0; i < 15; ++i) {
            graph->PlayGraph();
            bar->setTimerInterval(300);
            bar->ControlNotify(ControlNotice::FileRendered, 0);
            QTest::qWait(100);
        }
        QVERIFY2(ticks.size() >= 2, qPrintable(QString::number(ticks.size())));
    }

    void intervalChangesTheStepsAndZeroStopsTicks()
    {
        PlayTenSeconds();
        bar->setTimerInterval(1000);
        ticks.clear();
        QTRY_VERIFY_WITH_TIMEOUT(!ticks.empty(), 5000);
        QCOMPARE(ticks.back().maximum, 10);
        QCOMPARE(ticks.back().value, static_cast<int>(ticks.back().current / 1000));

        bar->setTimerInterval(0);
        ticks.clear();
        WaitSomeTicks();
        QVERIFY(ticks.empty());

        bar->setTimerInterval(300);
        QTRY_VERIFY_WITH_TIMEOUT(!ticks.empty(), 5000);
        QCOMPARE(ticks.back().maximum, 33);
    }

    void disabledBarDoesNotTick()
    {
        bar->setEnabled(false);
        Open(tenSeconds);
        QTRY_COMPARE_WITH_TIMEOUT(graph->GetGraphState(), GraphState::Playing, 5000);
        WaitSomeTicks();
        QVERIFY(!bar->Ticking());
        QVERIFY(ticks.empty());
    }

    // While the left button holds the thumb, ticks leave bar and readout alone;
    // the release seeks to stop × position ÷ maximum.
    void leftDragHoldsThenReleaseSeeks()
    {
        PlayTenSeconds();
        DragThumbTo(20);
        QVERIFY(bar->MouseDown());
        const size_t seen = ticks.size();
        WaitSomeTicks();
        QCOMPARE(ticks.size(), seen);
        QCOMPARE(bar->value(), 20);

        ReleaseLeft();
        QVERIFY(!bar->MouseDown());
        const int64_t target = kTenSeconds * 20 / 33;  // 6060.606 ms
        QTRY_VERIFY_WITH_TIMEOUT(ticks.size() > seen, 5000);
        QVERIFY2(ticks[seen].current >= target / kUnitsPerMs - 100 && ticks[seen].current < target / kUnitsPerMs + 1500,
                 qPrintable(QString::number(ticks[seen].current)));
    }

    // Paused, the release seeks exactly (the frame at the position is prerolled); once
    // it is there, one update moves thumb and readout to that frame's time, and no
    // tick follows.
    void pausedReleaseSeeksAndUpdatesOnce()
    {
        PlayTenSeconds();
        Pause();
        const size_t seen = ticks.size();
        DragThumbTo(10);
        ReleaseLeft();
        // 3030.303 ms falls in frame 75 (3000 to 3040 ms).
        QTRY_COMPARE_WITH_TIMEOUT(ticks.size(), seen + 1, 5000);
        QCOMPARE(ticks.back().current, 3000u);
        QCOMPARE(Position(), int64_t{30'000'000});
        WaitSomeTicks();
        QCOMPARE(bar->value(), 10);
        QCOMPARE(ticks.size(), seen + 1);

        // Playing again, the readout goes on from where the release sent the media.
        graph->PlayGraph();
        QTRY_VERIFY_WITH_TIMEOUT(ticks.size() > seen + 1, 5000);
        QVERIFY2(ticks[seen + 1].current >= 3000 && ticks[seen + 1].current < 4500,
                 qPrintable(QString::number(ticks[seen + 1].current)));

        // The end: the last frame (250 frames of 40 ms), thumb and readout at its time.
        Pause();
        const size_t before = ticks.size();
        DragThumbTo(33);
        ReleaseLeft();
        QTRY_COMPARE_WITH_TIMEOUT(ticks.size(), before + 1, 5000);
        QCOMPARE(ticks.back().current, 9960u);
        QCOMPARE(Position(), int64_t{99'600'000});
        QCOMPARE(bar->value(), 33);
    }

    void rightReleaseDoesNotSeek()
    {
        PlayTenSeconds();
        Pause();
        const int64_t paused = Position();
        QVERIFY(paused >= 0);
        bar->setValue(30);  // would seek to 9.09 s if a right release seeked
        const QPoint far(bar->width() - 2, bar->height() / 2);
        QTest::mousePress(bar.get(), Qt::RightButton, {}, far);
        QTest::mouseRelease(bar.get(), Qt::RightButton, {}, far);
        QVERIFY(!bar->MouseDown());
        WaitSomeTicks();
        QCOMPARE(Position(), paused);
    }

    // Keys move the thumb but never seek; the next ticks put it back.
    void keysDoNotSeekAndThumbReturns()
    {
        PlayTenSeconds();
        bar->setFocus();
        QTest::keyClick(bar.get(), Qt::Key_End);
        QCOMPARE(bar->value(), 33);
        QTest::keyClick(bar.get(), Qt::Key_Left);
        QCOMPARE(bar->value(), 32);
        QTRY_VERIFY_WITH_TIMEOUT(bar->value() < 20, 2000);
        const size_t seen = ticks.size();
        QTRY_VERIFY_WITH_TIMEOUT(ticks.size() > seen, 2000);
        QVERIFY2(ticks.back().current < 5000, qPrintable(QString::number(ticks.back().current)));
        QCOMPARE(ticks.back().value, static_cast<int>(ticks.back().current / 300));
    }

    // The take-down drops the seeking interface while ticking stays on; the new
    // graph's first tick shows its own start.
    void reopeningStartsNearZero()
    {
        PlayTenSeconds();
        int64_t stop = 0;
        QVERIFY(graph->GetStopPosition(stop));
        graph->SetPositions(80'000'000, stop);
        QTRY_VERIFY2_WITH_TIMEOUT(ticks.back().current >= 8000,
                                  qPrintable(QStringLiteral("ticks %1, last %2, position %3")
                                                 .arg(ticks.size())
                                                 .arg(ticks.back().current)
                                                 .arg(Position())),
                                  15000);  // an exact seek decodes from the key frame before it

        graph->setActive(false);
        QVERIFY(!bar->HoldsSeeking());
        QVERIFY(bar->Ticking());
        ticks.clear();
        WaitSomeTicks();
        QVERIFY(ticks.empty());

        Open(tenSeconds);
        QVERIFY(bar->HoldsSeeking());
        QTRY_VERIFY_WITH_TIMEOUT(!ticks.empty(), 5000);
        QVERIFY2(ticks.front().current < 1500, qPrintable(QString::number(ticks.front().current)));
        QVERIFY(ticks.front().value <= 5);
    }

    // A file nothing can render: ticks read no duration, bar and readout stay.
    void unrenderableFileKeepsTheLastValues()
    {
        PlayTenSeconds();
        Pause();
        const int value = bar->value();
        const int maximum = bar->maximum();
        ticks.clear();
        Open(notAVideo);
        WaitSomeTicks();
        QVERIFY(ticks.empty());
        QCOMPARE(bar->value(), value);
        QCOMPARE(bar->maximum(), maximum);
    }

    void clockChangeSeeksToZero()
    {
        PlayTenSeconds();
        Pause();
        int64_t stop = 0;
        QVERIFY(graph->GetStopPosition(stop));
        graph->SetPositions(50'000'000, stop);
        QTRY_COMPARE_WITH_TIMEOUT(Position(), int64_t{50'000'000}, 5000);

        bar->GraphEventNotify(GraphEvent{GraphEventCode::ClockChanged});
        QTRY_COMPARE_WITH_TIMEOUT(Position(), int64_t{0}, 5000);
        int64_t stopAfter = 0;
        QVERIFY(graph->GetStopPosition(stopAfter));
        QCOMPARE(stopAfter, stop);

        // Any other event leaves the position alone.
        graph->SetPositions(50'000'000, stop);
        QTRY_COMPARE_WITH_TIMEOUT(Position(), int64_t{50'000'000}, 5000);
        bar->GraphEventNotify(GraphEvent{GraphEventCode::Complete});
        QTest::qWait(300);
        QCOMPARE(Position(), int64_t{50'000'000});
    }

    // A timer the system refuses (Qt refuses a negative interval) ends the play
    // request with the error, before the graph runs.
    void refusedTimerEndsThePlayRequest()
    {
        graph->setActive(true);
        graph->RenderMediaFile(tenSeconds);
        bar->setTimerInterval(-1);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("startTimer"));
        try {
            graph->PlayGraph();
            QFAIL("no error from the play request");
        } catch (const AppError& error) {
            QCOMPARE(error.message(), QStringLiteral("Not enough timers available"));
        }
        QTest::qWait(500);
        QCOMPARE(graph->GetGraphState(), GraphState::Paused);
        QVERIFY(ticks.empty());
    }

    // Shorter than one interval: the maximum is 0 and a release has nowhere to go.
    void releaseOnShortMediaDoesNotSeek()
    {
        Open(shortClip);
        QTRY_VERIFY_WITH_TIMEOUT(!ticks.empty(), 5000);
        QCOMPARE(bar->maximum(), 0);
        const QPoint middle(bar->width() / 2, bar->height() / 2);
        QTest::mousePress(bar.get(), Qt::LeftButton, {}, middle);
        QTest::mouseRelease(bar.get(), Qt::LeftButton, {}, middle);
        QVERIFY(!bar->MouseDown());
        const size_t seen = ticks.size();
        QTRY_VERIFY_WITH_TIMEOUT(ticks.size() > seen, 5000);
        QCOMPARE(bar->maximum(), 0);
    }
};

QTEST_MAIN(TestDSTrackBar)
#include "tst_media_dstrackbar.moc"
