// Teardown storm: cycles of opening a playing file, capturing, bursting, pausing,
// seeking and reopening or closing the window, each at a random moment (seeded; the
// seed is printed). No crash, no deadlock (a watchdog ends the process if the UI
// thread stops answering), no error box, and resident memory after the warm-up
// growing by at most 1 MB.
//
//   OSTREVIN_STORM_CYCLES  number of cycles (default 60)
//   OSTREVIN_STORM_SEED    the seed: a number, or "random" for a fresh one (default kDefaultSeed,
//                          so that a failing run repeats as it was)
//   OSTREVIN_STORM_TRACE   when set, memory in use is printed at every close
#include "BuildKind.h"
#include "PictureFiles.h"
#include "ResidentMemory.h"
#include "RobustWindow.h"
#include "Watchdog.h"

#include "Fixtures.h"
#include "media/DSTrackBar.h"
#include "media/FilterGraph.h"
#include "ui/SpinEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <optional>

using media::GraphState;

namespace {

constexpr int64_t kAllowedGrowth = 1024 * 1024;
constexpr quint32 kDefaultSeed = 2059835871u;

// OSTREVIN_STORM_SEED: unset or empty gives the fixed default, "random" a fresh seed,
// a number that seed; nullopt for anything else.
std::optional<quint32> StormSeed()
{
    const QByteArray text = qgetenv("OSTREVIN_STORM_SEED").trimmed();
    if (text.isEmpty())
        return kDefaultSeed;
    if (text == "random")
        return QRandomGenerator::system()->generate();
    bool ok = false;
    const quint32 seed = text.toUInt(&ok, 0);
    return ok ? std::optional<quint32>(seed) : std::nullopt;
}

int EnvInt(const char* name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok ? value : fallback;
}

// Files the storm opens: the common types, raw frames of two sizes, sound only, and
// a file that cannot be rendered at all.
QStringList StormFiles()
{
    QStringList files;
    for (const char* name : {"clip-10s.mkv", "clip.mp4", "clip.avi", "clip.webm", "clip.mpg", "clip.wmv", "bgr-raw.avi",
                             "bgr-raw-odd.avi", "audio-only.mkv", "garbage.avi"})
        files << Fixtures::path(QString::fromLatin1(name));
    return files;
}

}  // namespace

class TestStorm : public QObject {
    Q_OBJECT
private slots:
    void storm();

private:
    // One cycle: open, then a few actions at random moments, then maybe close.
    void Cycle(int index);
    void Wait(int maxMs) { QTest::qWait(static_cast<int>(m_random.bounded(maxMs + 1))); }
    // Closes the window (FormClose), destroys it and builds a new one, saving into the out folder.
    void Rebuild();
    void CheckSingleCapture();

    QRandomGenerator m_random;
    QStringList m_files;
    QTemporaryDir m_settingsDir;
    QTemporaryDir m_outDir;
    std::unique_ptr<RobustWindow> m_h;
    std::unique_ptr<Watchdog> m_watchdog;
    int m_closes = 0;
    const bool m_trace = qEnvironmentVariableIsSet("OSTREVIN_STORM_TRACE");
};

void TestStorm::Rebuild()
{
    m_h->Rebuild();
    TFrmMain& w = m_h->w();
    w.edFileDir->setText(m_outDir.path());
    w.spPicNum->setValue(5);
    w.spPicTime->setValue(60);
    ++m_closes;
    // A new window holds no graph: the readings are comparable from close to close.
    if (m_trace) {
        std::printf("storm: close %d: %lld KiB in use\n", m_closes,
                    static_cast<long long>(ResidentMemory::BytesInUse() / 1024));
        std::fflush(stdout);
    }
}

void TestStorm::CheckSingleCapture()
{
    TFrmMain& w = m_h->w();
    // No picture file before the click: one there after it is this capture's.
    QDir out(m_outDir.path());
    for (const QString& name : out.entryList(QDir::Files))
        QVERIFY(out.remove(name));
    const GraphState before = w.FilterGraph->GetGraphState();
    QTest::mouseClick(w.btnGetPic, Qt::LeftButton);
    const GraphState after = w.FilterGraph->GetGraphState();
    const bool capturing = before == after && (before == GraphState::Paused || before == GraphState::Playing);
    if (capturing) {
        QCOMPARE(w.lstFn->count(), 1);
        QCOMPARE(out.entryList(QDir::Files), QStringList{QFileInfo(w.lstFn->item(0)->text()).fileName()});
        const QString problem = PictureFiles::Problem(w.lstFn->item(0)->text());
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    } else if (before == after) {
        QCOMPARE(w.lstFn->count(), 0);
        QVERIFY(out.isEmpty());
    }
}

void TestStorm::Cycle(int index)
{
    m_watchdog->Doing(QByteArray("cycle ") + QByteArray::number(index));
    TFrmMain& w = m_h->w();
    m_h->Open(m_files.at(static_cast<int>(m_random.bounded(m_files.size()))));
    Wait(300);
    const int actions = 2 + static_cast<int>(m_random.bounded(4));
    for (int i = 0; i < actions; ++i) {
        switch (m_random.bounded(6)) {
            case 0:
                CheckSingleCapture();
                break;
            case 1:
                QTest::mouseClick(w.btnGetMorePic, Qt::LeftButton);  // starts a burst, or stops it
                break;
            case 2:
                QTest::mouseClick(w.btnPause, Qt::LeftButton);
                break;
            case 3: {
                // A click on the position bar moves the thumb; its release seeks there.
                const int x = static_cast<int>(m_random.bounded(std::max(1, w.dstbPosition->width())));
                QTest::mouseClick(w.dstbPosition, Qt::LeftButton, {}, QPoint(x, w.dstbPosition->height() / 2));
                break;
            }
            case 4:
                QTest::mouseClick(w.CallBack, Qt::LeftButton);
                break;
            default:
                break;  // only the wait
        }
        Wait(150);
    }
    if (!w.CallBack->isChecked())
        QTest::mouseClick(w.CallBack, Qt::LeftButton);
    // Close while it plays (and a burst may run) in one cycle of four; else the next
    // cycle's open replaces the graph.
    if (m_random.bounded(4) == 0)
        Rebuild();
}

void TestStorm::storm()
{
    const int cycles = std::max(EnvInt("OSTREVIN_STORM_CYCLES", 60), 2);
    const std::optional<quint32> chosen = StormSeed();
    QVERIFY2(chosen, "OSTREVIN_STORM_SEED is neither a number nor \"random\"");
    const quint32 seed = *chosen;
    m_random.seed(seed);
    const int warmUp = std::max(10, cycles / 5);
    std::printf("storm: %d cycles after %d warm-up cycles, seed %u (OSTREVIN_STORM_SEED=%u repeats it)\n", cycles,
                warmUp, seed, seed);
    std::fflush(stdout);

    m_watchdog = std::make_unique<Watchdog>(std::chrono::seconds(60 * BuildKind::kSlowdown));
    m_files = StormFiles();
    for (const QString& file : std::as_const(m_files))
        QVERIFY(!file.isEmpty());
    m_h = std::make_unique<RobustWindow>(m_settingsDir.path());
    Rebuild();
    m_closes = 0;

    QElapsedTimer clock;
    clock.start();
    // Every file once first, so that each decoder has been loaded before memory is counted.
    m_watchdog->Doing("warm-up");
    for (const QString& file : std::as_const(m_files)) {
        m_h->Open(file);
        QTest::qWait(200);
    }
    for (int i = 0; i < warmUp; ++i)
        Cycle(i);
    // Memory is compared in one state: a new window that has played nothing yet.
    Rebuild();
    QTest::qWait(300);
    const int64_t before = ResidentMemory::BytesInUse();
    for (int i = 0; i < cycles; ++i) {
        Cycle(warmUp + i);
        QVERIFY2(m_h->errors.texts().isEmpty(), qPrintable(m_h->errors.texts().join(QLatin1Char('\n'))));
        if (QTest::currentTestFailed())
            return;
    }
    Rebuild();
    QTest::qWait(300);
    const int64_t after = ResidentMemory::BytesInUse();
    const int64_t growth = after - before;
    std::printf(
        "storm: %d cycles in %lld s, %d closes; resident memory after warm-up %lld KiB, at the end %lld KiB: "
        "growth %lld KiB (allowed %lld KiB)\n",
        cycles, clock.elapsed() / 1000, m_closes, static_cast<long long>(before / 1024),
        static_cast<long long>(after / 1024), static_cast<long long>(growth / 1024),
        static_cast<long long>(kAllowedGrowth / 1024));
    std::fflush(stdout);

    // The last window still plays: frames arrive.
    m_watchdog->Doing("the last window's playback");
    m_h->Open(Fixtures::path(QStringLiteral("clip-10s.mkv")));
    QTRY_COMPARE_WITH_TIMEOUT(m_h->w().FilterGraph->GetGraphState(), GraphState::Playing, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(m_h->CurrentPictureSize() == QSize(160, 120), 10000);
    QVERIFY(m_h->errors.texts().isEmpty());
    // AddressSanitizer keeps freed memory in quarantine: there LeakSanitizer judges leaks.
    if (!BuildKind::kSanitized)
        QVERIFY2(growth <= kAllowedGrowth, "resident memory grew by more than 1 MB");
    m_h.reset();
    m_watchdog.reset();
}

int main(int argc, char** argv)
{
    // glibc gives threads arenas of their own (up to eight per core); the pipelines'
    // streaming threads come and go on whichever arena is free, and the resident total
    // then wanders by megabytes without a byte leaked. With one arena resident memory
    // follows the memory in use. Set before any thread starts.
    ResidentMemory::OneArena();
    QApplication app(argc, argv);
    QApplication::setAttribute(Qt::AA_Use96Dpi, true);
    TestStorm test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_robust_storm.moc"
