#include "ui/Image.h"

#include "picture/BmpWriter.h"
#include "picture/PictureEncoder.h"
#include "public/AppError.h"
#include "ui/StretchFrame.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

namespace ui {

int DisplayBitsPerPixel(int depth)
{
    if (depth <= 0 || depth > 32)
        return 32;
    for (int bits : {1, 4, 8, 16})
        if (depth <= bits)
            return bits;
    return 32;
}

Image::Image(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Image"));
    // Every paint covers the whole rectangle, so the parent's background is not
    // painted underneath first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_bitmap.SetOnChange([this] { RequestRepaint(); });
}

Image::~Image()
{
    picture::CanvasLock lock(m_bitmap.canvas());
    m_bitmap.SetOnChange({});
}

void Image::CreateStartPicture(int width, int height)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const picture::DibHeader header{width, height,
                                    static_cast<uint16_t>(DisplayBitsPerPixel(screen ? screen->depth() : 0))};
    const std::optional<picture::DibLayout> layout = picture::LayoutFor(header);
    std::shared_ptr<const picture::FrameImage> current =
        layout ? picture::NewFrameImage(header, *layout, nullptr, 0) : nullptr;

    picture::CanvasLock lock(m_bitmap.canvas());
    m_bitmap.Install(std::move(current));
}

void Image::SaveToFile(const QString& path, bool squarePixels)
{
    std::shared_ptr<const picture::FrameImage> current;
    {
        picture::CanvasLock lock(m_bitmap.canvas());  // re-entrant: the saver already holds it
        current = m_bitmap.image();
    }
    if (squarePixels && current &&
        picture::DisplaySize(current->width, 1, current->pixelAspectN, current->pixelAspectD).width() !=
            current->width) {
        const std::shared_ptr<const picture::FrameImage> scaled =
            picture::FrameImageOf(picture::PictureImage(*current, true));
        if (!scaled)
            throw AppError(QStringLiteral("Stream write error"));
        picture::WriteBmpFile(path, scaled.get());
    } else {
        picture::WriteBmpFile(path, current.get());
    }
    picture::CanvasLock lock(m_bitmap.canvas());  // references are dropped under the lock (Bitmap::image)
    current.reset();
}

void Image::RequestRepaint()
{
    if (m_repaintPending.exchange(true, std::memory_order_acq_rel))
        return;  // one request is already queued; it will show the latest image
    // Queued by name: the event and its call are made and freed inside Qt, and the
    // streaming thread touches nothing of ours but the flag.
    QMetaObject::invokeMethod(this, "RepaintRequested", Qt::QueuedConnection);
}

void Image::RepaintRequested()
{
    m_repaintPending.store(false, std::memory_order_release);
    update();
}

void Image::paintEvent(QPaintEvent*)
{
    bool shown = false;
    {
        // The stretch is made under the lock, so no reference to the image outlives
        // it and the next frame always reuses the image's memory (Bitmap::TakeSoleMemory).
        // It reads only as many pixels as the widget has; the frame sink waits no
        // longer than that.
        picture::CanvasLock lock(m_bitmap.canvas());
        const std::shared_ptr<const picture::FrameImage> current = m_bitmap.image();
        shown = current && current->width != 0 && current->height != 0;
        if (shown)
            Stretch(current);
    }
    QPainter painter(this);
    if (!shown)
        painter.fillRect(rect(), palette().brush(backgroundRole()));  // what shows through an empty picture
    else if (!m_stretchedValid)
        painter.fillRect(rect(), Qt::black);
    else
        painter.drawImage(QPoint(0, 0), m_stretched);
}

void Image::Stretch(const std::shared_ptr<const picture::FrameImage>& current)
{
    const qreal ratio = devicePixelRatioF();
    const QSize target = (QSizeF(size()) * ratio).toSize();
    const bool sameImage = !m_stretchedFrom.owner_before(current) && !current.owner_before(m_stretchedFrom);
    if (sameImage && m_stretched.size() == target)
        return;
    m_stretchedValid = StretchFrameImage(*current, target, m_stretched);
    m_stretched.setDevicePixelRatio(ratio);
    m_stretchedFrom = current;
}

}  // namespace ui
