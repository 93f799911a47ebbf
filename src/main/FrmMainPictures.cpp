// The picture area's menu (copy, picture format, square pixels) and the pictures the
// writer thread encodes: handing them over and taking their results.
#include "main/FrmMain.h"

#include "main/FrameKeys.h"
#include "media/FilterGraph.h"
#include "picture/PictureEncoder.h"
#include "picture/PictureFormat.h"
#include "picture/PictureWriter.h"
#include "ui/ErrorHandler.h"
#include "ui/Image.h"

#include <QAction>
#include <QActionGroup>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTimer>

using picture::PictureFormat;

namespace {

QAction* MenuAction(QMenu* menu, const char* name, const QString& caption, bool checkable)
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(QLatin1String(name));
    action->setCheckable(checkable);
    return action;
}

// A reference to the current picture, taken under the canvas lock; nullptr when the
// picture is empty. Drop it with ReleasePicture.
std::shared_ptr<const picture::FrameImage> TakePicture(picture::Bitmap& bitmap)
{
    picture::CanvasLock lock(bitmap.canvas());
    return bitmap.Empty() ? nullptr : bitmap.image();
}

void ReleasePicture(picture::Bitmap& bitmap, std::shared_ptr<const picture::FrameImage>& image)
{
    picture::CanvasLock lock(bitmap.canvas());  // references are dropped under the lock (Bitmap::image)
    image.reset();
}

}  // namespace

void TFrmMain::BuildPictureMenu()
{
    m_pictureWriter = std::make_unique<picture::PictureWriter>(Image->bitmap().canvas());
    m_pictureWriter->SetOnResult(
        [this](const picture::PictureResult& result) { ui::Guarded([&] { PictureWritten(result); }); });

    PictureMenu = new QMenu(this);
    PictureMenu->setObjectName(QStringLiteral("PictureMenu"));
    // Frame by frame, for the mouse: enabled while the graph can seek.
    QAction* back = MenuAction(PictureMenu, "actStepBack", QStringLiteral("上一帧\t,"), false);
    QAction* forward = MenuAction(PictureMenu, "actStepForward", QStringLiteral("下一帧\t."), false);
    connect(PictureMenu, &QMenu::aboutToShow, this, [this, back, forward] {
        const bool seekable = FilterGraph->Active() && FilterGraph->GetGraphState() != media::GraphState::Stopped;
        back->setEnabled(seekable);
        forward->setEnabled(seekable);
    });
    connect(back, &QAction::triggered, this, [this] { ui::Guarded([&] { FrameKeyPress(FrameKey::StepBack); }); });
    connect(forward, &QAction::triggered, this, [this] { ui::Guarded([&] { FrameKeyPress(FrameKey::StepForward); }); });
    PictureMenu->addSeparator();
    actCopyPicture = MenuAction(PictureMenu, "actCopyPicture", QStringLiteral("复制图片"), false);
    // Ctrl+C anywhere in the window, except in a text field, which keeps its own copy.
    actCopyPicture->setShortcut(QKeySequence::Copy);
    actCopyPicture->setShortcutContext(Qt::WindowShortcut);
    addAction(actCopyPicture);

    QMenu* formats = PictureMenu->addMenu(QStringLiteral("图片格式"));
    formats->setObjectName(QStringLiteral("mnuPicFormat"));
    auto* group = new QActionGroup(formats);
    actPicFormatBmp = MenuAction(formats, "actPicFormatBmp", QStringLiteral("BMP"), true);
    actPicFormatPng = MenuAction(formats, "actPicFormatPng", QStringLiteral("PNG"), true);
    actPicFormatJpg = MenuAction(formats, "actPicFormatJpg", QStringLiteral("JPEG"), true);
    for (QAction* action : {actPicFormatBmp, actPicFormatPng, actPicFormatJpg})
        group->addAction(action);
    actPicFormatBmp->setChecked(true);

    actSquarePixels = MenuAction(PictureMenu, "actSquarePixels", QStringLiteral("按显示比例保存"), true);

    Image->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Image, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PictureMenu->popup(Image->mapToGlobal(at)); });
}

// The context-menu key, pressed where the focused control has no menu of its own (its
// event comes up to the window): the picture area's menu, at the area's centre.
void TFrmMain::contextMenuEvent(QContextMenuEvent* event)
{
    if (event->reason() != QContextMenuEvent::Keyboard) {
        event->ignore();
        return;
    }
    PictureMenu->popup(Image->mapToGlobal(Image->rect().center()));
    event->accept();
}

PictureFormat TFrmMain::PicFormat() const
{
    if (actPicFormatPng->isChecked())
        return PictureFormat::Png;
    if (actPicFormatJpg->isChecked())
        return PictureFormat::Jpeg;
    return PictureFormat::Bmp;
}

void TFrmMain::SetPicFormat(PictureFormat format)
{
    QAction* action = format == PictureFormat::Png    ? actPicFormatPng
                      : format == PictureFormat::Jpeg ? actPicFormatJpg
                                                      : actPicFormatBmp;
    action->setChecked(true);
}

bool TFrmMain::SquarePixels() const
{
    return actSquarePixels->isChecked();
}

void TFrmMain::actPicFormatClick()
{
    SaveSetting("PicFormat");
}

void TFrmMain::actSquarePixelsClick()
{
    SaveSetting("SquarePixels");
}

void TFrmMain::actCopyPictureClick()
{
    std::shared_ptr<const picture::FrameImage> image = TakePicture(Image->bitmap());
    // The black start picture holds no frame yet (nothing was ever copied into it).
    if (image && image->dataLength > 0) {
        const QImage picture = picture::UprightImage(*image);
        ReleasePicture(Image->bitmap(), image);
        if (!picture.isNull())
            QGuiApplication::clipboard()->setImage(picture);
    }
    ReleasePicture(Image->bitmap(), image);
}

void TFrmMain::QueuePicture(const QString& path, int64_t burst, int32_t index)
{
    std::shared_ptr<const picture::FrameImage> image = TakePicture(Image->bitmap());
    if (!image)
        return;
    if (edFileDir->text().isEmpty()) {
        ReleasePicture(Image->bitmap(), image);
        WritePicture(path);  // raises the error an empty folder text gives
        return;
    }
    // Outside the lock: the submit may wait for room while the frames keep coming.
    m_pictureWriter->Submit({path, std::move(image), PicFormat(), SquarePixels(), burst, index});
}

// A picture the writer finished, on the UI thread, in the order they were taken.
void TFrmMain::PictureWritten(const picture::PictureResult& result)
{
    if (!result.error) {
        lstFn->addItem(result.path);
        return;
    }
    if (m_closed)
        return;  // the window is gone: no box for it (the picture left no file behind)
    const bool runningBurst = Timer1->isActive() && result.burst >= m_burstFirst;
    if (runningBurst && result.burst < m_burstMark)
        return;  // taken after a failed picture the burst has gone back to: it is taken again
    if (runningBurst) {
        // As a failing tick does: the burst goes back to the failed picture's number and
        // is held while the box is open.
        BurstCount = result.index;
        ++m_burstMark;
    }
    m_burstErrorOpen = true;
    ui::ShowError(*result.error);
    m_burstErrorOpen = false;
}
