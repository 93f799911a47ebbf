// A valid file on a slow disk or share: its bytes come slowly, so its render takes
// longer than a stalled one would be given, yet it keeps showing progress. The slow
// source is a named pipe in place of the file, fed by a thread of the test at the
// rate a row asks for; the window opens it as it opens any file.
#include "BuildKind.h"
#include "FileBytes.h"
#include "Fixtures.h"
#include "GapMeter.h"
#include "RobustWindow.h"

#include "media/FilterGraph.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using media::GraphState;
using media::TFilterGraph;

namespace {

// Feeds a file's bytes into a named pipe: the first `slowBytes` in pieces of
// `pieceBytes` every `pieceMs`, then the rest at once, then closes the pipe.
class SlowFeeder {
public:
    SlowFeeder(const QString& fifo, QByteArray bytes, int slowBytes, int pieceBytes, int pieceMs)
        : m_bytes(std::move(bytes))
    {
        // Held open for reading too, the pipe never blocks an open and never loses its
        // bytes while the source closes it and opens it again (it does, once, at start).
        m_fd = ::open(QFile::encodeName(fifo).constData(), O_RDWR | O_CLOEXEC);
        if (m_fd >= 0)
            m_thread = std::thread([this, slowBytes, pieceBytes, pieceMs] { Feed(slowBytes, pieceBytes, pieceMs); });
    }
    ~SlowFeeder()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_fd >= 0)
            ::close(m_fd);
    }
    SlowFeeder(const SlowFeeder&) = delete;
    SlowFeeder& operator=(const SlowFeeder&) = delete;

    bool opened() const { return m_fd >= 0; }
    bool done() const { return m_done; }

private:
    void Feed(int slowBytes, int pieceBytes, int pieceMs)
    {
        qsizetype at = 0;
        while (!m_stop && at < m_bytes.size()) {
            const qsizetype piece = at < slowBytes ? pieceBytes : m_bytes.size() - at;
            const ssize_t written =
                ::write(m_fd, m_bytes.constData() + at, size_t(std::min(piece, m_bytes.size() - at)));
            if (written <= 0)
                break;
            at += written;
            if (at < slowBytes)
                std::this_thread::sleep_for(std::chrono::milliseconds(pieceMs));
        }
        // The end of the file: the source reads to the end of the pipe once no writer is left.
        ::close(m_fd);
        m_fd = -1;
        m_done = true;
    }

    QByteArray m_bytes;
    std::atomic<int> m_fd{-1};
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

}  // namespace

class TestSlowSource : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void slowFileStillRenders_data();
    void slowFileStillRenders();

private:
    QTemporaryDir m_dir;
};

void TestSlowSource::initTestCase()
{
    QVERIFY(m_dir.isValid());
    qputenv("OSTREVIN_AUDIO_SINK", "fakesink sync=true");
}

void TestSlowSource::slowFileStillRenders_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<int>("slowBytes");
    QTest::addColumn<int>("pieceBytes");
    QTest::addColumn<int>("pieceMs");
    QTest::addColumn<int>("heldMs");  // at least this long before the first frame can be whole

    // Raw 160 x 120 BGR frames of 57,600 bytes: the first one is whole only after
    // more than 7 s at 8 KiB/s, every 4-KiB read of the source a sign of progress.
    QTest::newRow("raw AVI, 64 KiB over 8 s") << QStringLiteral("bgr-raw.avi") << 65536 << 1024 << 125 << 6500;
    // Bigger, rarer pieces: 4 KiB a second, a read of the source each time.
    QTest::newRow("raw AVI, 4 KiB a second") << QStringLiteral("bgr-raw.avi") << 65536 << 4096 << 1000 << 13000;
}

void TestSlowSource::slowFileStillRenders()
{
    QFETCH(QString, fixture);
    QFETCH(int, slowBytes);
    QFETCH(int, pieceBytes);
    QFETCH(int, pieceMs);
    QFETCH(int, heldMs);

    const QByteArray bytes = testsupport::ReadFileBytes(Fixtures::path(fixture));
    QVERIFY(bytes.size() > slowBytes);
    const QString fifo = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_') + ".avi");
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);

    QTemporaryDir settings;
    RobustWindow window(settings.path());
    TFrmMain& w = window.w();
    SlowFeeder feeder(fifo, bytes, slowBytes, pieceBytes, pieceMs);
    QVERIFY(feeder.opened());
    GapMeter meter;
    QElapsedTimer clock;
    clock.start();
    window.Open(fifo);
    meter.Start();

    QTRY_VERIFY_WITH_TIMEOUT(w.FilterGraph->LastRenderResult() != media::RenderResult::Pending,
                             (heldMs + 15000) * BuildKind::kSlowdown);
    const qint64 rendered = clock.elapsed();
    QCOMPARE(w.FilterGraph->LastRenderResult(), media::RenderResult::Ok);
    // The row held the file back past the time a stalled render is given.
    QVERIFY2(rendered >= heldMs, qPrintable(QStringLiteral("rendered after %1 ms").arg(rendered)));
    const Fixtures::Info info = Fixtures::info(fixture);
    QTRY_COMPARE_WITH_TIMEOUT(window.CurrentPictureSize(), QSize(info.width, info.height), 10000);
    QCOMPARE(w.FilterGraph->GetGraphState(), GraphState::Playing);
    QTRY_VERIFY_WITH_TIMEOUT(feeder.done(), 30000);
    const qint64 gap = meter.Stop();
    QVERIFY2(gap <= 100 * BuildKind::kSlowdown,
             qPrintable(QStringLiteral("the window did not answer for %1 ms").arg(gap)));
    QCOMPARE(window.errors.texts(), QStringList());
    std::printf("%s: rendered after %lld ms, longest gap %lld ms\n", QTest::currentDataTag(),
                static_cast<long long>(rendered), static_cast<long long>(gap));
}

QTEST_MAIN(TestSlowSource)
#include "tst_robust_slow_source.moc"
