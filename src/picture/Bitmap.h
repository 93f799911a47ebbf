#pragma once

#include "picture/FrameImage.h"

#include <functional>
#include <memory>
#include <mutex>

namespace picture {

// The picture area's canvas lock. Re-entrant: a thread holding it may take it again,
// each Lock matched by one Unlock.
// Threads that meet here: the streaming thread (the frame sink installing a frame)
// the UI thread (savers testing and writing the picture, the painter stretching the
// current image to its widget's size) and the picture writer's thread (dropping its
// reference to a frame it has encoded). The UI thread never waits for the streaming
// thread or the writer while it holds this lock, and neither holds it while waiting.
class Canvas {
public:
    void Lock() { m_mutex.lock(); }
    void Unlock() { m_mutex.unlock(); }

private:
    std::recursive_mutex m_mutex;
};

// Holds the canvas lock for a scope; released on every path.
class CanvasLock {
public:
    explicit CanvasLock(Canvas& canvas) : m_canvas(canvas) { m_canvas.Lock(); }
    ~CanvasLock() { m_canvas.Unlock(); }
    CanvasLock(const CanvasLock&) = delete;
    CanvasLock& operator=(const CanvasLock&) = delete;

private:
    Canvas& m_canvas;
};

// The picture's bitmap: one object for the whole run; a frame replaces only its image.
class Bitmap {
public:
    Canvas& canvas() { return m_canvas; }

    // True when it holds no image (no image, or width or height 0). Call under the lock.
    bool Empty() const;
    // The current image. Take the reference under the lock, use it outside, and drop
    // it under the lock again: the frame copy relies on seeing, under the lock, whether
    // anyone besides the bitmap still holds the image.
    std::shared_ptr<const FrameImage> image() const { return m_image; }
    // Replaces the image (the previous one is released) and reports a change. Under the lock.
    void Install(std::shared_ptr<const FrameImage> image);
    // The current image's pixel memory, for a new image of `bytes` bytes: given up when
    // the bitmap holds the only reference to the image and its memory has that size,
    // so the next frame is copied into memory that is already mapped and cached. Empty
    // otherwise. Under the lock, and followed by an Install before the lock is released
    // (until then the bitmap's image has no pixel memory).
    RecycledPixels TakeSoleMemory(size_t bytes);
    // Called after each Install, on the installing thread; must not block.
    // Set on the UI thread before any frame can arrive.
    void SetOnChange(std::function<void()> onChange) { m_onChange = std::move(onChange); }

private:
    Canvas m_canvas;
    std::shared_ptr<const FrameImage> m_image;  // guarded by m_canvas
    std::function<void()> m_onChange;
};

}  // namespace picture
