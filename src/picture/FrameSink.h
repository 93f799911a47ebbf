#pragma once

#include "picture/CopyFrame.h"

#include <atomic>
#include <cstdint>
#include <optional>

namespace picture {

// Where every frame leaving the grabber goes: while the live-display switch is on, a
// copy of the frame replaces the picture in the bitmap, under its canvas lock; while
// it is off, frames are let go and the picture stays as it was.
class FrameSink {
public:
    explicit FrameSink(Bitmap& bitmap) : m_bitmap(bitmap) {}

    // The live-display switch. Set on the UI thread, read on the streaming thread.
    void SetLive(bool live) { m_live.store(live, std::memory_order_release); }
    bool Live() const { return m_live.load(std::memory_order_acquire); }

    // One frame, on the streaming thread. True when the bitmap now holds it. Takes
    // the canvas lock; the caller must not hold a lock that the UI thread takes
    // before the canvas lock.
    bool Take(const std::optional<ConnectedFormat>& format, const FrameBuffer& buffer);
    bool Take(const std::optional<ConnectedFormat>& format, const void* buffer, int32_t length)
    {
        return Take(format, FrameBuffer{buffer, length, nullptr, {}});
    }

private:
    Bitmap& m_bitmap;
    std::atomic<bool> m_live{true};
};

}  // namespace picture
