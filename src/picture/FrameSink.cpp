#include "picture/FrameSink.h"

namespace picture {

bool FrameSink::Take(const std::optional<ConnectedFormat>& format, const FrameBuffer& buffer)
{
    if (!Live())
        return false;
    CanvasLock lock(m_bitmap.canvas());
    try {
        return CopyFrameToBitmap(&m_bitmap, format, buffer);
    } catch (...) {
        // A frame that cannot be copied is dropped; nothing crosses to the streaming thread.
        return false;
    }
}

}  // namespace picture
