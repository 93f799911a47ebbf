#include "SampleGrabber.h"

#include "Bitmap.h"

#include <algorithm>

namespace media {

namespace {

// The connected format carries a bitmap header only in a video-info block of its
// exact size: 88 bytes (header at byte 48) or, for the second kind, 112 (at byte 72).
bool HasBitmapHeader(const ConnectedFormat& format)
{
    switch (format.block) {
        case ConnectedFormat::Block::VideoInfo:
            return format.blockSize == 88;
        case ConnectedFormat::Block::VideoInfo2:
            return format.blockSize == 112;
        case ConnectedFormat::Block::Other:
            break;
    }
    return false;
}

ui::DibHeader BitmapHeaderOf(const ConnectedFormat& format)
{
    return ui::DibHeader{format.width,     format.height,        format.bitCount,     format.compression,
                         format.sizeImage, format.xPelsPerMeter, format.yPelsPerMeter};
}

}  // namespace

TSampleGrabber::TSampleGrabber(QObject* parent) : QObject(parent)
{
    setObjectName(QString::fromLatin1(kName));
}

void TSampleGrabber::SetOnBuffer(BufferHandler handler)
{
    std::lock_guard lock(m_callbackMutex);
    m_onBuffer = std::move(handler);
}

bool TSampleGrabber::CopyFrameToBitmap(ui::Bitmap* bitmap, const void* buffer, int32_t length)
{
    // No bitmap, or no bytes: nothing to copy. A negative length is no byte count.
    if (!bitmap || !buffer || length <= 0)
        return false;

    const std::optional<ConnectedFormat> format = GetConnectedMediaType();
    if (!format)
        return false;
    if (format->major != ConnectedFormat::Major::Video)
        return false;
    if (!HasBitmapHeader(*format))
        return false;

    // A new frame image from the header: black, then one block copy of the smaller
    // of the length and the image size. A header that gives no image drops the frame.
    const ui::DibHeader header = BitmapHeaderOf(*format);
    const std::optional<ui::DibLayout> layout = ui::LayoutFor(header);
    if (!layout)
        return false;
    std::shared_ptr<ui::FrameImage> image = ui::NewImageShell(header, *layout);
    if (!image)
        return false;
    // Memory no one but the bitmap still reads is reused as it is; otherwise a pooled or new block.
    const size_t copy = std::min<size_t>(static_cast<size_t>(length), layout->imageSize);
    if (!ui::FillPixels(*image, bitmap->TakeSoleMemory(layout->fullSize), buffer, copy))
        return false;

    // The bitmap takes the image; its previous one is released and the change reported.
    bitmap->Install(std::move(image));
    return true;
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

void TSampleGrabber::DeliverFrame(double sampleTime, const void* buffer, int32_t length)
{
    std::lock_guard lock(m_callbackMutex);
    if (!m_attached || !m_onBuffer)
        return;
    try {
        m_onBuffer(this, sampleTime, buffer, length);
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
    SetConnectedFormat(std::nullopt);
}

bool TSampleGrabber::IsAttached() const
{
    std::lock_guard lock(m_callbackMutex);
    return m_attached;
}

}  // namespace media
