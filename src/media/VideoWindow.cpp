#include "media/VideoWindow.h"

#include "media/VideoRenderer.h"

#include <QPainter>
#include <QResizeEvent>

namespace media {

TVideoWindow::TVideoWindow(QWidget* parent)
    : QWidget(parent), m_renderer(std::make_shared<VideoRenderer>([this] { RequestRepaint(); }))
{
    setObjectName(QStringLiteral("VideoWindow"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    UpdateTargetSize();
}

TVideoWindow::~TVideoWindow()
{
    // No frame and no repaint request reach this window from a pipeline that is still up.
    m_renderer->Detach();
}

void TVideoWindow::ControlNotify(ControlNotice notice, int flag)
{
    switch (notice) {
        case ControlNotice::Play:
            // The video is placed only when a video stream reached the renderer.
            m_playing = true;
            m_placed = m_renderer->Connected();
            update();
            break;
        case ControlNotice::FileRendered:
            // A render that finishes after the play request places the video then.
            if (m_playing && !m_placed) {
                m_placed = m_renderer->Connected();
                update();
            }
            break;
        case ControlNotice::Active:
            if (flag == 0) {
                // The old graph's video goes with it.
                m_playing = false;
                m_placed = false;
                update();
            }
            break;
        case ControlNotice::Pause:
        case ControlNotice::Stop:
        case ControlNotice::FileRendering:
            break;
    }
}

void TVideoWindow::GraphEventNotify(const GraphEvent&) {}

void TVideoWindow::RequestRepaint()
{
    // Streaming thread: at most one repaint request is on its way at any time.
    if (m_repaintPending.exchange(true, std::memory_order_acq_rel))
        return;
    // Queued by name, not as a functor: the event and its call are made and freed inside
    // Qt, and the streaming thread hands nothing of ours through it but the flag.
    QMetaObject::invokeMethod(this, "RepaintRequested", Qt::QueuedConnection);
}

void TVideoWindow::RepaintRequested()
{
    m_repaintPending.store(false, std::memory_order_release);
    if (m_placed)
        update();
}

void TVideoWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QImage frame = m_placed ? m_renderer->Frame() : QImage();
    if (frame.isNull()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    painter.drawImage(QRectF(rect()), frame);
}

void TVideoWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    UpdateTargetSize();
}

void TVideoWindow::UpdateTargetSize()
{
    m_renderer->SetTargetSize((QSizeF(size()) * devicePixelRatioF()).toSize());
}

}  // namespace media
