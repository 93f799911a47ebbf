#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace ui {

// A device-independent bitmap: header fields as a BMP file stores them, and its
// pixel memory (rows of `stride` bytes; bottom-up when height > 0). Immutable
// once installed in a Bitmap, so a painter holding a reference never sees it change.
struct FrameImage {
    int32_t width = 0;
    int32_t height = 0;  // signed: > 0 bottom-up, < 0 top-down
    uint16_t bitCount = 0;
    uint32_t stride = 0;
    uint32_t sizeImage = 0;  // bytes of pixel memory
    int32_t xPelsPerMeter = 0;
    int32_t yPelsPerMeter = 0;
    std::unique_ptr<uint8_t[]> bits;
};

// The picture area's canvas lock. Re-entrant.
// Threads that meet here: the streaming thread (frame sink installing a frame)
// and the UI thread (savers writing the picture, the painter taking a reference).
class Canvas {
public:
    void Lock() { m_mutex.lock(); }
    void Unlock() { m_mutex.unlock(); }

private:
    std::recursive_mutex m_mutex;
};

// The picture's bitmap: one object for the whole run; a frame replaces only its image.
class Bitmap {
public:
    Canvas& canvas() { return m_canvas; }

    // True when it holds no image (no image, or width or height 0). Call under the lock.
    bool Empty() const;
    // The current image; call under the lock, use the reference outside it.
    std::shared_ptr<const FrameImage> image() const { return m_image; }
    // Replaces the image (the previous one is released) and reports a change. Under the lock.
    void Install(std::shared_ptr<const FrameImage> image);
    // Called after each Install, on the installing thread; must not block.
    void SetOnChange(std::function<void()> onChange) { m_onChange = std::move(onChange); }

private:
    Canvas m_canvas;
    std::shared_ptr<const FrameImage> m_image;
    std::function<void()> m_onChange;
};

}  // namespace ui
