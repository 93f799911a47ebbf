// The main window's life: construction, binding of events to handlers, creation and close.
#include "main/FrmMain.h"

#include "main/FrameKeys.h"

#include "media/DSTrackBar.h"
#include "media/FilterGraph.h"
#include "media/SampleGrabber.h"
#include "media/VideoWindow.h"
#include "picture/PictureWriter.h"
#include "seldir/FrmSelDir.h"
#include "ui/ErrorHandler.h"
#include "ui/Image.h"
#include "ui/SpinEdit.h"
#include "ui/TrackBar.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCursor>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace {

TFrmMain::OpenDialogFn& OpenDialogSeam()
{
    static TFrmMain::OpenDialogFn fn;
    return fn;
}

std::optional<QString> RunOpenDialog(QWidget* parent)
{
    QFileDialog dialog(parent);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Qt's own dialog matches the patterns without regard to letter case.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setNameFilter(TFrmMain::OpenDialogFilter());
    // The type box names the filter ("视频文件"); its patterns still apply.
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

// The screen the pointer is on (the primary screen when the pointer is on none).
QScreen* ScreenUnderPointer()
{
    if (QScreen* screen = QGuiApplication::screenAt(QCursor::pos()))
        return screen;
    return QGuiApplication::primaryScreen();
}

// How long after showing a frame of another size re-centres the window: the frame
// is known once the window manager has framed the window, normally well within this.
constexpr int kFrameSettleMs = 3000;

// Binds a Qt signal to a handler that runs inside the error guard.
template <typename Sender, typename Signal>
void Bind(Sender* sender, Signal signal, TFrmMain* window, void (TFrmMain::*handler)())
{
    QObject::connect(sender, signal, window, [window, handler] { ui::Guarded([&] { (window->*handler)(); }); });
}

}  // namespace

void TFrmMain::SetOpenDialog(OpenDialogFn fn)
{
    OpenDialogSeam() = std::move(fn);
}

std::optional<QString> TFrmMain::AskForVideoFile()
{
    if (OpenDialogSeam())
        return OpenDialogSeam()(this);
    return RunOpenDialog(this);
}

const QString& TFrmMain::OpenDialogFilter()
{
    static const QString filter =
        QStringLiteral("视频文件 (*.MPG *.DAT *.VOB *.WMV *.AVI *.RM *.RMVB *.MKV *.MOV *.FLV)");
    return filter;
}

TFrmMain::TFrmMain(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    BuildLayout();
    BuildPictureMenu();
    SetTabOrder();
    AcceptFileDrops();
    BindEvents();
    ui::Guarded([this] { FormCreate(); });
}

TFrmMain::~TFrmMain()
{
    // A window destroyed without being closed still takes its graph down first.
    if (!m_closed)
        FormClose();
}

void TFrmMain::BindEvents()
{
    FilterGraph->BindVideoWindow(VideoWindow);
    FilterGraph->BindSampleGrabber(SampleGrabber);
    FilterGraph->AddNoticeReceiver(VideoWindow);
    FilterGraph->AddNoticeReceiver(dstbPosition);
    dstbPosition->SetFilterGraph(FilterGraph);

    Bind(OpenPlay, &QPushButton::clicked, this, &TFrmMain::OpenPlayClick);
    Bind(btnPause, &QPushButton::clicked, this, &TFrmMain::btnPauseClick);
    Bind(btnGetPic, &QPushButton::clicked, this, &TFrmMain::btnGetPicClick);
    Bind(btnGetMorePic, &QPushButton::clicked, this, &TFrmMain::btnGetMorePicClick);
    Bind(btnAddDir, &QPushButton::clicked, this, &TFrmMain::btnAddDirClick);
    Bind(tbVol, &ui::TrackBar::changed, this, &TFrmMain::tbVolChange);
    Bind(edFileDir, &QLineEdit::textChanged, this, &TFrmMain::edFileDirChange);
    Bind(edPreText, &QLineEdit::textChanged, this, &TFrmMain::edPreTextChange);
    Bind(spPicNum, &ui::SpinEdit::changed, this, &TFrmMain::spPicNumChange);
    Bind(spPicTime, &ui::SpinEdit::changed, this, &TFrmMain::spPicTimeChange);
    Bind(spStartNum, &ui::SpinEdit::changed, this, &TFrmMain::spStartNumChange);
    Bind(spNumLen, &ui::SpinEdit::changed, this, &TFrmMain::spNumLenChange);
    Bind(Timer1, &QTimer::timeout, this, &TFrmMain::Timer1Timer);
    Bind(actCopyPicture, &QAction::triggered, this, &TFrmMain::actCopyPictureClick);
    for (QAction* format : {actPicFormatBmp, actPicFormatPng, actPicFormatJpg})
        Bind(format, &QAction::triggered, this, &TFrmMain::actPicFormatClick);
    Bind(actSquarePixels, &QAction::triggered, this, &TFrmMain::actSquarePixelsClick);

    dstbPosition->SetOnTimer(
        [this](uint32_t current, uint32_t stop) { ui::Guarded([&] { dstbPositionTimer(current, stop); }); });

    connect(CallBack, &QCheckBox::toggled, this, [this](bool ticked) { Image->frameSink().SetLive(ticked); });

    // Frame by frame: the window's keys (the picture area's menu has the steps too).
    new FrameKeys(this, [this](FrameKey key) { ui::Guarded([&] { FrameKeyPress(key); }); });
    SampleGrabber->SetOnBuffer([this](media::TSampleGrabber* sender, double time, const media::FrameBuffer& buffer) {
        SampleGrabberBuffer(sender, time, buffer);
    });
}

void TFrmMain::FormCreate()
{
    Image->CreateStartPicture(Image->width(), Image->height());
    // lstFn is emptied even when the restore stops at an error.
    struct ClearList {
        QListWidget* list;
        ~ClearList() { list->clear(); }
    } clearList{lstFn};
    LoadSettings();
}

QPoint TFrmMain::CentredTopLeft(const QRect& area, const QSize& frame)
{
    return area.topLeft() + QPoint((area.width() - frame.width()) / 2, (area.height() - frame.height()) / 2);
}

void TFrmMain::ShowCentred()
{
    m_centreOn = ScreenUnderPointer();
    // Before the window is mapped its frame is unknown: the guess is the window alone.
    CentreFrame();
    m_centring = true;
    QTimer::singleShot(kFrameSettleMs, this, [this] { m_centring = false; });
    show();
    lstFn->setFocus(Qt::OtherFocusReason);
}

void TFrmMain::CentreFrame()
{
    if (!m_centreOn)
        return;
    m_centredFrame = frameGeometry().size();
    // move() places the frame's top-left corner.
    move(CentredTopLeft(m_centreOn->availableGeometry(), m_centredFrame));
}

bool TFrmMain::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    // Once mapped and framed, the frame's size is known: the window is centred again,
    // once, when it differs from the size it was centred with.
    if (m_centring && (event->type() == QEvent::Move || event->type() == QEvent::Resize) &&
        frameGeometry().size() != m_centredFrame) {
        m_centring = false;
        CentreFrame();
    }
    return handled;
}

void TFrmMain::closeEvent(QCloseEvent* event)
{
    ui::Guarded([this] { FormClose(); });
    event->accept();
}

void TFrmMain::FormClose()
{
    m_closed = true;
    CallBack->setChecked(false);
    Image->frameSink().SetLive(false);
    FilterGraph->StopAndClearGraph();
    FilterGraph->setActive(false);
    // The pictures already taken are finished: at most PictureWriter::kMaxQueued wait,
    // and those not started within 10 s are dropped (none is ever left partial).
    m_pictureWriter->Finish(std::chrono::seconds(10));
}
