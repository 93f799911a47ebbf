// Full and vanishing disks: a burst into a small tmpfs that fills up, with the
// settings file on the same disk, and bursts whose folder is removed or moved away
// mid-way. No crash, at most one error box at a time, every picture written before
// the failure whole, no partial picture or temporary file left, and the settings
// file keeps its old content when the disk is full.
#include "BuildKind.h"
#include "PictureFiles.h"
#include "RobustWindow.h"
#include "SmallDisk.h"
#include "Watchdog.h"

#include "Fixtures.h"
#include "media/FilterGraph.h"
#include "picture/PictureWriter.h"
#include "ui/ErrorHandler.h"
#include "ui/SpinEdit.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QImageReader>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>
#include <atomic>
#include <cstdio>
#include <thread>

using media::GraphState;

namespace {

const QString kVideo = QStringLiteral("clip-10s.mkv");
constexpr QSize kVideoSize(160, 120);
constexpr QSize kLargeSize(1280, 720);

// Replaces the error box with one that stays open for a while, as a person reading
// it would keep it, and counts how many are open at once.
class SlowErrorBox {
public:
    explicit SlowErrorBox(int openMs)
    {
        ui::SetErrorSink([this, openMs](const QString&, const QString& text) {
            texts << text;
            maxOpen = std::max(maxOpen, ++open);
            QEventLoop loop;
            QTimer::singleShot(openMs, &loop, &QEventLoop::quit);
            loop.exec();
            --open;
        });
    }
    ~SlowErrorBox() { ui::SetErrorSink({}); }
    SlowErrorBox(const SlowErrorBox&) = delete;
    SlowErrorBox& operator=(const SlowErrorBox&) = delete;

    QStringList texts;
    int open = 0;
    int maxOpen = 0;
};

// Every entry of a folder, hidden ones too.
QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Writes into a new file until the disk refuses more; the bytes written.
qint64 FillUp(const QString& file)
{
    const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return -1;
    const QByteArray block(4096, 'x');
    qint64 total = 0;
    for (;;) {
        const ssize_t written = ::write(fd, block.constData(), static_cast<size_t>(block.size()));
        if (written <= 0)
            break;
        total += written;
    }
    ::close(fd);
    return total;
}

// The pictures in a folder are exactly `count` whole pictures numbered from the
// start, and nothing else is there.
void CheckPictures(TFrmMain& w, const QString& folder, int start, int count, QSize size)
{
    QStringList expected;
    for (int i = 0; i < count; ++i)
        expected << QFileInfo(w.BuildPictureFileName(start + i)).fileName();
    expected.sort();
    QCOMPARE(Entries(folder), expected);
    for (const QString& name : std::as_const(expected)) {
        const QString problem = PictureFiles::Problem(QDir(folder).filePath(name), size);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }
}

// Moves a folder away the moment the n-th file appears in it (a picture being
// written starts as a temporary file beside its name), from a thread of its own.
// Threads that meet here: the UI thread (constructor, Moved, destructor) and the
// watching thread; they share only the atomic flag and the inotify descriptor.
class FolderMover {
public:
    FolderMover(const QString& folder, const QString& to, int nth)
        : m_from(QFile::encodeName(folder)), m_to(QFile::encodeName(to)), m_nth(nth)
    {
        m_fd = ::inotify_init1(IN_CLOEXEC);
        if (m_fd >= 0 && ::inotify_add_watch(m_fd, m_from.constData(), IN_CREATE) >= 0)
            m_thread = std::thread([this] { Watch(); });
    }
    ~FolderMover()
    {
        if (m_fd >= 0)
            ::close(m_fd);  // ends the watching thread's read
        if (m_thread.joinable())
            m_thread.join();
    }
    FolderMover(const FolderMover&) = delete;
    FolderMover& operator=(const FolderMover&) = delete;

    bool Moved() const { return m_moved.load(); }

private:
    void Watch()
    {
        alignas(inotify_event) char buffer[4096];
        int seen = 0;
        for (;;) {
            const ssize_t length = ::read(m_fd, buffer, sizeof buffer);
            if (length <= 0)
                return;
            for (char* at = buffer; at < buffer + length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                if (++seen == m_nth) {
                    m_moved.store(::rename(m_from.constData(), m_to.constData()) == 0);
                    return;
                }
                at += sizeof(inotify_event) + event->len;
            }
        }
    }

    const QByteArray m_from;
    const QByteArray m_to;
    const int m_nth;
    int m_fd = -1;
    std::atomic<bool> m_moved{false};
    std::thread m_thread;
};

}  // namespace

class TestDisk : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void burstFillsTheDisk();
    void pngBurstFillsTheDisk();
    void burstFolderVanishes_data();
    void burstFolderVanishes();
    void cleanupTestCase();

private:
    // A window with the video playing and frames of its size arriving, saving into folder.
    void StartPlaying(RobustWindow& h, const QString& folder, const QString& video, QSize size);

    std::unique_ptr<Watchdog> m_watchdog;
    QTemporaryDir m_media;
    QString m_large;  // raw frames of kLargeSize: each picture takes a few milliseconds to write
};

void TestDisk::initTestCase()
{
    m_watchdog = std::make_unique<Watchdog>(std::chrono::seconds(60 * BuildKind::kSlowdown));
    QVERIFY(!Fixtures::path(kVideo).isEmpty());
    m_large = QDir(m_media.path()).filePath(QStringLiteral("raw-1280x720.avi"));
    QProcess gst;
    gst.setProcessChannelMode(QProcess::MergedChannels);
    gst.start(
        QStringLiteral("gst-launch-1.0"),
        {QStringLiteral("-q"), QStringLiteral("-e"), QStringLiteral("videotestsrc"), QStringLiteral("num-buffers=10"),
         QStringLiteral("pattern=smpte"), QStringLiteral("horizontal-speed=8"), QStringLiteral("!"),
         QStringLiteral("video/x-raw,format=BGR,width=%1,height=%2,framerate=5/1")
             .arg(kLargeSize.width())
             .arg(kLargeSize.height()),
         QStringLiteral("!"), QStringLiteral("avimux"), QStringLiteral("!"), QStringLiteral("filesink"),
         QStringLiteral("location=") + m_large});
    QVERIFY(gst.waitForFinished(60000));
    QVERIFY2(gst.exitCode() == 0 && QFileInfo(m_large).size() > 0, gst.readAll().constData());
}

void TestDisk::cleanupTestCase()
{
    m_watchdog.reset();
}

void TestDisk::StartPlaying(RobustWindow& h, const QString& folder, const QString& video, QSize size)
{
    TFrmMain& w = h.w();
    w.edFileDir->setText(folder);
    w.edPreText->setText(QStringLiteral("p"));
    w.spNumLen->setValue(2);
    w.spPicNum->setValue(5);
    w.spPicTime->setValue(60);
    h.Open(video);
    QTRY_COMPARE_WITH_TIMEOUT(w.FilterGraph->GetGraphState(), GraphState::Playing, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(h.CurrentPictureSize() == size, 10000);
}

void TestDisk::burstFillsTheDisk()
{
    m_watchdog->Doing("burst into a small disk");
    // Room for the settings file and about ten pictures of 160 x 120 (56 KiB each).
    SmallDisk disk(640 * 1024);
    if (!disk.Available())
        QSKIP(qPrintable(disk.WhyNot()));
    const QString pictures = QDir(disk.path()).filePath(QStringLiteral("pictures"));
    QVERIFY(QDir().mkpath(pictures));

    RobustWindow h(disk.path());
    QCOMPARE(QFileInfo(SettingsFileName()).absolutePath(), disk.path());
    StartPlaying(h, pictures, Fixtures::path(kVideo), kVideoSize);
    if (QTest::currentTestFailed())
        return;
    TFrmMain& w = h.w();
    QVERIFY(h.errors.texts().isEmpty());
    const QByteArray settingsBefore = h.SettingsBytes();
    QVERIFY(settingsBefore.contains("edFileDir=" + pictures.toUtf8()));

    SlowErrorBox box(400);
    QTest::mouseClick(w.btnGetMorePic, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(box.texts.size() >= 2, 30000);
    QTest::mouseClick(w.btnGetMorePic, Qt::LeftButton);
    QVERIFY(!w.Timer1->isActive());
    QCOMPARE(box.maxOpen, 1);
    for (const QString& text : std::as_const(box.texts))
        QCOMPARE(text, QStringLiteral("Stream write error."));
    const int written = w.BurstCount;
    std::printf("the disk took %d pictures before it was full; %lld error boxes, one at a time\n", written,
                static_cast<long long>(box.texts.size()));
    QVERIFY(written >= 5);
    CheckPictures(w, pictures, w.spStartNum->Value(), written, kVideoSize);
    // Only written pictures are listed: the failing number is neither listed nor counted.
    const int listed = w.lstFn->count();
    QCOMPARE(listed, written);
    QCOMPARE(w.lstFn->item(listed - 1)->text(), w.BuildPictureFileName(w.spStartNum->Value() + written - 1));

    // A settings write on the full disk fails and leaves the file as it was.
    const QString filler = QDir(disk.path()).filePath(QStringLiteral("filler"));
    QVERIFY(FillUp(filler) >= 0);
    box.texts.clear();
    w.edPreText->setText(QStringLiteral("q"));
    QCOMPARE(h.SettingsBytes(), settingsBefore);
    QCOMPARE(box.texts, QStringList{QStringLiteral("Unable to write to %1.").arg(SettingsFileName())});
    QCOMPARE(Entries(disk.path()), (QStringList{QStringLiteral("filler"), QStringLiteral("pictures"),
                                                QFileInfo(SettingsFileName()).fileName()}));

    // With room again (the filler and the pictures deleted), settings and pictures are written again.
    QVERIFY(QFile::remove(filler));
    for (const QString& name : Entries(pictures))
        QVERIFY(QFile::remove(QDir(pictures).filePath(name)));
    box.texts.clear();
    w.edPreText->setText(QStringLiteral("r"));
    QCOMPARE(box.texts, QStringList());
    QVERIFY(h.SettingsBytes().contains("edPreText=r"));
    QTest::mouseClick(w.btnGetPic, Qt::LeftButton);
    QCOMPARE(box.texts, QStringList());
    const QString problem = PictureFiles::Problem(w.BuildPictureFileName(w.spStartNum->Value()), kVideoSize);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

// The same with PNG pictures, written by the writer thread: the failures come back as
// the same boxes, one at a time, and the disk holds only whole pictures, each listed.
void TestDisk::pngBurstFillsTheDisk()
{
    m_watchdog->Doing("PNG burst into a small disk");
    SmallDisk disk(384 * 1024);
    if (!disk.Available())
        QSKIP(qPrintable(disk.WhyNot()));
    const QString pictures = QDir(disk.path()).filePath(QStringLiteral("pictures"));
    QVERIFY(QDir().mkpath(pictures));

    RobustWindow h(disk.path());
    StartPlaying(h, pictures, Fixtures::path(kVideo), kVideoSize);
    if (QTest::currentTestFailed())
        return;
    TFrmMain& w = h.w();
    w.actPicFormatPng->trigger();

    SlowErrorBox box(400);
    QTest::mouseClick(w.btnGetMorePic, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(box.texts.size() >= 2, 60000);
    QTest::mouseClick(w.btnGetMorePic, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(w.pictureWriter().Outstanding(), size_t{0}, 20000);
    QCOMPARE(box.maxOpen, 1);
    for (const QString& text : std::as_const(box.texts))
        QCOMPARE(text, QStringLiteral("Stream write error."));
    const QStringList files = Entries(pictures);
    std::printf("the disk took %lld PNG pictures before it was full; %lld error boxes, one at a time\n",
                static_cast<long long>(files.size()), static_cast<long long>(box.texts.size()));
    QVERIFY(files.size() >= 5);
    QStringList listed;
    for (int i = 0; i < w.lstFn->count(); ++i)
        listed << QFileInfo(w.lstFn->item(i)->text()).fileName();
    listed.sort();
    QCOMPARE(files, listed);  // nothing but whole, listed pictures; no temporary file
    for (const QString& name : files) {
        QImageReader reader(QDir(pictures).filePath(name));
        QCOMPARE(reader.format(), QByteArray("png"));
        QCOMPARE(reader.read().size(), kVideoSize);
    }
}

void TestDisk::burstFolderVanishes_data()
{
    QTest::addColumn<bool>("remove");       // removed with its pictures, or moved away whole
    QTest::addColumn<bool>("duringWrite");  // while a picture is being written, or between two
    QTest::newRow("removed between pictures") << true << false;
    QTest::newRow("moved between pictures") << false << false;
    QTest::newRow("moved while a picture is written") << false << true;
}

void TestDisk::burstFolderVanishes()
{
    QFETCH(bool, remove);
    QFETCH(bool, duringWrite);
    m_watchdog->Doing("burst whose folder vanishes");
    QTemporaryDir settings;
    QTemporaryDir parent;
    const QString folder = QDir(parent.path()).filePath(QStringLiteral("pictures"));
    const QString moved = QDir(parent.path()).filePath(QStringLiteral("moved"));
    QVERIFY(QDir().mkpath(folder));
    RobustWindow h(settings.path());
    StartPlaying(h, folder, m_large, kLargeSize);
    if (QTest::currentTestFailed())
        return;
    TFrmMain& w = h.w();

    SlowErrorBox box(400);
    std::unique_ptr<FolderMover> mover;
    if (duringWrite)
        mover = std::make_unique<FolderMover>(folder, moved, 3);  // on the third picture's first file
    QTest::mouseClick(w.btnGetMorePic, Qt::LeftButton);
    if (duringWrite) {
        QTRY_VERIFY_WITH_TIMEOUT(mover->Moved(), 10000);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(w.BurstCount >= 3, 10000);
        // The folder goes at a random moment between two ticks (one interval is 200 ms).
        const quint32 seed = QRandomGenerator::system()->generate();
        const int delay = static_cast<int>(QRandomGenerator(seed).bounded(200));
        std::printf("the folder goes %d ms after the third picture (seed %u)\n", delay, seed);
        QTest::qWait(delay);
        if (remove)
            QVERIFY(QDir(folder).removeRecursively());
        else
            QVERIFY(QDir().rename(folder, moved));
    }
    QTRY_VERIFY_WITH_TIMEOUT(box.texts.size() >= 2, 30000);
    QTest::mouseClick(w.btnGetMorePic, Qt::LeftButton);
    QVERIFY(!w.Timer1->isActive());
    QCOMPARE(box.maxOpen, 1);
    const QString failing = w.BuildPictureFileName(w.spStartNum->Value() + w.BurstCount);
    for (const QString& text : std::as_const(box.texts))
        QCOMPARE(text, QStringLiteral("Cannot create file \"%1\". No such file or directory.").arg(failing));
    // Nothing made the folder again; what was moved holds only whole pictures.
    QVERIFY(!QFileInfo::exists(folder));
    if (!remove)
        CheckPictures(w, moved, w.spStartNum->Value(), w.BurstCount, kLargeSize);
}

int main(int argc, char** argv)
{
    SmallDisk::PrivateMounts();  // while the process has one thread
    QApplication app(argc, argv);
    QApplication::setAttribute(Qt::AA_Use96Dpi, true);
    TestDisk test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_robust_disk.moc"
