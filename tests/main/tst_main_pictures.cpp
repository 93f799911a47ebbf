// The picture area's menu and its two settings, PNG and JPEG captures written by the
// writer thread on a real playing video, the copy to the clipboard and square pixels.
#include "WindowHarness.h"

#include "Fixtures.h"
#include "ListItems.h"
#include "media/FilterGraph.h"
#include "picture/PictureEncoder.h"
#include "picture/PictureWriter.h"
#include "public/Settings.h"
#include "ui/ErrorHandler.h"
#include "ui/Image.h"
#include "ui/SpinEdit.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QEventLoop>
#include <QImageReader>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

using media::GraphState;

namespace {

// Runs the main window as a user would: triggers menu actions, clicks the capture buttons, and
// reads the results back from the settings file, the output folder, the file list and the
// clipboard. Capture tests start from Playing, which holds a window with a running video and a
// temporary folder; most compare saved files with a paused frame taken from the picture area.
// Pictures are written on another thread, so tests wait for the list, or for the writer's
// Outstanding count to reach zero, before looking at files. A test that installs its own error
// sink removes it again at the end.
QString Stored(const char* key)
{
    return ReadSettingIfPresent(SettingsFileName(), QStringLiteral("START"), QString::fromLatin1(key),
                                QStringLiteral("<absent>"));
}

// The picture on show once it holds still (a frame already on its way when the pause
// came is shown first): two reads 200 ms apart agree.
QImage StableFrame(TFrmMain& w)
{
    // The canvas lock lasts for one read only. Held across the waits below, it would keep a late
    // frame from being drawn, and two equal reads would prove nothing.
    auto read = [&] {
        picture::CanvasLock lock(w.Image->bitmap().canvas());
        return picture::UprightImage(*w.Image->bitmap().image());
    };
    QImage last = read();
    // Gives up after 50 rounds, about ten seconds, and returns a null image if the picture never
    // holds still.
    for (int i = 0; i < 50; ++i) {
        QTest::qWait(200);
        QImage now = read();
        if (now == last)
            return now;
        last = now;
    }
    return {};
}

// A window playing a video, saving into a fresh folder.
struct Playing {
    // The window reference below is initialised from this member, so the harness must stay
    // declared before it.
    WindowHarness h;
    QTemporaryDir out;
    TFrmMain& w = *h.window;

    explicit Playing(const QString& video = QStringLiteral("clip-10s.mkv"))
    {
        QVERIFY(h.showActive());
        w.edFileDir->setText(out.path());
        // With this prefix a single capture is named p00 plus its extension, which the tests below
        // expect.
        w.edPreText->setText(QStringLiteral("p"));
        h.open(Fixtures::path(video));
        QTRY_COMPARE_WITH_TIMEOUT(w.FilterGraph->LastRenderResult(), media::RenderResult::Ok, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(w.FilterGraph->GetGraphState(), GraphState::Playing, 10000);
    }
    QString file(const QString& name) const { return out.filePath(name); }
    // Pauses and gives the frame on show, upright.
    QImage pausedFrame()
    {
        QTest::mouseClick(w.btnPause, Qt::LeftButton);
        // The check macro leaves its function with a bare return, which does not compile in a
        // function returning an image. The lambda gives it a void function to leave.
        [&] { QTRY_COMPARE_WITH_TIMEOUT(w.FilterGraph->GetGraphState(), GraphState::Paused, 10000); }();
        return StableFrame(w);
    }
};

// Files in the folder, temporary ones included.
QStringList FilesIn(const QString& folder)
{
    // Hidden files are asked for because on Unix a name starting with a dot is otherwise left out,
    // and a leftover temporary file could go unnoticed. Sorting by name lets callers compare with
    // a fixed list.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// The largest and the mean difference of a channel between two pictures of one size.
struct Difference {
    int max = 0;
    double mean = 0;
};
// Walks the size of the first picture, so the second must be at least as large, and neither may be
// empty, as the mean divides by the pixel count. Callers check the sizes first. For a 2 x 1
// picture with one channel off by 6, the maximum is 6 and the mean is 6 / (3 * 2 * 1) = 1.
Difference Compare(const QImage& a, const QImage& b)
{
    Difference d;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            for (int c : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)}) {
                d.max = std::max(d.max, std::abs(c));
                d.mean += std::abs(c);
            }
        }
    d.mean /= 3.0 * a.width() * a.height();
    return d;
}
QByteArray Describe(const Difference& d)
{
    return QByteArray::number(d.max) + " max, " + QByteArray::number(d.mean) + " mean";
}

}  // namespace

class TestPictures : public QObject {
    Q_OBJECT
private slots:
    void menuItems();
    void menuChoicesWritten_data();
    void menuChoicesWritten();
    void choicesRestored_data();
    void choicesRestored();
    void contextMenuKeyOpensMenu();
    void singlePngAndJpeg_data();
    void singlePngAndJpeg();
    void singleFailuresOneBoxAtATime();
    void burstOfPngs();
    void burstFolderRemoved();
    void closeDuringBurst();
    void copyToClipboard();
    void squarePixels_data();
    void squarePixels();
};

void TestPictures::menuItems()
{
    WindowHarness h;
    TFrmMain& w = *h.window;
    auto* menu = w.findChild<QMenu*>(QStringLiteral("PictureMenu"));
    QVERIFY(menu);
    auto* copy = w.findChild<QAction*>(QStringLiteral("actCopyPicture"));
    auto* formats = w.findChild<QMenu*>(QStringLiteral("mnuPicFormat"));
    auto* square = w.findChild<QAction*>(QStringLiteral("actSquarePixels"));
    QVERIFY(copy && formats && square);
    QCOMPARE(copy->text(), QStringLiteral("复制图片"));
    QCOMPARE(formats->title(), QStringLiteral("图片格式"));
    QCOMPARE(square->text(), QStringLiteral("按显示比例保存"));
    QVERIFY(square->isCheckable() && !square->isChecked());
    QStringList captions;
    // An asterisk marks a checked entry, so one comparison covers the order, the captions and that
    // BMP alone is chosen at the start.
    for (QAction* a : formats->actions())
        captions << a->text() + (a->isChecked() ? QStringLiteral("*") : QString());
    QCOMPARE(captions, (QStringList{"BMP*", "PNG", "JPEG"}));
    // One menu on the picture area: the frame steps are in it too.
    QStringList items;
    for (QAction* a : menu->actions())
        items << (a->isSeparator() ? QStringLiteral("-") : a->text());
    // The text of a frame step holds its key after a tab, which menus show in the shortcut column.
    QCOMPARE(items, (QStringList{"上一帧\t,", "下一帧\t.", "-", "复制图片", "图片格式", "按显示比例保存"}));

    // A right-click on the picture area opens the menu there.
    QVERIFY(h.showActive());
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(10, 10), w.Image->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(w.Image, &click);
    // The menu may open after the event has been handled, hence the wait. It is hidden again so
    // that no popup is left open when the window goes away.
    QTRY_VERIFY(menu->isVisible());
    menu->hide();
}

void TestPictures::menuChoicesWritten_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("extension");
    // The settings file already says png, so this row triggers the entry that is already chosen;
    // the stored value must stay the same.
    QTest::newRow("PNG") << "actPicFormatPng"
                         << "PicFormat"
                         << "png"
                         << ".png";
    QTest::newRow("JPEG") << "actPicFormatJpg"
                          << "PicFormat"
                          << "jpg"
                          << ".jpg";
    QTest::newRow("BMP after PNG") << "actPicFormatBmp"
                                   << "PicFormat"
                                   << "bmp"
                                   << ".bmp";
    // The switch does not touch the format, so the extension is still the png from the file.
    QTest::newRow("square pixels on") << "actSquarePixels"
                                      << "SquarePixels"
                                      << "1"
                                      << ".png";
}

void TestPictures::menuChoicesWritten()
{
    QFETCH(QString, action);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, extension);
    // The prefix and the other section have nothing to do with the menu. They are there to show
    // that writing one key leaves the rest of the file in place.
    const QByteArray before("[START]\r\nedPreText=a\r\nPicFormat=png\r\n[OTHER]\r\nx=1\r\n");
    WindowHarness h(&before);
    TFrmMain& w = *h.window;
    w.findChild<QAction*>(action)->trigger();
    // Read straight after the trigger, with the window still open: the choice is written at once
    // and not when the window closes.
    QCOMPARE(Stored(key.toLatin1().constData()), value);
    QVERIFY(h.settingsBytes().contains("[OTHER]\r\nx=1"));
    QCOMPARE(Stored("edPreText"), QStringLiteral("a"));
    // The prefix comes from the settings file, and number 3 is padded to two digits, giving a03
    // and then the extension of the chosen format.
    QVERIFY(w.BuildPictureFileName(3).endsWith(QStringLiteral("a03") + extension));
    // Triggered again, the square-pixels switch goes off and is written so.
    if (key == QLatin1String("SquarePixels")) {
        w.actSquarePixels->trigger();
        QCOMPARE(Stored("SquarePixels"), QStringLiteral("0"));
    }
}

void TestPictures::choicesRestored_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("checked");
    QTest::addColumn<bool>("square");
    QTest::newRow("Windows-era file, no keys") << QByteArray("[START]\r\nspPicNum=2\r\n") << "actPicFormatBmp" << false;
    QTest::newRow("png, square") << QByteArray("[START]\r\nPicFormat=png\r\nSquarePixels=1\r\n") << "actPicFormatPng"
                                 << true;
    QTest::newRow("jpg") << QByteArray("[START]\r\nPicFormat=jpg\r\nSquarePixels=0\r\n") << "actPicFormatJpg" << false;
    // Neither value is one the program writes, so the format falls back to BMP and the switch to
    // off, and no error may be shown for it.
    QTest::newRow("bad format, bad switch")
        << QByteArray("[START]\r\nPicFormat=gif\r\nSquarePixels=yes\r\n") << "actPicFormatBmp" << false;
    QTest::newRow("upper case value") << QByteArray("[START]\r\nPicFormat=PNG\r\n") << "actPicFormatBmp" << false;
    QTest::newRow("empty values") << QByteArray("[START]\r\nPicFormat=\r\nSquarePixels=\r\n") << "actPicFormatBmp"
                                  << false;
}

void TestPictures::choicesRestored()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, checked);
    QFETCH(bool, square);
    WindowHarness h(&file);
    TFrmMain& w = *h.window;
    QVERIFY(h.errors.texts().isEmpty());
    QVERIFY(w.findChild<QAction*>(checked)->isChecked());
    QCOMPARE(w.actSquarePixels->isChecked(), square);
    // The restore writes nothing back: the file is as it was.
    QCOMPARE(h.settingsBytes().contains("PicFormat"), file.contains("PicFormat"));
    QCOMPARE(h.settingsBytes().contains("SquarePixels"), file.contains("SquarePixels"));
}

void TestPictures::contextMenuKeyOpensMenu()
{
    WindowHarness h;
    TFrmMain& w = *h.window;
    QVERIFY(h.showActive());
    // What the platform sends for the context-menu key, to the focused control: the list
    // has no menu of its own, so the picture area's opens.
    QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(5, 5), w.lstFn->mapToGlobal(QPoint(5, 5)));
    // The event goes to the viewport, the child widget of a list view that receives its input.
    QApplication::sendEvent(w.lstFn->viewport(), &key);
    QTRY_VERIFY(w.PictureMenu->isVisible());
    w.PictureMenu->hide();
    // A text field keeps the key for its own menu.
    QContextMenuEvent inField(QContextMenuEvent::Keyboard, QPoint(5, 5), w.edPreText->mapToGlobal(QPoint(5, 5)));
    // Armed before the event is sent, because the field's own menu may hold up the call until it
    // is closed.
    QTimer::singleShot(300, [] {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    });
    QApplication::sendEvent(w.edPreText, &inField);
    QVERIFY(!w.PictureMenu->isVisible());
}

void TestPictures::singlePngAndJpeg_data()
{
    QTest::addColumn<QString>("video");
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("square");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QSize>("size");
    // Bounds on the difference of a channel to the frame (scaled to `size` with Qt's
    // smooth filter where it is not the frame's): PNG none at all; JPEG (quality 95,
    // 4:2:0, on colour bars whose sharp colour edges 4:2:0 smears) a mean under 6 on
    // this small 160 x 120 frame.
    QTest::addColumn<int>("maxBound");
    QTest::addColumn<double>("meanBound");
    QTest::newRow("PNG 160 x 120") << "clip-10s.mkv"
                                   << "actPicFormatPng" << false << "p00.png" << QByteArray("png") << QSize(160, 120)
                                   << 0 << 0.0;
    // At three bytes a pixel, 161 pixels take 483 bytes, so a row aligned to four bytes ends in
    // one byte of padding. Code that took rows as packed would shift each row a little further.
    QTest::newRow("PNG 161 x 121, padded rows")
        << "bgr-raw-odd.avi"
        << "actPicFormatPng" << false << "p00.png" << QByteArray("png") << QSize(161, 121) << 0 << 0.0;
    // The pixels of this video are square already, so the switch must change neither the size nor
    // a single value.
    QTest::newRow("PNG square pixels asked, pixels square")
        << "clip-10s.mkv"
        << "actPicFormatPng" << true << "p00.png" << QByteArray("png") << QSize(160, 120) << 0 << 0.0;
    // Only the width is stretched: 720 * 64 / 45 = 1024, while the height stays at 576.
    QTest::newRow("PNG 720 x 576 at 64/45, square pixels")
        << "anamorphic.mkv"
        << "actPicFormatPng" << true << "p00.png" << QByteArray("png") << QSize(1024, 576) << 0 << 0.0;
    // A maximum of 255 allows any difference in a single channel, so for JPEG only the mean
    // decides.
    QTest::newRow("JPEG") << "clip-10s.mkv"
                          << "actPicFormatJpg" << false << "p00.jpg" << QByteArray("jpeg") << QSize(160, 120) << 255
                          << 6.0;
}

void TestPictures::singlePngAndJpeg()
{
    QFETCH(QString, video);
    QFETCH(QString, action);
    QFETCH(bool, square);
    QFETCH(QString, name);
    QFETCH(QByteArray, format);
    QFETCH(QSize, size);
    QFETCH(int, maxBound);
    QFETCH(double, meanBound);
    Playing p(video);
    TFrmMain& w = p.w;
    w.findChild<QAction*>(action)->trigger();
    // Sets the wanted state whatever it was before; triggering the action would flip it.
    w.actSquarePixels->setChecked(square);
    QImage frame = p.pausedFrame();
    QVERIFY(!frame.isNull());
    // The expected picture is scaled here in the same way as the saved one. As the PNG rows allow
    // no difference, the program's scaling must match this call value for value, filter included.
    // The conversion afterwards brings the result back to three bytes a pixel, since smooth
    // scaling may return another format.
    if (frame.size() != size)
        frame =
            frame.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB888);
    QTest::mouseClick(w.btnGetPic, Qt::LeftButton);
    // Listed once the file is complete.
    QTRY_COMPARE_WITH_TIMEOUT(Items(w.lstFn), QStringList{p.file(name)}, 10000);
    // The whole folder is compared, so a leftover temporary file or a second picture fails as
    // well.
    QCOMPARE(FilesIn(p.out.path()), QStringList{name});
    QImageReader reader(p.file(name));
    // Asks what the file really contains, so a picture encoded in one format and named after
    // another is caught.
    QCOMPARE(reader.format(), format);
    const QImage saved = reader.read().convertToFormat(QImage::Format_RGB888);
    QCOMPARE(saved.size(), size);
    const Difference d = Compare(saved, frame);
    QVERIFY2(d.max <= maxBound && d.mean <= meanBound, Describe(d).constData());
    QVERIFY(p.h.errors.texts().isEmpty());
}

void TestPictures::singleFailuresOneBoxAtATime()
{
    Playing p;
    TFrmMain& w = p.w;
    w.actPicFormatJpg->trigger();
    // This folder is never created, so both captures fail when the writer tries to create the
    // file.
    const QString missing = p.file(QStringLiteral("gone"));
    w.edFileDir->setText(missing);
    int open = 0, maxOpen = 0;
    QStringList texts;
    // The sink stands in for a modal error box: its nested event loop runs for half a second and
    // keeps delivering events. If the second failure were reported meanwhile, the sink would be
    // entered again and the highest count of open boxes would reach 2.
    ui::SetErrorSink([&](const QString&, const QString& text) {
        texts << text;
        maxOpen = std::max(maxOpen, ++open);
        QEventLoop loop;
        QTimer::singleShot(500, &loop, &QEventLoop::quit);
        loop.exec();
        --open;
    });
    // Two clicks before the first picture's failure comes back: two boxes, one after the other.
    QTest::mouseClick(w.btnGetPic, Qt::LeftButton);
    // A new prefix tells the two failures apart. It also shows that a picture's name is settled at
    // its click, as the first message must still say p00.
    w.edPreText->setText(QStringLiteral("q"));
    QTest::mouseClick(w.btnGetPic, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(texts.size(), 2, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(w.pictureWriter().Outstanding(), size_t{0}, 10000);
    // The sink refers to local variables of this test, so it must be gone before they are.
    ui::SetErrorSink({});
    QCOMPARE(maxOpen, 1);
    QCOMPARE(texts, (QStringList{
                        QStringLiteral("Cannot create file \"%1/p00.jpg\". No such file or directory.").arg(missing),
                        QStringLiteral("Cannot create file \"%1/q00.jpg\". No such file or directory.").arg(missing)}));
    QCOMPARE(w.lstFn->count(), 0);
    QVERIFY(FilesIn(p.out.path()).isEmpty());
}

void TestPictures::burstOfPngs()
{
    Playing p;
    TFrmMain& w = p.w;
    w.actPicFormatPng->trigger();
    // Five pictures a second for two seconds make ten, one every 1000 / 5 = 200 ms.
    w.spPicNum->setValue(5);
    w.spPicTime->setValue(2);
    w.spStartNum->setValue(0);
    QTest::mouseClick(w.btnGetMorePic, Qt::LeftButton);
    QCOMPARE(w.Timer1->interval(), 200);
    QTRY_VERIFY_WITH_TIMEOUT(!w.Timer1->isActive(), 15000);
    // The timer stops once the last picture is taken, but the writer may still be busy with it, so
    // a second wait is needed before the files are checked.
    QTRY_COMPARE_WITH_TIMEOUT(w.pictureWriter().Outstanding(), size_t{0}, 15000);
    QStringList expected, names;
    // With a start number of 0 the burst begins at p01 and ends at p10.
    for (int i = 1; i <= 10; ++i) {
        names << QStringLiteral("p%1.png").arg(i, 2, 10, QLatin1Char('0'));
        expected << p.file(names.back());
    }
    QCOMPARE(Items(w.lstFn), expected);      // in capture order
    QCOMPARE(FilesIn(p.out.path()), names);  // no temporary file
    for (const QString& f : expected)
        QCOMPARE(QImageReader(f).read().size(), QSize(160, 120));
    QVERIFY(p.h.errors.texts().isEmpty());
}

void TestPictures::burstFolderRemoved()
{
    Playing p;
    TFrmMain& w = p.w;
    QTemporaryDir doomed;
    w.edFileDir->setText(doomed.path());
    w.actPicFormatPng->trigger();
    w.spPicNum->setValue(5);
    // Long enough that the burst cannot end by itself during the test; at five a second it would
    // take 300 pictures.
    w.spPicTime->setValue(60);

    int open = 0, maxOpen = 0, boxes = 0;
    QStringList texts;
    ui::SetErrorSink([&](const QString&, const QString& text) {
        ++boxes;
        texts << text;
        maxOpen = std::max(maxOpen, ++open);
        // The list and the burst counter are noted as the box opens and compared when it closes.
        // The box stays for 700 ms, more than three ticks of 200 ms, so a timer left running would
        // show up as a changed counter.
        const int listed = w.lstFn->count();
        const int count = w.BurstCount;
        QEventLoop loop;
        QTimer::singleShot(700, &loop, &QEventLoop::quit);
        loop.exec();
        QCOMPARE(w.BurstCount, count);  // held: no tick behind the box
        QCOMPARE(w.lstFn->count(), listed);
        --open;
    });

    QTest::mouseClick(w.btnGetMorePic, Qt::LeftButton);
    // Two pictures must be saved before the folder goes, so that the burst has both successes and
    // failures.
    QTRY_VERIFY_WITH_TIMEOUT(w.lstFn->count() >= 2, 5000);
    doomed.remove();
    // The second box shows that the burst goes on after the first failure has been acknowledged.
    QTRY_VERIFY_WITH_TIMEOUT(boxes >= 2, 15000);
    // A second click on the same button stops the burst; without it new pictures would keep the
    // writer from running empty.
    QTest::mouseClick(w.btnGetMorePic, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(w.pictureWriter().Outstanding(), size_t{0}, 15000);
    ui::SetErrorSink({});
    QCOMPARE(maxOpen, 1);
    QVERIFY(texts.first().startsWith(QStringLiteral("Cannot create file \"") + doomed.path()));
    // The writer must report the missing folder and not create it again.
    QVERIFY(!QFileInfo::exists(doomed.path()));
    // Listed only what was written, each once.
    const QStringList listed = Items(w.lstFn);
    QCOMPARE(QSet<QString>(listed.begin(), listed.end()).size(), listed.size());
}

void TestPictures::closeDuringBurst()
{
    Playing p;
    TFrmMain& w = p.w;
    w.actPicFormatPng->trigger();
    w.spPicNum->setValue(5);
    w.spPicTime->setValue(60);
    QTest::mouseClick(w.btnGetMorePic, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(w.BurstCount >= 4, 5000);
    // Noted before closing, as the number of pictures that must be on disk afterwards.
    const int taken = w.BurstCount;
    // The folder is read right after this call with no further wait, so closing has to finish the
    // pictures still queued before it returns.
    w.close();
    // Every picture taken is complete; no temporary file is left.
    const QStringList files = FilesIn(p.out.path());
    QVERIFY(files.size() >= taken);
    for (const QString& f : files) {
        // A name with a leading dot is taken for a temporary file, and reading each picture at
        // full size shows that none was cut short.
        QVERIFY2(f.endsWith(QStringLiteral(".png")) && !f.startsWith('.'), qPrintable(f));
        QCOMPARE(QImageReader(p.file(f)).read().size(), QSize(160, 120));
    }
    QVERIFY(p.h.errors.texts().isEmpty());
}

void TestPictures::copyToClipboard()
{
    WindowHarness h;
    TFrmMain& w = *h.window;
    QVERIFY(h.showActive());
    // No picture yet (the black start picture): nothing is copied.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    w.actCopyPicture->trigger();
    // The marker text put there beforehand must still be present, which shows that the action left
    // the clipboard alone instead of clearing it.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));

    h.open(Fixtures::path(QStringLiteral("anamorphic.mkv")));
    QTRY_COMPARE_WITH_TIMEOUT(w.FilterGraph->LastRenderResult(), media::RenderResult::Ok, 10000);
    QTest::mouseClick(w.btnPause, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(w.FilterGraph->GetGraphState(), GraphState::Paused, 10000);
    const QImage frame = StableFrame(w);
    // Ctrl+C with the focus on the list copies the picture, at its stored size.
    w.lstFn->setFocus();
    QTest::keyClick(w.lstFn, Qt::Key_C, Qt::ControlModifier);
    const QImage copied = QGuiApplication::clipboard()->image();
    // The stored size is copied, not the 1024 x 576 that this video has with square pixels, and
    // the next check allows no difference in value.
    QCOMPARE(copied.size(), QSize(720, 576));
    QCOMPARE(Compare(copied.convertToFormat(QImage::Format_RGB888), frame).max, 0);

    // In a text field Ctrl+C is the field's own copy.
    w.edPreText->setText(QStringLiteral("abc"));
    w.edPreText->setFocus();
    w.edPreText->selectAll();
    QTest::keyClick(w.edPreText, Qt::Key_C, Qt::ControlModifier);
    // The clipboard held the picture until now, so finding the text proves that the field handled
    // the key and the picture was not copied again.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("abc"));
}

void TestPictures::squarePixels_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("square");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    // The same frame is saved with and without the switch; square pixels widen 720 to 1024 in each
    // of the three formats and leave the height alone.
    QTest::newRow("BMP stored") << "actPicFormatBmp" << false << "p00.bmp" << QSize(720, 576);
    QTest::newRow("BMP square") << "actPicFormatBmp" << true << "p00.bmp" << QSize(1024, 576);
    QTest::newRow("PNG stored") << "actPicFormatPng" << false << "p00.png" << QSize(720, 576);
    QTest::newRow("PNG square") << "actPicFormatPng" << true << "p00.png" << QSize(1024, 576);
    QTest::newRow("JPEG square") << "actPicFormatJpg" << true << "p00.jpg" << QSize(1024, 576);
}

void TestPictures::squarePixels()
{
    QFETCH(QString, format);
    QFETCH(bool, square);
    QFETCH(QString, name);
    QFETCH(QSize, size);
    Playing p(QStringLiteral("anamorphic.mkv"));
    TFrmMain& w = p.w;
    w.findChild<QAction*>(format)->trigger();
    w.actSquarePixels->setChecked(square);
    const QImage frame = p.pausedFrame();
    // The frame on show keeps its stored size even with the switch on, so the reference is the
    // same for all rows.
    QCOMPARE(frame.size(), QSize(720, 576));
    QTest::mouseClick(w.btnGetPic, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(Items(w.lstFn), QStringList{p.file(name)}, 10000);
    const QImage saved = QImageReader(p.file(name)).read().convertToFormat(QImage::Format_RGB888);
    QCOMPARE(saved.size(), size);
    // The scaled picture is the frame stretched: scaled back, it is close to it.
    const QImage back = saved.scaled(frame.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                            .convertToFormat(QImage::Format_RGB888);
    const Difference d = Compare(back, frame);
    // The bound leaves room for what stretching, squeezing back and JPEG lose, yet a shifted,
    // flipped or wrongly coloured picture should exceed it.
    QVERIFY2(d.mean <= 4.0, Describe(d).constData());
    QCOMPARE(w.Image->bitmap().image()->width, 720);  // the picture area's own image is unchanged
}

QTEST_MAIN(TestPictures)
#include "tst_main_pictures.moc"
