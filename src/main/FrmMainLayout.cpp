// Builds the main window's controls with their fixed geometry (logical pixels at 96 dpi).
#include "main/FrmMain.h"

#include "media/DSTrackBar.h"
#include "media/FilterGraph.h"
#include "media/SampleGrabber.h"
#include "media/VideoWindow.h"
#include "ui/BlankRunLabel.h"
#include "ui/Image.h"
#include "ui/Placement.h"
#include "ui/SpinEdit.h"
#include "ui/TrackBar.h"

#include <QCheckBox>
#include <QDir>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

namespace {

using ui::Place;

QPushButton* Button(QWidget* parent, const char* name, const QString& caption, int l, int t, int w, int h)
{
    auto* button = Place(new QPushButton(caption, parent), name, l, t, w, h);
    // Enter on the focused button clicks it, as Space does.
    button->setAutoDefault(true);
    return button;
}

QLabel* Label(QWidget* parent, const char* name, const QString& caption, int l, int t, int w, int h)
{
    auto* label = Place(new QLabel(caption, parent), name, l, t, w, h);
    label->setFocusPolicy(Qt::NoFocus);
    return label;
}

QLineEdit* Edit(QWidget* parent, const char* name, const QString& text, int l, int t, int w, int h)
{
    auto* edit = Place(new QLineEdit(text, parent), name, l, t, w, h);
    edit->setFrame(false);  // soft bevel, no border
    return edit;
}

// The limits go in before the value, so the control clamps the start value against its own range
// and not against whatever it was built with. A minimum above the maximum is let through:
// spStartNum passes 1 and 0.
ui::SpinEdit* Spin(QWidget* parent, const char* name, int l, int t, int w, int h, int32_t min, int32_t max,
                   int maxLength, int32_t value)
{
    auto* spin = Place(new ui::SpinEdit(parent), name, l, t, w, h);
    spin->setMinValue(min);
    spin->setMaxValue(max);
    spin->setMaxLength(maxLength);
    spin->setValue(value);
    return spin;
}

// Start text of the folder field: the home folder, closed with a slash when it lacks one, so
// /home/user becomes /home/user/ while a home of / stays as it is.
QString InitialFolderText()
{
    QString home = QDir::homePath();
    if (!home.endsWith(QLatin1Char('/')))
        home += QLatin1Char('/');
    return home;
}

}  // namespace

// Creates the controls with their start values but connects no handlers. It has to run before
// SetTabOrder, AcceptFileDrops, BuildPictureMenu and LoadSettings, which work on the controls made
// here.
void TFrmMain::BuildLayout()
{
    setObjectName(QStringLiteral("FrmMain"));
    setWindowTitle(QStringLiteral("Ostrevin"));
    setFont(ui::PixelFont({QStringLiteral("宋体"), QStringLiteral("SimSun")}, 12));
    // The two panels fill this exactly: 280 for Panel2 plus 511 for Panel1 makes 791, and both are
    // 422 high.
    setFixedSize(791, 422);

    FilterGraph = new media::TFilterGraph(this);
    FilterGraph->setObjectName(QStringLiteral("FilterGraph"));
    FilterGraph->GraphEdit = true;
    FilterGraph->LogarithmicVolume = true;
    SampleGrabber = new media::TSampleGrabber(this);
    SampleGrabber->setObjectName(QString::fromLatin1(media::TSampleGrabber::kName));

    // Left: the operating controls; right: the picture area.
    Panel2 = Place(new QFrame(this), "Panel2", 0, 0, 280, 422);
    Panel2->setFrameStyle(QFrame::Panel | QFrame::Raised);

    Panel1 = Place(new QFrame(this), "Panel1", 280, 0, 511, 422);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setLineWidth(2);
    // A child widget paints no background of its own by default; without this the black Window
    // colour set below would not show.
    Panel1->setAutoFillBackground(true);
    QPalette black = Panel1->palette();
    black.setColor(QPalette::Window, Qt::black);
    Panel1->setPalette(black);
    // Inset by Panel1's line width of 2 on each side: 511 - 4 = 507 wide and 422 - 4 = 418 high,
    // so the bevel stays visible.
    Image = Place(new ui::Image(Panel1), "Image", 2, 2, 507, 418);

    lstFn = Place(new QListWidget(Panel2), "lstFn", 2, 164, 277, 65);
    lstFn->setSelectionMode(QAbstractItemView::SingleSelection);
    lstFn->setFrameShape(QFrame::NoFrame);

    OpenPlay = Button(Panel2, "OpenPlay", QStringLiteral("选择视频"), 8, 6, 66, 26);
    btnPause = Button(Panel2, "btnPause", QStringLiteral("暂停"), 75, 6, 37, 26);
    // A button used as a readout: dstbPositionTimer replaces its text, and it is disabled so that
    // it cannot be clicked. The start caption is what FormatPositionReadout gives for position 0.
    btnReg = Button(Panel2, "btnReg", QStringLiteral("00:00:00.000"), 114, 6, 87, 26);
    btnReg->setEnabled(false);

    CallBack = Place(new QCheckBox(QStringLiteral("同步显示"), Panel2), "CallBack", 206, 10, 71, 17);
    CallBack->setChecked(true);

    btnAddDir = Button(Panel2, "btnAddDir", QStringLiteral("存储目录"), 8, 33, 66, 26);
    btnGetPic = Button(Panel2, "btnGetPic", QStringLiteral("捕获单张图片"), 75, 33, 90, 26);
    // Both capture buttons stay disabled until OpenMediaFile has a video playing.
    btnGetPic->setEnabled(false);
    btnGetMorePic = Button(Panel2, "btnGetMorePic", QStringLiteral("连续捕获多张图片"), 166, 33, 108, 26);
    btnGetMorePic->setEnabled(false);

    Label1 = Label(Panel2, "Label1", QStringLiteral("目录"), 8, 63, 24, 12);
    edFileDir = Edit(Panel2, "edFileDir", InitialFolderText(), 36, 61, 240, 19);

    // The spin edits stand in the runs of blanks of this sentence.
    Label2 = Place(new ui::BlankRunLabel(QStringLiteral("连续抓拍时，每秒       张，共拍        秒。"), Panel2),
                   "Label2", 8, 85, 258, 12);
    Label2->setFocusPolicy(Qt::NoFocus);
    spPicNum = Spin(Panel2, "spPicNum", 105, 82, 39, 21, 1, 5, 0, 1);
    spPicTime = Spin(Panel2, "spPicTime", 199, 82, 40, 21, 1, 60, 4, 5);

    Label3 = Label(Panel2, "Label3", QStringLiteral("文件前缀"), 8, 109, 48, 12);
    edPreText = Edit(Panel2, "edPreText", QStringLiteral("星际II-"), 58, 107, 59, 18);
    Label4 = Label(Panel2, "Label4", QStringLiteral("起始编号"), 121, 109, 48, 12);
    // The layout's 0 becomes 1 through the clamp (minimum 1 lies above maximum 0).
    spStartNum = Spin(Panel2, "spStartNum", 168, 106, 40, 21, 1, 0, 4, 0);
    Label5 = Label(Panel2, "Label5", QStringLiteral("位数"), 217, 109, 24, 12);
    spNumLen = Spin(Panel2, "spNumLen", 243, 105, 30, 21, 1, 6, 4, 2);

    dstbPosition = Place(new media::TDSTrackBar(Panel2), "dstbPosition", 4, 133, 164, 20);
    dstbPosition->setToolTip(QStringLiteral("播放进度"));
    btnPause->setToolTip(QStringLiteral("暂停/继续（空格）"));
    Image->setToolTip(QStringLiteral("逐帧：“.”或 → 下一帧，“,”或 ← 上一帧（播放时先暂停）；右键菜单也有"));

    tbVol = Place(new ui::TrackBar(Panel2), "tbVol", 178, 133, 100, 20);
    tbVol->setToolTip(QStringLiteral("音量"));
    // OpenMediaFile and tbVolChange pass the position on unscaled, so this range is also the scale
    // SetGraphVolume is given.
    tbVol->setRange(0, 10000);
    tbVol->setPosition(1000);

    Panel4 = Place(new QFrame(Panel2), "Panel4", 1, 232, 278, 189);
    Panel4->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // Panel4 keeps QFrame's default line width of 1, hence 278 - 2 = 276 and 189 - 2 = 187.
    VideoWindow = Place(new media::TVideoWindow(Panel4), "VideoWindow", 1, 1, 276, 187);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // Qt's default coarse timer may be off by about 5 percent, some 50 ms on this interval. The
    // timer is only set up here, not started: PictureWritten takes an active Timer1 as a sign of a
    // running burst.
    Timer1->setTimerType(Qt::PreciseTimer);
    Timer1->setInterval(1000);

    // Panel1 holds nothing that takes the focus and precedes Panel2.
    Panel1->stackUnder(Panel2);
}

// Links the controls pair by pair in array order, 16 entries giving 15 links, so they must all
// exist by now.
void TFrmMain::SetTabOrder()
{
    QWidget* order[] = {lstFn,     OpenPlay, btnPause,  btnReg,    CallBack,   btnAddDir, btnGetPic,    btnGetMorePic,
                        edFileDir, spPicNum, spPicTime, edPreText, spStartNum, spNumLen,  dstbPosition, tbVol};
    for (size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}
