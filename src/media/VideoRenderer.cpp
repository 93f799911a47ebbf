/*
 * A slot for one frame, whose attachment, connection, image and target size share one mutex.
 */
#include "media/VideoRenderer.h"

namespace media {

VideoRenderer::VideoRenderer(Wakeup wakeup) : m_wakeup(std::move(wakeup)) {}

void VideoRenderer::Attach()
{
    std::lock_guard lock(m_mutex);
    m_attached = true;
    m_connected = false;
    m_frame = QImage();
}

void VideoRenderer::Detach()
{
    // Outlives the inner block, so the old image is let go after the mutex is unlocked.
    QImage released;
    {
        std::lock_guard lock(m_mutex);
        m_attached = false;
        m_connected = false;
        released.swap(m_frame);
    }
}

bool VideoRenderer::Connected() const
{
    std::lock_guard lock(m_mutex);
    return m_connected;
}

QImage VideoRenderer::Frame() const
{
    std::lock_guard lock(m_mutex);
    return m_frame;
}

void VideoRenderer::SetTargetSize(QSize deviceSize)
{
    std::lock_guard lock(m_mutex);
    m_targetSize = deviceSize;
}

QSize VideoRenderer::TargetSize() const
{
    std::lock_guard lock(m_mutex);
    return m_targetSize;
}

void VideoRenderer::SetConnected()
{
    std::lock_guard lock(m_mutex);
    if (m_attached)
        m_connected = true;
}

void VideoRenderer::Present(QImage frame)
{
    // Declared before the lock and so destroyed after it: freeing the replaced image does not hold
    // up the UI thread.
    QImage previous;
    std::lock_guard lock(m_mutex);
    if (!m_attached)
        return;
    previous.swap(m_frame);
    m_frame = std::move(frame);
    m_presented.fetch_add(1);
    // Runs under the mutex, so a wakeup that called Frame or TargetSize directly would lock it
    // twice.
    if (m_wakeup)
        m_wakeup();
}

}  // namespace media
