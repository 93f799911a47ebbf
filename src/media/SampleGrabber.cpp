/*
 * Passes frames from the streaming thread to the installed handler while attached. The negotiated
 * format has a mutex of its own, so the handler can copy a frame while delivery holds the callback
 * mutex.
 */
#include "media/SampleGrabber.h"

namespace media {

TSampleGrabber::TSampleGrabber(QObject* parent) : QObject(parent)
{
    setObjectName(QString::fromLatin1(kName));
}

void TSampleGrabber::SetOnBuffer(BufferHandler handler)
{
    std::lock_guard lock(m_callbackMutex);
    m_onBuffer = std::move(handler);
}

bool TSampleGrabber::CopyFrameToBitmap(picture::Bitmap* bitmap, const FrameBuffer& buffer)
{
    // The format is fetched by value, so its lock is free again before the pixels are copied.
    return picture::CopyFrameToBitmap(bitmap, GetConnectedMediaType(), buffer);
}

void TSampleGrabber::SetConnectedFormat(std::optional<ConnectedFormat> format)
{
    std::lock_guard lock(m_formatMutex);
    m_format = format;
}

std::optional<ConnectedFormat> TSampleGrabber::GetConnectedMediaType() const
{
    std::lock_guard lock(m_formatMutex);
    return m_format;
}

void TSampleGrabber::DeliverFrame(double sampleTime, const FrameBuffer& buffer)
{
    // Held while the handler runs: calling Attach, Detach, IsAttached or SetOnBuffer from it would
    // lock this mutex twice.
    std::lock_guard lock(m_callbackMutex);
    if (!m_attached || !m_onBuffer)
        return;
    try {
        m_onBuffer(this, sampleTime, buffer);
    } catch (...) {
        // Nothing crosses into the streaming thread: a failing frame is dropped.
    }
}

void TSampleGrabber::Attach()
{
    std::lock_guard lock(m_callbackMutex);
    m_attached = true;
}

void TSampleGrabber::Detach()
{
    {
        // Waits for an OnBuffer call in progress; none starts after this.
        std::lock_guard lock(m_callbackMutex);
        m_attached = false;
    }
    // Cleared after the block above, so a handler still running keeps its format.
    SetConnectedFormat(std::nullopt);
}

bool TSampleGrabber::IsAttached() const
{
    std::lock_guard lock(m_callbackMutex);
    return m_attached;
}

}  // namespace media
