// Exact frames in every container: seeks while paused and while playing land on the
// frame at their target (the last frame for the end), positions count from the first
// frame, and a paused seek's position names the frame it shows. Real pipelines on
// frame-numbered clips of the twelve types.
#include "Fixtures.h"
#include "MediaTestKit.h"
#include "media/FilterGraph.h"
#include "media/MediaInit.h"

#include <QTest>
#include <algorithm>
#include <mutex>
#include <vector>

using media::GraphState;
using media::TFilterGraph;

namespace {

constexpr int64_t kUnitsPerSecond = 10'000'000;  // 100-ns units
constexpr int64_t kFrameUnits = kUnitsPerSecond / 25;
constexpr int kLastFrame = 249;

// The frame numbers the grabber delivered, in order.
class IndexRecorder {
public:
    void Install(media::TSampleGrabber& grabber)
    {
        grabber.SetOnBuffer([this](media::TSampleGrabber* sender, double, const media::FrameBuffer& buffer) {
            const std::optional<media::ConnectedFormat> format = sender->GetConnectedMediaType();
            const QByteArray frame = mediatest::FrameBytes(*sender, buffer);
            int index = -1;
            if (format && format->height > 0) {
                index = Fixtures::numberedFrameIndex(frame, format->width, format->height,
                                                     static_cast<int>(format->sizeImage) / format->height);
            }
            std::lock_guard lock(m_mutex);
            m_indices.push_back(index);
            m_lastFrame = frame;
        });
    }
    QByteArray lastFrame() const
    {
        std::lock_guard lock(m_mutex);
        return m_lastFrame;
    }
    int count() const
    {
        std::lock_guard lock(m_mutex);
        return static_cast<int>(m_indices.size());
    }
    int at(int n) const
    {
        std::lock_guard lock(m_mutex);
        return n < static_cast<int>(m_indices.size()) ? m_indices[static_cast<size_t>(n)] : -2;
    }
    int last() const
    {
        std::lock_guard lock(m_mutex);
        return m_indices.empty() ? -2 : m_indices.back();
    }

private:
    mutable std::mutex m_mutex;  // streaming thread (delivery) and UI thread (test reads)
    std::vector<int> m_indices;
    QByteArray m_lastFrame;
};

// One move of a frame hunt and the frame it must show (-1: any, it is not looked at).
struct Move {
    enum Kind {
        SeekTo,     // a paused seek to frame `arg`, or to the stop position for -1
        Step,       // a step by `arg` (+1, -1), from playing or paused
        Play,       // continue: the frames that follow start at the frame shown
        Pause,      // pause while playing, after at least `arg` frames
        FreshSeek,  // an exact seek to the frame shown: the very same bytes come again
    };
    Kind kind;
    int arg;
    int frame;
};

using Hunt = std::vector<Move>;

// Frame hunts on the clips (key frames at 0, 25, 50, ...): steps forward and back
// across key frames, steps back into frames decoded before a paused seek's target
// (kept) and into frames before a playing seek (not kept: an exact seek), the first
// and the last frame, and play after steps.
const std::vector<std::pair<const char*, Hunt>> kHunts{
    {"back over a key frame after a paused seek",
     {{Move::SeekTo, 27, 27},
      {Move::Step, -1, 26},
      {Move::Step, -1, 25},
      {Move::Step, -1, 24},
      {Move::FreshSeek, 0, 24},
      {Move::Step, -1, 23},
      {Move::Step, 1, 24},
      {Move::Step, 1, 25},
      {Move::Step, 1, 26},
      {Move::Step, 1, 27},
      {Move::Step, 1, 28},
      {Move::FreshSeek, 0, 28}}},
    {"forward over a key frame and back",
     {{Move::SeekTo, 47, 47},
      {Move::Step, 1, 48},
      {Move::Step, 1, 49},
      {Move::Step, 1, 50},
      {Move::Step, 1, 51},
      {Move::FreshSeek, 0, 51},
      {Move::Step, -1, 50},
      {Move::Step, -1, 49},
      {Move::FreshSeek, 0, 49}}},
    {"the first frame",
     {{Move::SeekTo, 2, 2},
      {Move::Step, -1, 1},
      {Move::Step, -1, 0},
      {Move::Step, -1, 0},
      {Move::FreshSeek, 0, 0},
      {Move::Step, 1, 1}}},
    {"the last frame",
     {{Move::SeekTo, -1, kLastFrame},
      {Move::Step, 1, kLastFrame},
      {Move::Step, -1, kLastFrame - 1},
      {Move::Step, -1, kLastFrame - 2},
      {Move::Step, 1, kLastFrame - 1},
      {Move::Step, 1, kLastFrame},
      {Move::Step, 1, kLastFrame},
      {Move::FreshSeek, 0, kLastFrame}}},
    {"play after steps, steps after play",
     {{Move::SeekTo, 60, 60},
      {Move::Step, -1, 59},
      {Move::Step, -1, 58},
      {Move::Play, 0, -1},
      {Move::Pause, 5, -1},
      {Move::Step, -1, -1},
      {Move::Step, -1, -1},
      {Move::FreshSeek, 0, -1},
      {Move::Step, 1, -1},
      {Move::Play, 0, -1}}},
};

struct Target {
    const char* what;
    int64_t units;  // -1: the stop position
    int frame;
};

// First frame, a key frame, between key frames, between two frames, the last frame, the
// stop position, and back near the start.
const std::vector<Target> kTargets{
    {"first frame", 0, 0},
    {"1.818 s", 18'181'818, 45},
    {"key frame", 3 * kUnitsPerSecond, 75},
    {"between two frames", 50'200'000, 125},
    {"a millisecond before a frame", 80'390'000, 200},
    {"back to 0.5 s", 5'000'000, 12},
    {"last frame", 99'600'000, kLastFrame},
    {"stop position", -1, kLastFrame},
};

int CountOf(const QStringList& log, const QString& entry)
{
    return static_cast<int>(log.count(entry));
}

}  // namespace

class TestExactFrames : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        media::InitializeMedia(nullptr, nullptr);
        mediatest::UseSilentAudioSink();
    }

    void seeks_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("paused");
        for (const QString& name : Fixtures::numberedVideos()) {
            QTest::newRow(qPrintable(name + QStringLiteral(" paused"))) << name << true;
            QTest::newRow(qPrintable(name + QStringLiteral(" playing"))) << name << false;
        }
    }

    void seeks()
    {
        QFETCH(QString, file);
        QFETCH(bool, paused);
        const QString path = Fixtures::path(file);
        QVERIFY(!path.isEmpty());
        IndexRecorder indices;  // declared first: outlives the rig, whose graph may deliver until it is taken down
        mediatest::Rig rig;
        indices.Install(rig.grabber);
        QCOMPARE(rig.open(path), media::RenderResult::Ok);

        // Rendered: the first frame is there, at position 0, and the length is known.
        QTRY_COMPARE_WITH_TIMEOUT(indices.count() > 0, true, 5000);
        QCOMPARE(indices.at(0), 0);
        int64_t position = -1;
        QVERIFY(rig.graph.GetCurrentPosition(position));
        QCOMPARE(position, 0);
        int64_t duration = 0;
        QVERIFY(rig.graph.GetDuration(duration));
        QVERIFY2(duration > 98 * kUnitsPerSecond / 10 && duration < 102 * kUnitsPerSecond / 10,
                 qPrintable(QString::number(duration)));

        if (paused) {
            rig.graph.PauseGraph();
        } else {
            rig.graph.PlayGraph();
            QTRY_VERIFY_WITH_TIMEOUT(indices.count() > 3, 5000);
        }

        for (const Target& target : kTargets) {
            int64_t stop = 0;
            QVERIFY(rig.graph.GetStopPosition(stop));
            const int64_t units = target.units < 0 ? stop : target.units;
            const int settled = CountOf(rig.receiver.log, QStringLiteral("event PositionSettled"));
            const int before = indices.count();
            QVERIFY2(rig.graph.SetPositions(units, -1), target.what);
            const int returned = indices.count();
            // The first frame after the seek is the target's. While playing, the frames
            // that came while the seek was being made still follow the earlier ones.
            int first = before;
            if (!paused)
                while (first < returned && before > 0 &&
                       indices.at(first) == indices.at(before - 1) + first - before + 1)
                    ++first;
            QTRY_VERIFY2_WITH_TIMEOUT(indices.count() > first, target.what, 10000);
            QVERIFY2(indices.at(first) == target.frame, qPrintable(QStringLiteral("%1: frame %2, expected %3")
                                                                       .arg(QLatin1String(target.what))
                                                                       .arg(indices.at(first))
                                                                       .arg(target.frame)));
            if (!paused)
                continue;
            // Paused: the frame stays, and the position names its time.
            QTRY_VERIFY2_WITH_TIMEOUT(CountOf(rig.receiver.log, QStringLiteral("event PositionSettled")) > settled,
                                      target.what, 10000);
            QCOMPARE(indices.count(), before + 1);
            QVERIFY(rig.graph.GetCurrentPosition(position));
            QVERIFY2(std::abs(position - target.frame * kFrameUnits) <= kFrameUnits / 8,
                     qPrintable(QStringLiteral("%1: position %2").arg(QLatin1String(target.what)).arg(position)));
        }
    }

    // Steps, paused, forward and back across the key frame at 25: consecutive frames,
    // and the position names each.
    void steps_data()
    {
        QTest::addColumn<QString>("file");
        // numbered.vob's own times are wrong around its key frames: ffmpeg's VOB writer
        // stamps a key frame one frame late, the frames after it follow, and the next
        // stamp gives two frames one time; a step by time skips a frame there. The same
        // video multiplexed by mplex carries the right times.
        for (const QString& name : Fixtures::numberedVideos())
            if (!name.endsWith(QLatin1String(".vob")))
                QTest::newRow(qPrintable(name)) << name;
        QTest::newRow("numbered-mplex.vob") << QStringLiteral("numbered-mplex.vob");
    }

    void steps()
    {
        QFETCH(QString, file);
        const QString path = Fixtures::path(file);
        QVERIFY(!path.isEmpty());
        IndexRecorder indices;  // declared first: outlives the rig, whose graph may deliver until it is taken down
        mediatest::Rig rig;
        indices.Install(rig.grabber);
        QCOMPARE(rig.open(path), media::RenderResult::Ok);
        // A step while playing pauses first.
        rig.graph.PlayGraph();
        QTRY_VERIFY_WITH_TIMEOUT(indices.count() > 3, 5000);
        const int settledBefore = CountOf(rig.receiver.log, QStringLiteral("event PositionSettled"));
        QVERIFY(rig.graph.SetPositions(20 * kFrameUnits, -1));
        QTRY_COMPARE_WITH_TIMEOUT(indices.count() > 0 && indices.last() >= 20, true, 10000);
        // That seek's notice first, so that it is not taken for the step's.
        QTRY_VERIFY_WITH_TIMEOUT(CountOf(rig.receiver.log, QStringLiteral("event PositionSettled")) > settledBefore,
                                 10000);
        const auto step = [&](int direction) {
            const int settled = CountOf(rig.receiver.log, QStringLiteral("event PositionSettled"));
            const int before = indices.count();
            if (!rig.graph.StepFrame(direction))
                return -3;
            if (!QTest::qWaitFor(
                    [&] { return CountOf(rig.receiver.log, QStringLiteral("event PositionSettled")) > settled; },
                    10000))
                return -4;
            return indices.count() > before ? indices.last() : -5;
        };
        int expected = step(1);
        QVERIFY2(expected > 20, qPrintable(QString::number(expected)));
        QCOMPARE(rig.graph.GetGraphState(), GraphState::Paused);
        for (int i = 0; i < 8; ++i) {
            ++expected;
            QCOMPARE(step(1), expected);
        }
        for (int i = 0; i < 10; ++i) {
            --expected;
            QCOMPARE(step(-1), expected);
            int64_t position = -1;
            QVERIFY(rig.graph.GetCurrentPosition(position));
            QVERIFY(std::abs(position - expected * kFrameUnits) <= kFrameUnits / 8);
        }
    }

    // Frame hunts (kHunts), paused unless a move plays: each move shows its frame and the
    // position names it; a step from a frame shows the frame next to it; a step's frame is
    // byte for byte the frame an exact seek to it shows.
    void hunts_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("hunt_");  // in kHunts
        for (const QString& name : Fixtures::numberedVideos())
            if (!name.endsWith(QLatin1String(".vob")))  // see steps_data
                for (size_t n = 0; n < kHunts.size(); ++n)
                    QTest::newRow(qPrintable(name + QLatin1Char(' ') + QLatin1String(kHunts[n].first)))
                        << name << static_cast<int>(n);
    }

    void hunts()
    {
        QFETCH(QString, file);
        QFETCH(int, hunt_);
        const Hunt& hunt = kHunts[static_cast<size_t>(hunt_)].second;
        const QString path = Fixtures::path(file);
        QVERIFY(!path.isEmpty());
        IndexRecorder indices;  // declared first: outlives the rig, whose graph may deliver until it is taken down
        mediatest::Rig rig;
        indices.Install(rig.grabber);
        QCOMPARE(rig.open(path), media::RenderResult::Ok);
        QTRY_COMPARE_WITH_TIMEOUT(indices.count() > 0, true, 5000);
        rig.graph.PauseGraph();
        const auto settledCount = [&] { return CountOf(rig.receiver.log, QStringLiteral("event PositionSettled")); };
        // Waits for the request's frame; the index shown, or a negative code.
        const auto settle = [&](int settled, int before) {
            if (!QTest::qWaitFor([&] { return settledCount() > settled && indices.count() > before; }, 10000))
                return -4;
            return indices.last();
        };
        int shown = indices.last();
        for (size_t n = 0; n < hunt.size(); ++n) {
            const Move& move = hunt[n];
            const QString where = QStringLiteral("move %1").arg(n);
            const int settled = settledCount();
            const int before = indices.count();
            const QByteArray bytesBefore = indices.lastFrame();
            int got = -1;
            switch (move.kind) {
                case Move::SeekTo: {
                    int64_t units = move.arg * kFrameUnits;
                    if (move.arg < 0)
                        QVERIFY(rig.graph.GetStopPosition(units));
                    QVERIFY(rig.graph.SetPositions(units, -1));
                    got = settle(settled, before);
                    break;
                }
                case Move::FreshSeek:
                    QVERIFY(rig.graph.SetPositions(shown * kFrameUnits, -1));
                    got = settle(settled, before);
                    QVERIFY2(indices.lastFrame() == bytesBefore, qPrintable(where));
                    break;
                case Move::Step: {
                    const bool playing = rig.graph.GetGraphState() == GraphState::Playing;
                    QVERIFY(rig.graph.StepFrame(move.arg));
                    got = settle(settled, before);
                    QCOMPARE(rig.graph.GetGraphState(), GraphState::Paused);
                    // From playing, the frame shown when the step came is the one it starts from.
                    if (!playing && move.frame < 0)
                        QVERIFY2(got == std::clamp(shown + move.arg, 0, kLastFrame),
                                 qPrintable(QStringLiteral("%1: %2 after %3").arg(where).arg(got).arg(shown)));
                    break;
                }
                case Move::Play: {
                    QVERIFY(rig.graph.PlayGraph());
                    // The frames from here on run on from the frame shown (or show it again first).
                    QTRY_VERIFY_WITH_TIMEOUT(indices.count() > before + 3, 10000);
                    const int first = indices.at(before) == shown ? before + 1 : before;
                    QVERIFY2(
                        indices.at(first) == shown + 1,
                        qPrintable(QStringLiteral("%1: %2 after %3").arg(where).arg(indices.at(first)).arg(shown)));
                    QVERIFY(indices.at(first + 1) == shown + 2);
                    got = indices.last();
                    break;
                }
                case Move::Pause:
                    QTRY_VERIFY_WITH_TIMEOUT(indices.count() > before + move.arg, 10000);
                    rig.graph.PauseGraph();
                    QTRY_COMPARE_WITH_TIMEOUT(rig.graph.GetGraphState(), GraphState::Paused, 5000);
                    QTest::qWait(100);  // the pause's frame, if any
                    got = indices.last();
                    break;
            }
            QVERIFY2(got >= 0, qPrintable(QStringLiteral("%1: code %2").arg(where).arg(got)));
            if (move.frame >= 0)
                QVERIFY2(got == move.frame,
                         qPrintable(QStringLiteral("%1: frame %2, expected %3").arg(where).arg(got).arg(move.frame)));
            shown = got;
            if (move.kind != Move::Play && move.kind != Move::Pause) {
                // Paused: the position names the frame shown.
                int64_t position = -1;
                QVERIFY(rig.graph.GetCurrentPosition(position));
                QVERIFY2(std::abs(position - shown * kFrameUnits) <= kFrameUnits / 8,
                         qPrintable(QStringLiteral("%1: position %2").arg(where).arg(position)));
            }
        }
    }
};

QTEST_MAIN(TestExactFrames)
#include "tst_media_exact_frames.moc"
