// The main window as built: every control's place, text and tab position, the
// start-up state, and the close.
#include "WindowHarness.h"

#include "media/FilterGraph.h"
#include "picture/Bitmap.h"
#include "ui/Image.h"
#include "ui/SpinEdit.h"
#include "ui/TrackBar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

// No test here opens a file, so these checks describe the window as its constructor and the
// restore leave it. The tests build a fresh harness, apart from centredTopLeft, which calls a
// static function and needs no window.
class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void layout_data();
    void layout();
    void windowFrame();
    void tabOrder();
    void startState();
    void startPictureIsBlack();
    void closeBeforeAnyVideo();
    void centredTopLeft_data();
    void centredTopLeft();
    void shownWithItsFrameCentred();
};

// Rectangles are x, y, width and height relative to the parent, not to the window. They fit
// together: Panel1 starts at x = 280, where Panel2 ends, and 280 + 511 gives the window's width of
// 791. Image is 4 pixels smaller than Panel1 in both directions, leaving a border of 2. A control
// that is moved or resized needs its row changed as well.
void TestMainWindow::layout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("enabled");

    // The name serves as row tag and as object name, so a failure points at its control. An empty
    // text means that no text is checked.
    auto row = [](const char* name, const char* parent, QRect rect, const QString& text = QString(),
                  bool enabled = true) { QTest::newRow(name) << name << parent << rect << text << enabled; };
    row("Panel2", "FrmMain", {0, 0, 280, 422});
    row("Panel1", "FrmMain", {280, 0, 511, 422});
    row("Image", "Panel1", {2, 2, 507, 418});
    row("Panel4", "Panel2", {1, 232, 278, 189});
    row("VideoWindow", "Panel4", {1, 1, 276, 187});
    row("lstFn", "Panel2", {2, 164, 277, 65});
    row("OpenPlay", "Panel2", {8, 6, 66, 26}, QStringLiteral("选择视频"));
    row("btnPause", "Panel2", {75, 6, 37, 26}, QStringLiteral("暂停"));
    row("btnReg", "Panel2", {114, 6, 87, 26}, QStringLiteral("00:00:00.000"), false);
    row("CallBack", "Panel2", {206, 10, 71, 17}, QStringLiteral("同步显示"));
    row("btnAddDir", "Panel2", {8, 33, 66, 26}, QStringLiteral("存储目录"));
    row("btnGetPic", "Panel2", {75, 33, 90, 26}, QStringLiteral("捕获单张图片"), false);
    row("btnGetMorePic", "Panel2", {166, 33, 108, 26}, QStringLiteral("连续捕获多张图片"), false);
    row("Label1", "Panel2", {8, 63, 24, 12}, QStringLiteral("目录"));
    row("edFileDir", "Panel2", {36, 61, 240, 19});
    // The runs of blanks leave room for two spin edits that lie over this label: spPicNum at x =
    // 105 and spPicTime at x = 199. Changing the text or the font shifts the gaps away from them.
    row("Label2", "Panel2", {8, 85, 258, 12}, QStringLiteral("连续抓拍时，每秒       张，共拍        秒。"));
    row("spPicNum", "Panel2", {105, 82, 39, 21}, QStringLiteral("1"));
    row("spPicTime", "Panel2", {199, 82, 40, 21}, QStringLiteral("5"));
    row("Label3", "Panel2", {8, 109, 48, 12}, QStringLiteral("文件前缀"));
    row("edPreText", "Panel2", {58, 107, 59, 18}, QStringLiteral("星际II-"));
    row("Label4", "Panel2", {121, 109, 48, 12}, QStringLiteral("起始编号"));
    row("spStartNum", "Panel2", {168, 106, 40, 21}, QStringLiteral("0"));
    row("Label5", "Panel2", {217, 109, 24, 12}, QStringLiteral("位数"));
    row("spNumLen", "Panel2", {243, 105, 30, 21}, QStringLiteral("2"));
    row("dstbPosition", "Panel2", {4, 133, 164, 20});
    row("tbVol", "Panel2", {178, 133, 100, 20});
}

void TestMainWindow::layout()
{
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QFETCH(bool, enabled);

    WindowHarness h;
    // findChild searches descendants only, so the window's own name has to be compared separately.
    QWidget* w = h.window->objectName() == name ? h.window.get() : h.window->findChild<QWidget*>(name);
    QVERIFY2(w, qPrintable(name));
    // The geometry is relative to the parent, so it means something only once the parent is known
    // to be the right one.
    QCOMPARE(w->parentWidget()->objectName(), parent);
    QCOMPARE(w->geometry(), geometry);
    QCOMPARE(w->isEnabled(), enabled);
    if (text.isEmpty())
        return;
    if (auto* button = qobject_cast<QAbstractButton*>(w))
        QCOMPARE(button->text(), text);
    else if (auto* label = qobject_cast<QLabel*>(w))
        QCOMPARE(label->text(), text);
    else if (auto* edit = qobject_cast<QLineEdit*>(w))
        QCOMPARE(edit->text(), text);
    else if (auto* spin = qobject_cast<ui::SpinEdit*>(w))
        QCOMPARE(spin->text(), text);
    else
        QFAIL("control kind has no text");
}

void TestMainWindow::windowFrame()
{
    WindowHarness h;
    TFrmMain& w = *h.window;
    QCOMPARE(w.windowTitle(), QStringLiteral("Ostrevin"));
    QCOMPARE(w.size(), QSize(791, 422));
    // Equal minimum and maximum sizes keep the user from resizing the window, which the fixed
    // positions of the controls rely on.
    QCOMPARE(w.minimumSize(), w.maximumSize());
    QVERIFY(w.windowFlags() & Qt::WindowCloseButtonHint);
    QVERIFY(!(w.windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(w.font().pixelSize(), 12);
    // families() returns the fonts asked for, not the one in use, so this holds even where the
    // font is not installed.
    QVERIFY(w.font().families().contains(QStringLiteral("宋体")));
    QCOMPARE(w.tbVol->toolTip(), QStringLiteral("音量"));
    QCOMPARE(w.tbVol->minimum(), 0);
    QCOMPARE(w.tbVol->maximum(), 10000);
    QCOMPARE(w.tbVol->value(), 1000);
    QCOMPARE(w.CallBack->isChecked(), true);
    QVERIFY(!w.Timer1->isActive());
    QCOMPARE(w.Timer1->interval(), 1000);
    QCOMPARE(w.edFileDir->text(), QDir::homePath() + (QDir::homePath().endsWith('/') ? "" : "/"));
}

void TestMainWindow::tabOrder()
{
    WindowHarness h;
    QVERIFY(h.showActive());
    // The walk starts from the list, so the first Tab has to land on OpenPlay, the first name
    // expected.
    QCOMPARE(QApplication::focusWidget(), h.window->lstFn);

    // Tab walks the enabled controls in designer order (disabled buttons skipped).
    const QStringList expected = {"OpenPlay",  "btnPause",  "CallBack",   "btnAddDir", "edFileDir",    "spPicNum",
                                  "spPicTime", "edPreText", "spStartNum", "spNumLen",  "dstbPosition", "tbVol"};
    for (const QString& name : expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus);
        // A spin edit's focus is on its inner editor.
        QWidget* owner = focus;
        // First climb from unnamed inner widgets to the nearest named one. If that is itself an
        // inner part with a name of its own, the next step goes up one more level, but only when
        // the parent carries the expected name, so a wrong control still fails.
        while (owner && owner->objectName().isEmpty())
            owner = owner->parentWidget();
        if (owner && owner->objectName() != name && owner->parentWidget() &&
            owner->parentWidget()->objectName() == name)
            owner = owner->parentWidget();
        QVERIFY(owner);
        QCOMPARE(owner->objectName(), name);
    }
}

void TestMainWindow::startState()
{
    WindowHarness h;
    QVERIFY(h.errors.texts().isEmpty());
    QCOMPARE(h.window->lstFn->count(), 0);
    QCOMPARE(h.window->FilterGraph->GetGraphState(), media::GraphState::Uninitialised);
    QCOMPARE(h.window->btnReg->isEnabled(), false);
}

void TestMainWindow::startPictureIsBlack()
{
    WindowHarness h;
    picture::Bitmap& bitmap = h.window->Image->bitmap();
    bitmap.canvas().Lock();
    auto image = bitmap.image();
    bitmap.canvas().Unlock();
    QVERIFY(!bitmap.Empty());
    QVERIFY(image);
    QCOMPARE(image->width, 507);
    // The sign of a bitmap's height tells the order of its rows, so only its size is compared.
    QCOMPARE(std::abs(image->height), 418);
    // From 24 bits on, a pixel holds its colour directly and zero bytes mean black. With a
    // palette, zero would just be the index of some colour.
    QVERIFY(image->bitCount >= 24);
    // The scan covers the whole buffer including row padding. At 24 bits a row of 507 pixels takes
    // 1521 bytes and is padded to 1524, so those 3 bytes must be zero as well.
    for (uint32_t i = 0; i < image->sizeImage; ++i)
        if (image->bits[i] != 0)
            QFAIL("start picture is not black");
}

void TestMainWindow::closeBeforeAnyVideo()
{
    WindowHarness h;
    h.window->ShowCentred();
    h.window->activateWindow();  // no window manager activates it under Xvfb
    QVERIFY(h.window->close());
    // Closing clears the check box, which starts checked, even though no graph was ever built.
    QCOMPARE(h.window->CallBack->isChecked(), false);
    QCOMPARE(h.window->FilterGraph->GetGraphState(), media::GraphState::Uninitialised);
    QVERIFY(h.errors.texts().isEmpty());
}

// The expected point is the area's corner plus half of the space left over. For the first row
// (1920 - 791) / 2 gives 564 and (1080 - 422) / 2 gives 329. An area with an offset adds it, as in
// 28 + (1052 - 452) / 2 = 328. For a frame larger than the screen, (640 - 801) / 2 is rounded
// towards zero to -80, not down to -81.
void TestMainWindow::centredTopLeft_data()
{
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QPoint>("topLeft");
    QTest::newRow("the window alone") << QRect(0, 0, 1920, 1080) << QSize(791, 422) << QPoint(564, 329);
    QTest::newRow("with a frame") << QRect(0, 0, 1920, 1080) << QSize(801, 452) << QPoint(559, 314);
    QTest::newRow("below a top panel") << QRect(0, 28, 1920, 1052) << QSize(801, 452) << QPoint(559, 328);
    QTest::newRow("second screen") << QRect(1920, 0, 1280, 1024) << QSize(801, 452) << QPoint(2159, 286);
    QTest::newRow("screen smaller than the frame") << QRect(0, 0, 640, 400) << QSize(801, 452) << QPoint(-80, -26);
}

void TestMainWindow::centredTopLeft()
{
    QFETCH(QRect, area);
    QFETCH(QSize, frame);
    QFETCH(QPoint, topLeft);
    QCOMPARE(TFrmMain::CentredTopLeft(area, frame), topLeft);
}

void TestMainWindow::shownWithItsFrameCentred()
{
    WindowHarness h;
    QVERIFY(h.showActive());
    // screenAt returns null when the pointer is on no screen, hence the fallback to the primary
    // one. The expected position is worked out for the screen chosen here.
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    QVERIFY(screen);
    // Once shown the frame (the window itself where no window manager frames it) is centred.
    const QRect frame = h.window->frameGeometry();
    // The size of the real frame goes into the expected value, so the test holds for a title bar
    // of any height and for none.
    QCOMPARE(frame.topLeft(), TFrmMain::CentredTopLeft(screen->availableGeometry(), frame.size()));
    // The frame is added around the window and must not take space from the controls.
    QCOMPARE(h.window->geometry().size(), QSize(791, 422));
}

QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
