// Single captures and timed bursts on a real playing video.
#include "WindowHarness.h"

#include "Fixtures.h"
#include "ListItems.h"
#include "media/FilterGraph.h"
#include "picture/Bitmap.h"
#include "ui/ErrorHandler.h"
#include "ui/Image.h"
#include "ui/SpinEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QImageReader>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

using media::GraphState;

namespace {

// A window playing a short video, saving into a fresh folder.
struct Playing {
    WindowHarness h;
    QTemporaryDir out;
    TFrmMain& w = *h.window;

    Playing()
    {
        QVERIFY(h.showActive());
        w.edFileDir->setText(out.path());
        w.edPreText->setText(QStringLiteral("p"));
        h.open(Fixtures::path(QStringLiteral("clip-10s.mkv")));
        // Rendered: the prerolled frame has passed the grabber.
        QTRY_COMPARE_WITH_TIMEOUT(w.FilterGraph->LastRenderResult(), media::RenderResult::Ok, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(w.FilterGraph->GetGraphState(), GraphState::Playing, 10000);
    }
    QString file(const QString& name) const { return out.filePath(name); }
};

// The picture area's pixel bytes as they are now.
QByteArray PictureBytes(TFrmMain& w)
{
    std::shared_ptr<const picture::FrameImage> image;
    {
        picture::CanvasLock lock(w.Image->bitmap().canvas());
        image = w.Image->bitmap().image();
    }
    QByteArray bytes;
    if (image && image->bits)
        bytes = QByteArray(reinterpret_cast<const char*>(image->bits.get()), image->dataLength);
    picture::CanvasLock lock(w.Image->bitmap().canvas());  // references are dropped under the lock
    image.reset();
    return bytes;
}

// A picture file's pixel bytes (after the 54 header bytes).
QByteArray FilePixels(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 54)
        return {};
    return file.readAll().mid(54);
}

}  // namespace

class TestCapture : public QObject {
    Q_OBJECT
private slots:
    void singleWithoutGraph();
    void singleWhilePlayingAndPaused();
    void singleIntoMissingFolder();
    void singleWithoutFolderWritesNothing();
    void liveDisplaySwitch();
    void singleEndsBurst();
    void burstWritesNumberedFiles();
    void burstStoppedByClickAndRestarted();
    void burstNeedsExistingFolder();
    void burstStartNumberTypedMidway();
    void burstFolderRemovedOneBoxAtATime();
    void burstListsOnlyWrittenPictures_data();
    void burstListsOnlyWrittenPictures();
    void emptyFolderNamesTheFileTried_data();
    void emptyFolderNamesTheFileTried();
    void openingEndsBurst();
};

void TestCapture::singleWithoutGraph()
{
    WindowHarness h;
    TFrmMain& w = *h.window;
    QTemporaryDir out;
    w.edFileDir->setText(out.path());
    w.lstFn->addItem(QStringLiteral("old"));
    w.btnGetPic->setEnabled(true);  // as after an opening whose graph is gone
    QVERIFY(h.showActive());
    w.btnAddDir->setFocus();
    QTest::mouseClick(w.btnGetPic, Qt::LeftButton);
    QCOMPARE(w.lstFn->count(), 0);
    QCOMPARE(QApplication::focusWidget(), w.lstFn);
    QVERIFY(QDir(out.path()).isEmpty());
}

void TestCapture::singleWhilePlayingAndPaused()
{
    Playing p;
    TFrmMain& w = p.w;
    const QString expected = p.file(QStringLiteral("p01.bmp"));

    // The start number clamps 0 to 1 (its minimum 1 lies above its maximum 0).
    w.spStartNum->setValue(0);
    QCOMPARE(w.spStartNum->Value(), 1);
    QTest::mouseClick(w.btnGetPic, Qt::LeftButton);
    QCOMPARE(Items(w.lstFn), QStringList{expected});
    QVERIFY(p.h.errors.texts().isEmpty());
    QImageReader first(expected);
    QCOMPARE(first.format(), QByteArray("bmp"));
    const Fixtures::Info info = Fixtures::info(QStringLiteral("clip-10s.mkv"));
    QCOMPARE(first.size(), QSize(info.width, info.height));

    // Paused: the same name is written again and listed once.
    QTest::mouseClick(w.btnPause, Qt::LeftButton);
    QTRY_COMPARE(w.FilterGraph->GetGraphState(), GraphState::Paused);
    {
        QFile stale(expected);  // what a capture that writes nothing would leave
        QVERIFY(stale.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QVERIFY(stale.write("stale") == 5);
    }
    QTest::mouseClick(w.btnGetPic, Qt::LeftButton);
    QCOMPARE(Items(w.lstFn), QStringList{expected});
    QImageReader second(expected);
    QCOMPARE(second.format(), QByteArray("bmp"));
    QCOMPARE(second.size(), QSize(info.width, info.height));
    const QByteArray paused = PictureBytes(w);
    QVERIFY(!paused.isEmpty());
    QCOMPARE(FilePixels(expected).left(paused.size()), paused);
    QCOMPARE(QDir(p.out.path()).entryList(QDir::Files).size(), 1);
    QCOMPARE(QApplication::focusWidget(), w.lstFn);
}

void TestCapture::singleIntoMissingFolder()
{
    Playing p;
    TFrmMain& w = p.w;
    const QString missing = p.file(QStringLiteral("gone"));
    w.edFileDir->setText(missing);
    w.btnAddDir->setFocus();
    QTest::mouseClick(w.btnGetPic, Qt::LeftButton);
    const QString path = missing + QStringLiteral("/p00.bmp");
    QCOMPARE(p.h.errors.texts(),
             QStringList{QStringLiteral("Cannot create file \"%1\". No such file or directory.").arg(path)});
    QCOMPARE(w.lstFn->count(), 0);
    // An error keeps the focus where the click put it.
    QCOMPARE(QApplication::focusWidget(), w.btnGetPic);
}

void TestCapture::singleWithoutFolderWritesNothing()
{
    Playing p;
    TFrmMain& w = p.w;
    // The name would be "/p00.bmp", in the root folder, which a test running as root could write.
    const QString root = QStringLiteral("/p00.bmp");
    if (QFileInfo::exists(root))
        QSKIP("/p00.bmp exists already");
    QTemporaryDir current;
    const QString saved = QDir::currentPath();
    QVERIFY(QDir::setCurrent(current.path()));
    w.edFileDir->setText(QString());
    w.btnAddDir->setFocus();
    QTest::mouseClick(w.btnGetPic, Qt::LeftButton);
    QVERIFY(QDir::setCurrent(saved));
    const bool intoRoot = QFileInfo::exists(root);
    if (intoRoot)
        QFile::remove(root);  // it was not there before
    QVERIFY(!intoRoot);
    QCOMPARE(p.h.errors.texts(),
             QStringList{QStringLiteral("Cannot create file \"p00.bmp\". No such file or directory.")});
    QVERIFY(QDir(current.path()).isEmpty());
    QVERIFY(QDir(p.out.path()).isEmpty());
    QCOMPARE(w.lstFn->count(), 0);
}

void TestCapture::liveDisplaySwitch()
{
    Playing p;
    TFrmMain& w = p.w;
    QVERIFY(w.CallBack->isChecked());
    // Playing and shown: the picture moves.
    const QByteArray early = PictureBytes(w);
    QTRY_VERIFY_WITH_TIMEOUT(PictureBytes(w) != early, 5000);

    // Unticked: the picture stays as it is while the video plays on ...
    QTest::mouseClick(w.CallBack, Qt::LeftButton);
    QVERIFY(!w.CallBack->isChecked());
    QTest::qWait(100);  // a frame already on its way may still land
    const QByteArray frozen = PictureBytes(w);
    QVERIFY(!frozen.isEmpty());
    int64_t before = 0;
    QVERIFY(w.FilterGraph->GetCurrentPosition(before));
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            int64_t now = 0;
            return w.FilterGraph->GetCurrentPosition(now) && now > before + 4000000;  // 0.4 s on
        }(),
        5000);
    QCOMPARE(PictureBytes(w), frozen);
    // ... and a capture saves the frozen picture.
    QTest::mouseClick(w.btnGetPic, Qt::LeftButton);
    const QString saved = p.file(QStringLiteral("p00.bmp"));
    QCOMPARE(Items(w.lstFn), QStringList{saved});
    QCOMPARE(FilePixels(saved).left(frozen.size()), frozen);

    // Ticked again: frames are shown again.
    QTest::mouseClick(w.CallBack, Qt::LeftButton);
    QVERIFY(w.CallBack->isChecked());
    QTRY_VERIFY_WITH_TIMEOUT(PictureBytes(w) != frozen, 5000);
}

void TestCapture::singleEndsBurst()
{
    Playing p;
    TFrmMain& w = p.w;
    QTest::mouseClick(w.btnGetMorePic, Qt::LeftButton);
    QVERIFY(w.Timer1->isActive());
    QCOMPARE(w.btnGetMorePic->text(), QStringLiteral("停止连续捕获图片"));
    QTRY_VERIFY_WITH_TIMEOUT(w.lstFn->count() >= 1, 5000);
    QTest::mouseClick(w.btnGetPic, Qt::LeftButton);
    QVERIFY(!w.Timer1->isActive());
    QCOMPARE(w.btnGetMorePic->text(), QStringLiteral("连续捕获多张图片"));
    QCOMPARE(Items(w.lstFn), QStringList{p.file(QStringLiteral("p00.bmp"))});
}

void TestCapture::burstWritesNumberedFiles()
{
    Playing p;
    TFrmMain& w = p.w;
    w.spPicNum->setValue(3);
    w.spPicTime->setValue(2);
    w.spStartNum->setValue(0);
    QTest::mouseClick(w.btnGetMorePic, Qt::LeftButton);
    QCOMPARE(w.Timer1->interval(), 333);
    QTRY_VERIFY_WITH_TIMEOUT(!w.Timer1->isActive(), 15000);
    QCOMPARE(w.btnGetMorePic->text(), QStringLiteral("连续捕获多张图片"));
    QStringList expected;
    for (int i = 1; i <= 6; ++i)
        expected << p.file(QStringLiteral("p%1.bmp").arg(i, 2, 10, QLatin1Char('0')));
    QCOMPARE(Items(w.lstFn), expected);
    for (const QString& f : expected)
        QVERIFY2(QImageReader(f).canRead(), qPrintable(f));
    QCOMPARE(QDir(p.out.path()).entryList(QDir::Files).size(), 6);
    QCOMPARE(w.BurstCount, 6);
    QVERIFY(p.h.errors.texts().isEmpty());
}

void TestCapture::burstStoppedByClickAndRestarted()
{
    Playing p;
    TFrmMain& w = p.w;
    w.spPicNum->setValue(5);
    w.spPicTime->setValue(60);
    w.btnAddDir->setFocus();
    QTest::mouseClick(w.btnGetMorePic, Qt::LeftButton);
    // The click that starts a burst, and the one that stops it, leave the focus on the list.
    QCOMPARE(QApplication::focusWidget(), w.lstFn);
    QTRY_VERIFY_WITH_TIMEOUT(w.lstFn->count() >= 3, 5000);
    w.btnAddDir->setFocus();
    QTest::mouseClick(w.btnGetMorePic, Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), w.lstFn);
    QVERIFY(!w.Timer1->isActive());
    QCOMPARE(w.btnGetMorePic->text(), QStringLiteral("连续捕获多张图片"));
    const int listed = w.lstFn->count();
    QTest::qWait(500);
    QCOMPARE(w.lstFn->count(), listed);

    // A new burst starts again at the start number with a cleared list.
    QTest::mouseClick(w.btnGetMorePic, Qt::LeftButton);
    QCOMPARE(w.lstFn->count(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(w.lstFn->count() >= 1, 5000);
    QCOMPARE(w.lstFn->item(0)->text(), p.file(QStringLiteral("p00.bmp")));
    QTest::mouseClick(w.btnGetMorePic, Qt::LeftButton);
}

void TestCapture::burstNeedsExistingFolder()
{
    Playing p;
    TFrmMain& w = p.w;
    w.lstFn->addItem(QStringLiteral("kept"));
    for (const QString& folder : {p.file(QStringLiteral("missing")), QString()}) {
        w.edFileDir->setText(folder);
        w.btnAddDir->setFocus();
        QTest::mouseClick(w.btnGetMorePic, Qt::LeftButton);
        QVERIFY(!w.Timer1->isActive());
        QCOMPARE(w.btnGetMorePic->text(), QStringLiteral("连续捕获多张图片"));
        QCOMPARE(Items(w.lstFn), QStringList{QStringLiteral("kept")});
        QCOMPARE(QApplication::focusWidget(), w.btnGetMorePic);
    }
}

void TestCapture::burstStartNumberTypedMidway()
{
    Playing p;
    TFrmMain& w = p.w;
    w.spPicNum->setValue(5);
    w.spPicTime->setValue(60);
    QTest::mouseClick(w.btnGetMorePic, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(w.lstFn->count() >= 2, 5000);
    // Typed and not yet left, the field is read as typed by the ticks.
    QLineEdit* start = w.spStartNum->editor();
    start->setFocus();
    start->selectAll();
    QTest::keyClicks(start, QStringLiteral("25"));
    const int before = w.lstFn->count();
    QTRY_VERIFY_WITH_TIMEOUT(w.lstFn->count() > before, 5000);
    const QString next = w.lstFn->item(before)->text();
    QCOMPARE(next, p.file(QStringLiteral("p%1.bmp").arg(25 + before)));
    QTest::mouseClick(w.btnGetMorePic, Qt::LeftButton);
}

void TestCapture::burstFolderRemovedOneBoxAtATime()
{
    Playing p;
    TFrmMain& w = p.w;
    QTemporaryDir doomed;
    w.edFileDir->setText(doomed.path());
    w.spPicNum->setValue(5);
    w.spPicTime->setValue(60);

    // The box stays open for a while, as a person reading it would keep it; after
    // the second one the person puts the folder back.
    int open = 0, maxOpen = 0, boxes = 0;
    QStringList texts;
    ui::SetErrorSink([&](const QString&, const QString& text) {
        ++boxes;
        texts << text;
        maxOpen = std::max(maxOpen, ++open);
        const int listed = w.lstFn->count();
        QEventLoop loop;
        QTimer::singleShot(700, &loop, &QEventLoop::quit);
        loop.exec();
        QCOMPARE(w.lstFn->count(), listed);  // held: nothing listed behind the box
        if (boxes == 2)
            QVERIFY(QDir().mkpath(doomed.path()));
        --open;
    });

    QTest::mouseClick(w.btnGetMorePic, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(w.lstFn->count() >= 2, 5000);
    QVERIFY(!QDir(doomed.path()).isEmpty());
    doomed.remove();
    const int listedBefore = w.lstFn->count();
    QTRY_VERIFY_WITH_TIMEOUT(boxes >= 2, 10000);
    const int failing = w.BurstCount;
    // The retry after the boxes writes the failing number, and lists it then.
    QTRY_VERIFY_WITH_TIMEOUT(w.lstFn->count() >= listedBefore + 2, 10000);
    QTest::mouseClick(w.btnGetMorePic, Qt::LeftButton);
    QVERIFY(!w.Timer1->isActive());
    QCOMPARE(maxOpen, 1);
    QCOMPARE(boxes, 2);
    QVERIFY(texts.first().startsWith(QStringLiteral("Cannot create file \"") + doomed.path()));

    // Every number is listed once, in order; from the failing one on, each listed file exists.
    const QStringList names = Items(w.lstFn);
    for (int i = 0; i < names.size(); ++i)
        QCOMPARE(names.at(i), doomed.path() + QStringLiteral("/p%1.bmp").arg(i, 2, 10, QLatin1Char('0')));
    QCOMPARE(failing, listedBefore);
    for (int i = failing; i < names.size(); ++i)
        QVERIFY2(QFileInfo::exists(names.at(i)), qPrintable(names.at(i)));
    ui::SetErrorSink({});
}

void TestCapture::burstListsOnlyWrittenPictures_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<bool>("renders");
    // Files the pipeline cannot render leave a graph neither paused nor playing.
    QTest::newRow("garbage") << QStringLiteral("garbage.avi") << false;
    QTest::newRow("empty file") << QStringLiteral("empty.avi") << false;
    QTest::newRow("playable") << QStringLiteral("clip-10s.mkv") << true;
}

void TestCapture::burstListsOnlyWrittenPictures()
{
    QFETCH(QString, fixture);
    QFETCH(bool, renders);
    WindowHarness h;
    TFrmMain& w = *h.window;
    QVERIFY(h.showActive());
    QTemporaryDir out;
    w.edFileDir->setText(out.path());
    w.edPreText->setText(QStringLiteral("p"));
    h.open(Fixtures::path(fixture));
    QTRY_VERIFY_WITH_TIMEOUT(w.FilterGraph->LastRenderResult() != media::RenderResult::Pending, 15000);
    QCOMPARE(w.FilterGraph->LastRenderResult() == media::RenderResult::Ok, renders);

    // 5 a second for 1 second: the burst ends on time after 5 ticks either way.
    w.spPicNum->setValue(5);
    w.spPicTime->setValue(1);
    QTest::mouseClick(w.btnGetMorePic, Qt::LeftButton);
    QVERIFY(w.Timer1->isActive());
    QTRY_VERIFY_WITH_TIMEOUT(!w.Timer1->isActive(), 10000);
    QCOMPARE(w.BurstCount, 5);
    QCOMPARE(w.btnGetMorePic->text(), QStringLiteral("连续捕获多张图片"));
    QStringList files = QDir(out.path()).entryList(QDir::Files, QDir::Name);
    for (QString& f : files)
        f = out.filePath(f);
    QCOMPARE(files.size(), renders ? 5 : 0);
    QCOMPARE(Items(w.lstFn), files);
    QVERIFY(h.errors.texts().isEmpty());
}

void TestCapture::emptyFolderNamesTheFileTried_data()
{
    QTest::addColumn<bool>("burst");  // cleared during a burst, else a single capture
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<int>("digits");
    QTest::addColumn<QString>("name");  // %1: the burst's count

    QTest::newRow("single capture") << false << "p" << 2 << "p00.bmp";
    QTest::newRow("single capture, empty prefix") << false << "" << 3 << "000.bmp";
    QTest::newRow("burst tick") << true << "clip-" << 4 << "clip-%1.bmp";
}

void TestCapture::emptyFolderNamesTheFileTried()
{
    QFETCH(bool, burst);
    QFETCH(QString, prefix);
    QFETCH(int, digits);
    QFETCH(QString, name);

    Playing p;
    TFrmMain& w = p.w;
    w.edPreText->setText(prefix);
    w.spNumLen->setValue(digits);
    // Nothing may land in the current folder either.
    QTemporaryDir current;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(current.path());
    QStringList texts;
    ui::SetErrorSink([&](const QString&, const QString& text) {
        texts << text;
        if (burst)
            QTest::mouseClick(w.btnGetMorePic, Qt::LeftButton);  // the user stops the burst
    });
    if (burst) {
        w.spPicNum->setValue(5);
        w.spPicTime->setValue(60);
        QTest::mouseClick(w.btnGetMorePic, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(w.lstFn->count() >= 1, 5000);
        w.edFileDir->clear();
        QTRY_VERIFY_WITH_TIMEOUT(!texts.isEmpty(), 5000);
        QVERIFY(!w.Timer1->isActive());
        name = name.arg(w.BurstCount, digits, 10, QLatin1Char('0'));
    } else {
        w.edFileDir->clear();
        QTest::mouseClick(w.btnGetPic, Qt::LeftButton);
        QCOMPARE(w.lstFn->count(), 0);
    }
    ui::SetErrorSink({});
    QDir::setCurrent(previous);
    QCOMPARE(texts, QStringList{QStringLiteral("Cannot create file \"%1\". No such file or directory.").arg(name)});
    QVERIFY(QDir(current.path()).isEmpty());
    for (const QString& listed : Items(w.lstFn))
        QVERIFY2(!listed.endsWith(name), qPrintable(listed));
}

void TestCapture::openingEndsBurst()
{
    Playing p;
    TFrmMain& w = p.w;
    QTest::mouseClick(w.btnGetMorePic, Qt::LeftButton);
    QVERIFY(w.Timer1->isActive());
    p.h.open(Fixtures::path(QStringLiteral("clip-10s.mkv")));
    QVERIFY(!w.Timer1->isActive());
    QCOMPARE(w.btnGetMorePic->text(), QStringLiteral("连续捕获多张图片"));
}

QTEST_MAIN(TestCapture)
#include "tst_main_capture.moc"
