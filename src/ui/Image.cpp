#include "ui/Image.h"

#include "picture/BmpWriter.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>

namespace ui {

namespace {

// A read-only QImage over the frame image's pixel memory, or a null image when its
// pixel format has no QImage counterpart.
QImage ViewOf(const picture::FrameImage& image)
{
    QImage::Format format = QImage::Format_Invalid;
    switch (image.bitCount) {
        case 32:
            format = QImage::Format_RGB32;  // bytes B, G, R, unused
            break;
        case 24:
            format = QImage::Format_BGR888;
            break;
        case 16:
            format = image.compression == 0 ? QImage::Format_RGB555 : QImage::Format_RGB16;
            break;
        case 8:
            format = QImage::Format_Grayscale8;  // no colour table is kept
            break;
        default:
            return {};
    }
    const int rows = image.height < 0 ? -image.height : image.height;
    return QImage(image.bits.get(), image.width, rows, static_cast<qsizetype>(image.stride), format);
}

}  // namespace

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

void Image::SaveToFile(const QString& path)
{
    std::shared_ptr<const picture::FrameImage> current;
    {
        picture::CanvasLock lock(m_bitmap.canvas());  // re-entrant: the saver already holds it
        current = m_bitmap.image();
    }
    picture::WriteBmpFile(path, current.get());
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
    std::shared_ptr<const picture::FrameImage> current;
    {
        // Only the reference is taken under the lock; the drawing is done outside it,
        // from an image that stays unchanged while we hold it.
        picture::CanvasLock lock(m_bitmap.canvas());
        current = m_bitmap.image();
    }
    if (current && current->width != 0 && current->height != 0)
        Draw(*current);
    picture::CanvasLock lock(m_bitmap.canvas());  // references are dropped under the lock (Bitmap::image)
    current.reset();
}

void Image::Draw(const picture::FrameImage& current)
{
    QPainter painter(this);
    const QImage view = ViewOf(current);
    if (view.isNull()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (current.height > 0) {
        // Bottom-up rows: the first stored row is the bottom of the current.
        painter.translate(0, height());
        painter.scale(1, -1);
    }
    painter.drawImage(QRect(0, 0, width(), height()), view);
}

}  // namespace ui
