// The frame sink, the single capture and the timed burst.
#include "main/FrmMain.h"

#include "main/PictureFileName.h"
#include "media/FilterGraph.h"
#include "media/SampleGrabber.h"
#include "picture/Bitmap.h"
#include "picture/PictureFormat.h"
#include "public/AppError.h"
#include "public/Log.h"
#include "public/SystemError.h"
#include "ui/ErrorHandler.h"
#include "ui/Focus.h"
#include "ui/Image.h"
#include "ui/SpinEdit.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cmath>

using media::GraphState;

namespace {

const QString kBurstIdle = QStringLiteral("连续捕获多张图片");
const QString kBurstRunning = QStringLiteral("停止连续捕获图片");

bool PausedOrPlaying(const media::TFilterGraph* graph)
{
    const GraphState state = graph->GetGraphState();
    return state == GraphState::Paused || state == GraphState::Playing;
}

// The picture number of a burst tick, wrapping like 32-bit arithmetic does.
int32_t TickNumber(int32_t start, int32_t count)
{
    return static_cast<int32_t>(static_cast<uint32_t>(start) + static_cast<uint32_t>(count));
}

}  // namespace

// Streaming thread. Touches only the picture area, under the canvas lock (in the sink).
void TFrmMain::SampleGrabberBuffer(media::TSampleGrabber* sender, double /*SampleTime*/,
                                   const picture::FrameBuffer& pBuffer)
{
    Image->frameSink().Take(sender->GetConnectedMediaType(), pBuffer);
}

QString TFrmMain::BuildPictureFileName(int32_t number) const
{
    return ::BuildPictureFileName(edFileDir->text(), edPreText->text(), spNumLen->Value(), number,
                                  picture::PictureExtension(PicFormat()));
}

// Writes the picture area to path; call under the canvas lock, with a picture that is not empty.
void TFrmMain::WritePicture(const QString& path)
{
    // An empty folder text names no folder: nothing is written anywhere. The error
    // names the file as formed from it, without the separator no folder stands before.
    if (edFileDir->text().isEmpty()) {
        const QString name = path.startsWith(QLatin1Char('/')) ? path.mid(1) : path;
        qCWarning(lcCapture, "picture %s not saved: no folder is given", qUtf8Printable(name));
        throw AppError(QStringLiteral("Cannot create file \"%1\". %2").arg(name, SystemErrorText(ENOENT)));
    }
    Image->SaveToFile(path, SquarePixels());
}

void TFrmMain::StopBurst()
{
    btnGetMorePic->setText(kBurstIdle);
    Timer1->stop();
}

void TFrmMain::btnGetPicClick()
{
    const QString path = BuildPictureFileName(spStartNum->Value());
    lstFn->clear();
    if (PausedOrPlaying(FilterGraph)) {
        StopBurst();
        if (PicFormat() != picture::PictureFormat::Bmp) {
            QueuePicture(path, -1, 0);  // listed once written
        } else {
            picture::CanvasLock lock(Image->bitmap().canvas());
            if (!Image->bitmap().Empty()) {
                WritePicture(path);
                lstFn->addItem(path);
            }
        }
    }
    ui::FocusTo(lstFn);
}

void TFrmMain::btnGetMorePicClick()
{
    if (Timer1->isActive()) {
        StopBurst();
    } else {
        if (!QFileInfo(edFileDir->text()).isDir())
            return;
        btnGetMorePic->setText(kBurstRunning);
        BurstCount = 0;
        BurstTotal = spPicTime->Value() * spPicNum->Value();
        m_burstFirst = ++m_burstMark;
        lstFn->clear();
        const double interval = std::trunc(1000.0 / spPicNum->Value());
        Timer1->setInterval(static_cast<int>(std::clamp(interval, 0.0, 1000.0)));
        Timer1->start();
    }
    ui::FocusTo(lstFn);
}

void TFrmMain::Timer1Timer()
{
    // While a failing tick's error box is open the burst is held: later ticks
    // list, write and count nothing, and at most one box is open at a time.
    if (m_burstErrorOpen)
        return;
    // A name is listed once its picture is written: a tick that writes nothing (the
    // graph neither paused nor playing) lists nothing but counts, and a failing tick
    // is listed by the retry that succeeds.
    try {
        const QString path = BuildPictureFileName(TickNumber(spStartNum->Value(), BurstCount));
        if (PicFormat() != picture::PictureFormat::Bmp) {
            if (PausedOrPlaying(FilterGraph))
                QueuePicture(path, m_burstMark, BurstCount);  // listed once written
        } else if (SavePictureTo(path)) {
            lstFn->addItem(path);
        }
    } catch (const AppError& error) {
        m_burstErrorOpen = true;
        ui::ShowError(error.message());
        m_burstErrorOpen = false;
        return;
    }
    ++BurstCount;
    if (BurstCount >= BurstTotal)
        StopBurst();
}

bool TFrmMain::SavePictureTo(const QString& path)
{
    if (!PausedOrPlaying(FilterGraph))
        return false;
    picture::CanvasLock lock(Image->bitmap().canvas());
    if (Image->bitmap().Empty())
        return false;
    WritePicture(path);
    return true;
}
