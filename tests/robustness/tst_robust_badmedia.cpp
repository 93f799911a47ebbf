// Broken and unusual media files opened in the real window: each plays for about a
// second while a short burst and a single capture run, then a good file must play.
// Media failures are silent (no error box), the captures follow the graph state, and
// the event loop keeps answering; the longest time it did not answer is printed for
// every file.
#include "BadMediaCorpus.h"
#include "BuildKind.h"
#include "GapMeter.h"
#include "PictureFiles.h"
#include "RobustWindow.h"
#include "Watchdog.h"

#include "Fixtures.h"
#include "ListItems.h"
#include "media/FilterGraph.h"
#include "ui/SpinEdit.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

using media::GraphState;
using media::RenderResult;

namespace {

const QString kGoodFile = QStringLiteral("clip-10s.mkv");

// 100 ms times a sanitizer build's slowdown, or OSTREVIN_GAP_BOUND_MS when set.
qint64 BoundMs(int slowdown)
{
    bool ok = false;
    const qint64 bound = qEnvironmentVariableIntValue("OSTREVIN_GAP_BOUND_MS", &ok);
    return ok && bound > 0 ? bound : 100 * slowdown;
}

// The longest the event loop may go without answering while a file plays.
const qint64 kPlayGapBound = BoundMs(BuildKind::kSlowdown);
// The longest an open (the old graph taken down, the new one set up and its render
// started) may keep the event loop from answering, scaled for a sanitizer's cost of
// building pipelines.
const qint64 kOpenBound = BoundMs(BuildKind::kAllocationSlowdown);
// The good file's first frame replaces a picture of the size the bad file claimed. With
// a picture of hundreds of megabytes (raw frames claiming 16384 x 16384) the ASan runs
// spend 110-190 ms there on the UI thread, and more under load, against 20-60 ms after
// any other file; the plain build 21-28 ms. There the allocation bound applies.
constexpr qint64 kHugePictureBytes = qint64(256) << 20;

bool PausedOrPlaying(GraphState state)
{
    return state == GraphState::Paused || state == GraphState::Playing;
}

struct Figures {
    QString name;
    qint64 open = 0;      // the file's OpenPlayClick, ms
    qint64 play = 0;      // longest gap while it played and was captured, ms
    qint64 goodOpen = 0;  // the good file's OpenPlayClick after it, ms
    qint64 goodPlay = 0;  // longest gap until the good file's frames arrived, ms
    bool rendered = false;
};

}  // namespace

class TestBadMedia : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void openAndPlay_data();
    void openAndPlay();
    void cleanupTestCase();

private:
    QTemporaryDir m_corpusDir;
    QTemporaryDir m_settingsDir;
    QTemporaryDir m_outDir;
    QList<BadMedia::Item> m_items;
    QString m_good;
    std::unique_ptr<RobustWindow> m_h;
    std::unique_ptr<Watchdog> m_watchdog;
    GapMeter m_meter;
    QList<Figures> m_figures;
    int m_row = 0;
};

void TestBadMedia::initTestCase()
{
    m_watchdog = std::make_unique<Watchdog>(std::chrono::seconds(120 * BuildKind::kSlowdown));
    m_watchdog->Doing("making the bad-media corpus");
    std::printf("random files: seed %#x; event-loop bound while playing: %lld ms, for an open: %lld ms\n",
                BadMedia::kRandomSeed, kPlayGapBound, kOpenBound);
    m_items = BadMedia::Make(m_corpusDir.path());
    m_good = Fixtures::path(kGoodFile);
    QVERIFY(!m_good.isEmpty());

    m_h = std::make_unique<RobustWindow>(m_settingsDir.path());
    TFrmMain& w = m_h->w();
    w.edPreText->setText(QStringLiteral("p"));
    w.spPicTime->setValue(1);
    w.spNumLen->setValue(2);
    QVERIFY(m_h->errors.texts().isEmpty());
}

void TestBadMedia::openAndPlay_data()
{
    QTest::addColumn<QString>("path");
    // Raw frames under headers claiming 16384 x 16384 reach the picture area at the size
    // claimed, the rest of each frame black: each picture saved is an 805 MB file, of
    // which only the frame's bytes are written.
    for (const BadMedia::Item& item : std::as_const(m_items))
        QTest::newRow(qPrintable(item.name)) << item.path;
}

void TestBadMedia::openAndPlay()
{
    QFETCH(QString, path);
    constexpr int perSecond = 5;  // the burst: 5 pictures a second, for 1 s
    QVERIFY2(!path.isEmpty(), "the file could not be made");
    const QString name = QString::fromUtf8(QTest::currentDataTag());
    m_watchdog->Doing("playing " + name.toUtf8());
    TFrmMain& w = m_h->w();
    const QString out = QDir(m_outDir.path()).filePath(QString::number(++m_row));
    QVERIFY(QDir().mkpath(out));
    w.edFileDir->setText(out);
    w.spPicNum->setValue(perSecond);
    m_h->errors.clear();
    Figures figures{name};

    // The open runs on the UI thread, so the loop cannot answer during it; the render
    // goes on in the background.
    QElapsedTimer clock;
    clock.start();
    m_h->Open(path);
    figures.open = clock.elapsed();
    m_meter.Start();

    // A burst as the file plays; it takes a picture whenever the graph is paused or playing.
    const GraphState beforeBurst = w.FilterGraph->GetGraphState();
    QTest::mouseClick(w.btnGetMorePic, Qt::LeftButton);
    QVERIFY(w.Timer1->isActive());
    QTRY_VERIFY_WITH_TIMEOUT(!w.Timer1->isActive(), 30000);
    const GraphState afterBurst = w.FilterGraph->GetGraphState();
    QStringList names;
    const int start = w.spStartNum->Value();
    for (int i = 0; i < perSecond; ++i)
        names << w.BuildPictureFileName(start + i);
    // Only names whose pictures were written are listed.
    QStringList written;
    for (const QString& file : std::as_const(names)) {
        if (QFileInfo::exists(file))
            written << file;
    }
    QCOMPARE(Items(w.lstFn), written);
    for (const QString& file : std::as_const(names)) {
        if (beforeBurst == afterBurst)
            QCOMPARE(QFileInfo::exists(file), PausedOrPlaying(beforeBurst));
        if (QFileInfo::exists(file)) {
            const QString problem = PictureFiles::Problem(file);
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
        }
        QFile::remove(file);
    }

    // A single capture: written and listed only while the graph is paused or playing.
    const QSize size = m_h->CurrentPictureSize();
    const GraphState beforeSingle = w.FilterGraph->GetGraphState();
    QTest::mouseClick(w.btnGetPic, Qt::LeftButton);
    const GraphState afterSingle = w.FilterGraph->GetGraphState();
    const QString single = w.BuildPictureFileName(start);
    if (beforeSingle == afterSingle && PausedOrPlaying(beforeSingle)) {
        QCOMPARE(Items(w.lstFn), QStringList{single});
        // The picture's size, unless a first frame of another size came in between.
        const QString problem = PictureFiles::Problem(single, m_h->CurrentPictureSize() == size ? size : QSize());
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    } else if (beforeSingle == afterSingle) {
        QCOMPARE(w.lstFn->count(), 0);
        QVERIFY(!QFileInfo::exists(single));
    }
    QFile::remove(single);

    // The render's outcome: prerolled, an error, or the time-out for a file that does
    // neither; a file that did not render leaves the graph stopped.
    QTRY_VERIFY_WITH_TIMEOUT(w.FilterGraph->LastRenderResult() != RenderResult::Pending,
                             (5000 + 2000) * BuildKind::kSlowdown);
    figures.rendered = w.FilterGraph->LastRenderResult() == RenderResult::Ok;
    if (!figures.rendered)
        QCOMPARE(w.FilterGraph->GetGraphState(), GraphState::Stopped);
    QCOMPARE(m_h->errors.texts(), QStringList());
    figures.play = m_meter.Stop();

    // The next good file plays: the graph runs and frames of its size keep arriving.
    const QSize replaced = m_h->CurrentPictureSize();
    clock.restart();
    m_h->Open(m_good);
    figures.goodOpen = clock.elapsed();
    m_meter.Start();
    QTRY_COMPARE_WITH_TIMEOUT(w.FilterGraph->GetGraphState(), GraphState::Playing, 10000);
    const Fixtures::Info good = Fixtures::info(kGoodFile);
    QTRY_VERIFY_WITH_TIMEOUT(m_h->CurrentPictureSize() == QSize(good.width, good.height), 10000);
    const RobustWindow::Picture first = m_h->CurrentPicture();
    QTRY_VERIFY_WITH_TIMEOUT(m_h->CurrentPicture().bytes != first.bytes, 10000);
    figures.goodPlay = m_meter.Stop();
    QCOMPARE(m_h->errors.texts(), QStringList());
    m_figures << figures;

    std::printf(
        "%-24s %-8s open %3lld ms, then longest gap %3lld ms; the good file after it: open %3lld ms, "
        "then longest gap %3lld ms\n",
        qPrintable(name), figures.rendered ? "rendered" : "failed", figures.open, figures.play, figures.goodOpen,
        figures.goodPlay);
    std::fflush(stdout);
    QVERIFY2(figures.open <= kOpenBound,
             qPrintable(QStringLiteral("the open blocked the event loop for %1 ms").arg(figures.open)));
    QVERIFY2(figures.goodOpen <= kOpenBound,
             qPrintable(QStringLiteral("the good file's open blocked the event loop for %1 ms").arg(figures.goodOpen)));
    QVERIFY2(
        figures.play <= kPlayGapBound,
        qPrintable(QStringLiteral("the event loop did not answer for %1 ms while the file played").arg(figures.play)));
    const qint64 goodPlayBound = qint64(replaced.width()) * replaced.height() * 3 > kHugePictureBytes
                                     ? BoundMs(BuildKind::kAllocationSlowdown)
                                     : kPlayGapBound;
    QVERIFY2(figures.goodPlay <= goodPlayBound,
             qPrintable(QStringLiteral("the event loop did not answer for %1 ms while the good file played")
                            .arg(figures.goodPlay)));
}

void TestBadMedia::cleanupTestCase()
{
    auto longest = [this](qint64 Figures::*field) {
        const Figures* found = nullptr;
        for (const Figures& f : std::as_const(m_figures))
            if (!found || f.*field > found->*field)
                found = &f;
        return found ? QStringLiteral("%1 ms (%2)").arg(found->*field).arg(found->name) : QStringLiteral("-");
    };
    std::printf(
        "files tried: %lld; longest open: %s; longest gap while playing: %s; "
        "longest open of the good file after one: %s; longest gap while it played: %s\n",
        static_cast<long long>(m_figures.size()), qPrintable(longest(&Figures::open)),
        qPrintable(longest(&Figures::play)), qPrintable(longest(&Figures::goodOpen)),
        qPrintable(longest(&Figures::goodPlay)));
    m_h.reset();
    m_watchdog.reset();
}

QTEST_MAIN(TestBadMedia)
#include "tst_robust_badmedia.moc"
