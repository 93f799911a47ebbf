// The graph's operations on real pipelines: notices and their order, the render
// in the background and its outcome, the state mapping, the volume reaching the pipeline, seeking, reopening, take-down
// without late callbacks, the default audio sink without a sound device, and the
// dot files for outside inspection.

#include "Fixtures.h"
#include "MediaTestKit.h"
#include "RenderWait.h"
#include "media/VideoRenderer.h"
#include "media/VolumeMapping.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

using media::GraphState;
using media::RenderResult;
using media::TFilterGraph;
using mediatest::Rig;

namespace {

const QString kClip = QStringLiteral("clip.mkv");
const QString kLongClip = QStringLiteral("clip-10s.mkv");
constexpr int64_t kUnitsPerSecond = 10'000'000;

}  // namespace

class MediaGraph : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void withoutGraphNothingHappens();
    void noticesInOrder();
    void renderFinishesAfterThePlayRequest();
    void failedRenderLeavesTheGraphStopped();
    void onlyTheLatestRenderCounts_data();
    void onlyTheLatestRenderCounts();
    void stopOrTakeDownDuringARender();
    void stateFollowsTheTargetState();
    void onePipelineClockIsNoClockChange();
    void volumeReachesThePipeline_data();
    void volumeReachesThePipeline();
    void storedVolumeAppliedAtRender();
    void logarithmicVolumeOff();
    void seekingInHundredNanosecondUnits();
    void reopeningWhilePausedStartsFromTheBeginning();
    void openCloseCyclesLeaveNoCallbackBehind();
    void staleEventsOfAnOldPipelineAreDropped();
    void defaultAudioSinkKeepsTheClock();
    void graphEditWritesDotFiles();

private:
    QTemporaryDir m_dotDir;
};

void MediaGraph::initTestCase()
{
    // GStreamer reads the dot folder once, at its initialisation, which the first graph does.
    QVERIFY(m_dotDir.isValid());
    qputenv("GST_DEBUG_DUMP_DOT_DIR", QFile::encodeName(m_dotDir.path()));
    for (const QString& name : {kClip, kLongClip})
        QVERIFY(!Fixtures::path(name).isEmpty());
}

void MediaGraph::init()
{
    mediatest::UseSilentAudioSink();
}

void MediaGraph::withoutGraphNothingHappens()
{
    Rig rig;
    QCOMPARE(rig.graph.GetGraphState(), GraphState::Uninitialised);
    QCOMPARE(rig.graph.RenderMediaFile(Fixtures::path(kClip)), RenderResult::NoGraph);
    QVERIFY(!rig.graph.PlayGraph());
    QVERIFY(!rig.graph.PauseGraph());
    rig.graph.StopAndClearGraph();
    rig.graph.SetGraphVolume(12345);
    QCOMPARE(rig.graph.Volume(), 10000);
    rig.graph.SetGraphVolume(-3);
    QCOMPARE(rig.graph.Volume(), 0);
    int64_t value = 0;
    QVERIFY(!rig.graph.HasSeeking());
    QVERIFY(!rig.graph.GetDuration(value));
    QVERIFY(!rig.graph.GetCurrentPosition(value));
    QVERIFY(!rig.graph.GetStopPosition(value));
    QVERIFY(!rig.graph.SetPositions(0, -1));
    rig.graph.setActive(false);
    QVERIFY(rig.receiver.log.isEmpty());
}

void MediaGraph::noticesInOrder()
{
    Rig rig;
    rig.graph.setActive(true);
    QCOMPARE(rig.receiver.notices(), QStringList{QStringLiteral("Active 1")});
    QCOMPARE(testsupport::RenderAndWait(rig.graph, Fixtures::path(kClip)), RenderResult::Ok);
    rig.graph.PlayGraph();
    rig.graph.PauseGraph();
    rig.graph.PlayGraph();
    rig.graph.StopAndClearGraph();
    rig.graph.setActive(false);
    const QStringList expected{QStringLiteral("Active 1"),     QStringLiteral("FileRendering"),
                               QStringLiteral("FileRendered"), QStringLiteral("Play"),
                               QStringLiteral("Pause"),        QStringLiteral("Play"),
                               QStringLiteral("Stop"),         QStringLiteral("Active 0")};
    QCOMPARE(rig.receiver.notices(), expected);
    // No event of the pipeline arrives after its take-down.
    const QStringList atTakeDown = rig.receiver.log;
    QTest::qWait(200);
    QCOMPARE(rig.receiver.log, atTakeDown);
}

// The opening asks for play right after the render: the render does not hold the UI
// thread, and its outcome arrives later, with the file rendered notice and the preview
// placed then.
void MediaGraph::renderFinishesAfterThePlayRequest()
{
    Rig rig;
    rig.graph.setActive(true);
    QSignalSpy finished(&rig.graph, &TFilterGraph::renderFinished);
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(rig.graph.RenderMediaFile(Fixtures::path(kClip)), RenderResult::Pending);
    QVERIFY(rig.graph.PlayGraph());
    QCOMPARE(rig.graph.LastRenderResult(), RenderResult::Pending);
    QCOMPARE(rig.receiver.notices(),
             (QStringList{QStringLiteral("Active 1"), QStringLiteral("FileRendering"), QStringLiteral("Play")}));

    QVERIFY(finished.wait(15000));
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().value<RenderResult>(), RenderResult::Ok);
    QCOMPARE(rig.graph.LastRenderResult(), RenderResult::Ok);
    QCOMPARE(rig.receiver.notices().last(), QStringLiteral("FileRendered"));
    QVERIFY(rig.window.Placed());
    QCOMPARE(rig.graph.Inspect().videoStreams, 1);
    QTRY_VERIFY(!mediatest::IsBlack(rig.window.grab().toImage()));
    QCOMPARE(rig.graph.GetGraphState(), GraphState::Playing);
    QVERIFY(rig.waitForComplete(20000));
    QCOMPARE(finished.count(), 1);
}

// A file that cannot be rendered, played at once: the error ends the render, and the
// graph stops although play was asked for, so neither the pause button nor the
// captures have anything to act on.
void MediaGraph::failedRenderLeavesTheGraphStopped()
{
    Rig rig;
    rig.graph.setActive(true);
    QSignalSpy finished(&rig.graph, &TFilterGraph::renderFinished);
    QCOMPARE(rig.graph.RenderMediaFile(Fixtures::path(QStringLiteral("garbage.avi"))), RenderResult::Pending);
    rig.graph.PlayGraph();
    QVERIFY(finished.wait(15000));
    QCOMPARE(finished.first().first().value<RenderResult>(), RenderResult::Failed);
    QCOMPARE(rig.graph.GetGraphState(), GraphState::Stopped);
    QVERIFY(!rig.receiver.notices().contains(QStringLiteral("FileRendered")));
    QTest::qWait(300);
    QCOMPARE(rig.graph.GetGraphState(), GraphState::Stopped);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(rig.frames.count(), 0);
}

void MediaGraph::onlyTheLatestRenderCounts_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<RenderResult>("outcome");
    QTest::newRow("good, then garbage") << kClip << QStringLiteral("garbage.avi") << RenderResult::Failed;
    QTest::newRow("garbage, then good") << QStringLiteral("garbage.avi") << kClip << RenderResult::Ok;
    QTest::newRow("good, then good") << kLongClip << kClip << RenderResult::Ok;
}

// A second render on the same graph, before or after the first one prerolled: what
// the first one's pipeline posted is not taken for the second one's outcome.
void MediaGraph::onlyTheLatestRenderCounts()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(RenderResult, outcome);
    for (const bool waitForFirst : {false, true}) {
        Rig rig;
        rig.graph.setActive(true);
        QSignalSpy finished(&rig.graph, &TFilterGraph::renderFinished);
        QCOMPARE(rig.graph.RenderMediaFile(Fixtures::path(first)), RenderResult::Pending);
        rig.graph.PlayGraph();
        if (waitForFirst) {
            QVERIFY(finished.wait(15000));
            QTest::qSleep(100);  // its later notices are posted; none is delivered yet
        }
        finished.clear();
        QCOMPARE(rig.graph.RenderMediaFile(Fixtures::path(second)), RenderResult::Pending);
        rig.graph.PlayGraph();
        QVERIFY(finished.wait(15000));
        QCOMPARE(finished.first().first().value<RenderResult>(), outcome);
        QCOMPARE(rig.graph.LastRenderResult(), outcome);
        QTest::qWait(200);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(rig.graph.GetGraphState(), outcome == RenderResult::Ok ? GraphState::Playing : GraphState::Stopped);
    }
}

// Closing or reopening while a render goes on: the stop ends it as failed at once;
// a take-down drops it, and nothing of it arrives afterwards.
void MediaGraph::stopOrTakeDownDuringARender()
{
    {
        Rig rig;
        rig.graph.setActive(true);
        QSignalSpy finished(&rig.graph, &TFilterGraph::renderFinished);
        QCOMPARE(rig.graph.RenderMediaFile(Fixtures::path(kClip)), RenderResult::Pending);
        rig.graph.PlayGraph();
        rig.graph.StopAndClearGraph();
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().value<RenderResult>(), RenderResult::Failed);
        QCOMPARE(rig.graph.GetGraphState(), GraphState::Stopped);
        QTest::qWait(300);
        QCOMPARE(finished.count(), 1);
        QVERIFY(!rig.receiver.notices().contains(QStringLiteral("FileRendered")));
        rig.graph.setActive(false);
    }
    Rig rig;
    rig.graph.setActive(true);
    QSignalSpy finished(&rig.graph, &TFilterGraph::renderFinished);
    QCOMPARE(rig.graph.RenderMediaFile(Fixtures::path(kClip)), RenderResult::Pending);
    rig.graph.PlayGraph();
    rig.graph.setActive(false);
    QCOMPARE(rig.graph.LastRenderResult(), RenderResult::NoGraph);
    rig.receiver.log.clear();
    QTest::qWait(300);
    QCOMPARE(finished.count(), 0);
    QVERIFY(rig.receiver.log.isEmpty());
    // The next graph renders as usual.
    QCOMPARE(rig.open(Fixtures::path(kClip)), RenderResult::Ok);
    QCOMPARE(finished.count(), 1);
}

void MediaGraph::stateFollowsTheTargetState()
{
    Rig rig;
    QCOMPARE(rig.graph.GetGraphState(), GraphState::Uninitialised);
    rig.graph.setActive(true);
    QCOMPARE(rig.graph.GetGraphState(), GraphState::Stopped);
    QCOMPARE(rig.graph.RenderMediaFile(Fixtures::path(kLongClip)), RenderResult::Pending);
    QCOMPARE(rig.graph.GetGraphState(), GraphState::Paused);
    QCOMPARE(testsupport::WaitForRender(rig.graph), RenderResult::Ok);
    QCOMPARE(rig.graph.GetGraphState(), GraphState::Paused);
    rig.graph.PlayGraph();
    // The target counts at once, before the pipeline gets there.
    QCOMPARE(rig.graph.GetGraphState(), GraphState::Playing);
    rig.graph.PauseGraph();
    QCOMPARE(rig.graph.GetGraphState(), GraphState::Paused);
    rig.graph.PlayGraph();
    QCOMPARE(rig.graph.GetGraphState(), GraphState::Playing);
    rig.graph.StopAndClearGraph();
    QCOMPARE(rig.graph.GetGraphState(), GraphState::Stopped);
    rig.graph.setActive(false);
    QCOMPARE(rig.graph.GetGraphState(), GraphState::Uninitialised);
}

void MediaGraph::onePipelineClockIsNoClockChange()
{
    // A pipeline selects its clock at its first PLAYING; only a later change is an event.
    Rig rig;
    QCOMPARE(rig.open(Fixtures::path(kLongClip)), RenderResult::Ok);
    rig.graph.PlayGraph();
    QTRY_VERIFY(rig.positionSeconds() > 0.2);
    rig.graph.PauseGraph();
    QTest::qWait(100);
    rig.graph.PlayGraph();
    QTRY_VERIFY(rig.positionSeconds() > 0.5);
    QVERIFY2(!rig.receiver.log.contains(QStringLiteral("event ClockChanged")),
             qPrintable(rig.receiver.log.join(QStringLiteral(", "))));
}

void MediaGraph::volumeReachesThePipeline_data()
{
    QTest::addColumn<int>("volume");
    QTest::addColumn<int>("hundredthsDb");
    QTest::newRow("0") << 0 << -10000;
    QTest::newRow("10") << 10 << -7397;
    QTest::newRow("100") << 100 << -4989;
    QTest::newRow("1000") << 1000 << -2499;
    QTest::newRow("5000") << 5000 << -752;
    QTest::newRow("9999") << 9999 << 0;
    QTest::newRow("10000") << 10000 << 0;
    QTest::newRow("clamped above") << 30000 << 0;
}

void MediaGraph::volumeReachesThePipeline()
{
    QFETCH(int, volume);
    QFETCH(int, hundredthsDb);
    const double expected = hundredthsDb <= -10000 ? 0.0 : std::pow(10.0, hundredthsDb / 2000.0);
    Rig rig;
    QCOMPARE(rig.open(Fixtures::path(kClip)), RenderResult::Ok);
    rig.graph.PlayGraph();
    rig.graph.PauseGraph();
    // While paused the change takes effect at once.
    rig.graph.SetGraphVolume(volume);
    QVERIFY2(std::abs(rig.graph.Inspect().amplitude - expected) < 1e-6,
             qPrintable(QString::number(rig.graph.Inspect().amplitude, 'g', 10)));
}

void MediaGraph::storedVolumeAppliedAtRender()
{
    Rig rig;
    rig.graph.SetGraphVolume(1000);
    rig.graph.setActive(true);
    // The pipeline starts at full volume until the render applies the stored one.
    QCOMPARE(rig.graph.Inspect().amplitude, 1.0);
    QCOMPARE(testsupport::RenderAndWait(rig.graph, Fixtures::path(kClip)), RenderResult::Ok);
    QVERIFY(std::abs(rig.graph.Inspect().amplitude - std::pow(10.0, -2499 / 2000.0)) < 1e-6);
    // A new graph gets the stored volume again.
    rig.graph.setActive(false);
    QCOMPARE(rig.open(Fixtures::path(kClip)), RenderResult::Ok);
    QVERIFY(std::abs(rig.graph.Inspect().amplitude - std::pow(10.0, -2499 / 2000.0)) < 1e-6);
}

void MediaGraph::logarithmicVolumeOff()
{
    Rig rig;
    rig.graph.LogarithmicVolume = false;
    QCOMPARE(rig.open(Fixtures::path(kClip)), RenderResult::Ok);
    rig.graph.SetGraphVolume(8000);
    QVERIFY(std::abs(rig.graph.Inspect().amplitude - std::pow(10.0, -2000 / 2000.0)) < 1e-6);
}

void MediaGraph::seekingInHundredNanosecondUnits()
{
    Rig rig;
    QCOMPARE(rig.open(Fixtures::path(kClip)), RenderResult::Ok);
    QVERIFY(rig.graph.HasSeeking());
    int64_t duration = 0, stop = 0, position = -1;
    QVERIFY(rig.graph.GetDuration(duration));
    QVERIFY2(std::abs(duration - 2 * kUnitsPerSecond) <= kUnitsPerSecond / 10, qPrintable(QString::number(duration)));
    QVERIFY(rig.graph.GetStopPosition(stop));
    QCOMPARE(stop, duration);
    QVERIFY(rig.graph.GetCurrentPosition(position));
    QVERIFY(position >= 0 && position < kUnitsPerSecond / 10);

    // An accurate seek while paused: the position and the frame grabbed are there.
    const int framesBefore = rig.frames.count();
    QVERIFY(rig.graph.SetPositions(kUnitsPerSecond, stop));
    QTRY_VERIFY(rig.frames.count() > framesBefore);
    QVERIFY(rig.graph.GetCurrentPosition(position));
    QVERIFY2(std::abs(position - kUnitsPerSecond) <= kUnitsPerSecond / 20, qPrintable(QString::number(position)));
    QVERIFY(std::abs(rig.frames.times().back() - 1.0) < 0.05);
    QCOMPARE(rig.graph.GetGraphState(), GraphState::Paused);

    // A new stop position is kept; the stop passed back unchanged keeps it.
    QVERIFY(rig.graph.SetPositions(kUnitsPerSecond / 2, kUnitsPerSecond * 3 / 2));
    QVERIFY(rig.graph.GetStopPosition(stop));
    QCOMPARE(stop, kUnitsPerSecond * 3 / 2);
    QVERIFY(rig.graph.SetPositions(kUnitsPerSecond / 4, stop));
    QVERIFY(rig.graph.GetStopPosition(stop));
    QCOMPARE(stop, kUnitsPerSecond * 3 / 2);

    // Playing on from there ends at the stop position.
    rig.graph.PlayGraph();
    QVERIFY(rig.waitForComplete(10000));
    QVERIFY(rig.frames.times().back() < 1.5 + 0.05);
}

void MediaGraph::reopeningWhilePausedStartsFromTheBeginning()
{
    Rig rig;
    const QString file = Fixtures::path(kLongClip);
    QCOMPARE(rig.open(file), RenderResult::Ok);
    rig.graph.PlayGraph();
    QTRY_VERIFY_WITH_TIMEOUT(rig.positionSeconds() > 0.8, 10000);
    rig.graph.PauseGraph();
    QCOMPARE(rig.graph.GetGraphState(), GraphState::Paused);

    // The opening's steps: take down (not stopped first), set up, render, play.
    rig.graph.setActive(false);
    QCOMPARE(rig.open(file), RenderResult::Ok);
    QVERIFY(rig.positionSeconds() >= 0.0 && rig.positionSeconds() < 0.1);
    QVERIFY(std::abs(rig.frames.times().back()) < 1e-6);
    rig.graph.PlayGraph();
    QCOMPARE(rig.graph.GetGraphState(), GraphState::Playing);
    QTRY_VERIFY(rig.positionSeconds() > 0.1);
}

void MediaGraph::openCloseCyclesLeaveNoCallbackBehind()
{
    Rig rig;
    const QString file = Fixtures::path(kLongClip);
    rig.frames.delayMs = 2;  // frames still in the grabber while the UI thread takes down
    int framesAtActive0 = -1;
    rig.receiver.onEntry = [&](const QString& entry) {
        if (entry == QLatin1String("Active 0"))
            framesAtActive0 = rig.frames.count();
    };
    for (int cycle = 0; cycle < 50; ++cycle) {
        QCOMPARE(rig.open(file), RenderResult::Ok);
        QVERIFY(rig.grabber.IsAttached());
        rig.graph.PlayGraph();
        const int framesAtPlay = rig.frames.count();
        QTRY_VERIFY(rig.frames.count() > framesAtPlay);
        QVERIFY(rig.grabber.GetConnectedMediaType().has_value());
        rig.graph.setActive(false);
        // The grabber is let go of: not attached, and the format it was connected with forgotten.
        QVERIFY(!rig.grabber.IsAttached());
        QVERIFY(!rig.grabber.GetConnectedMediaType().has_value());

        // Only a frame already inside the frame sink at the start of the take-down
        // may finish after it (the grabber's detach waits for it); none starts later.
        const int framesAtTakeDown = rig.frames.count();
        QVERIFY2(framesAtTakeDown - framesAtActive0 <= 1,
                 qPrintable(QStringLiteral("%1 frames after Active 0").arg(framesAtTakeDown - framesAtActive0)));
        const uint64_t presentedAtTakeDown = rig.window.Renderer()->PresentedCount();
        const QStringList logAtTakeDown = rig.receiver.log;
        QTest::qWait(20);
        QCOMPARE(rig.frames.count(), framesAtTakeDown);
        QCOMPARE(rig.window.Renderer()->PresentedCount(), presentedAtTakeDown);
        QCOMPARE(rig.receiver.log, logAtTakeDown);
        QCOMPARE(rig.receiver.log.last(), QStringLiteral("Active 0"));
        QVERIFY(!rig.window.Placed());
    }
    const int frames = rig.frames.count();
    QTest::qWait(300);
    QCOMPARE(rig.frames.count(), frames);
    QCOMPARE(rig.receiver.log.last(), QStringLiteral("Active 0"));
    QVERIFY(mediatest::IsBlack(rig.window.grab().toImage()));
}

void MediaGraph::staleEventsOfAnOldPipelineAreDropped()
{
    Rig rig;
    // The first pipeline reports errors (a file with no media), and its events are
    // still queued when it is taken down and the next one comes up.
    QCOMPARE(rig.open(Fixtures::path(QStringLiteral("garbage.avi"))), RenderResult::Failed);
    rig.graph.PlayGraph();
    QTest::qSleep(200);  // the errors are posted; nothing is delivered while the UI thread sleeps
    rig.graph.setActive(false);
    QCOMPARE(rig.open(Fixtures::path(kClip)), RenderResult::Ok);
    rig.receiver.log.clear();
    QTest::qWait(200);
    QVERIFY2(!rig.receiver.log.contains(QStringLiteral("event ErrorAbort")),
             qPrintable(rig.receiver.log.join(QStringLiteral(", "))));
}

void MediaGraph::defaultAudioSinkKeepsTheClock()
{
    // The sink a user gets: autoaudiosink, which on a machine without sound falls
    // back to a sink that still keeps time.
    qunsetenv("OSTREVIN_AUDIO_SINK");
    Rig rig;
    QCOMPARE(rig.open(Fixtures::path(kClip)), RenderResult::Ok);
    QCOMPARE(rig.graph.Inspect().audioStreams, 1);
    QElapsedTimer clock;
    clock.start();
    rig.graph.PlayGraph();
    QVERIFY(rig.waitForComplete(20000));
    // Two seconds of media took at least about two seconds: playback kept to the clock.
    QVERIFY2(clock.elapsed() >= 1800, qPrintable(QStringLiteral("%1 ms").arg(clock.elapsed())));
    QVERIFY(rig.frames.count() >= 45);
}

void MediaGraph::graphEditWritesDotFiles()
{
    const QDir dir(m_dotDir.path());
    const auto dots = [&] { return dir.entryList({QStringLiteral("FilterGraph-*.dot")}, QDir::Files); };
    {
        Rig rig;
        rig.graph.GraphEdit = false;
        const int before = int(dots().size());
        QCOMPARE(rig.open(Fixtures::path(kClip)), RenderResult::Ok);
        rig.graph.PlayGraph();
        QTest::qWait(300);
        QCOMPARE(int(dots().size()), before);
    }
    Rig rig;
    QCOMPARE(rig.open(Fixtures::path(kClip)), RenderResult::Ok);
    const QStringList rendered = dots().filter(QStringLiteral("-rendered"));
    QVERIFY(!rendered.isEmpty());
    QFile dot(dir.filePath(rendered.last()));
    QVERIFY(dot.open(QIODevice::ReadOnly));
    const QByteArray text = dot.readAll();
    // The graph as built: our video sink with the grabber's place in it.
    QVERIFY(text.contains("SampleGrabber"));
    QVERIFY(text.contains("VideoSinkBin"));
    rig.graph.PlayGraph();
    QTRY_VERIFY(!dots().filter(QStringLiteral("-state")).isEmpty());
}

QTEST_MAIN(MediaGraph)
#include "tst_media_graph.moc"
