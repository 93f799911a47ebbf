#pragma once

#include <QImage>
#include <QSize>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

namespace media {

// The preview's renderer: the slot between the video path and the preview widget.
// It holds the newest frame, already stretched to the preview's size; a new frame
// replaces the previous one, so frames merge and never queue.
//
// Threads that meet at m_mutex: the streaming thread of the video sink (connection,
// frames) and the UI thread (attach, detach, paint, resize). It is held only to swap
// values; no thread waits for another while holding it.
class VideoRenderer {
public:
    // Called on the streaming thread after each new frame while attached, inside the
    // slot's mutex (so none runs after Detach returns); it must not block.
    using Wakeup = std::function<void()>;

    explicit VideoRenderer(Wakeup wakeup);

    // --- UI thread ---
    // Attach at graph set-up; after Detach returns no frame is taken and no wakeup
    // runs, and the slot is empty and not connected again.
    void Attach();
    void Detach();
    // True once a video stream reached the renderer of the current graph.
    bool Connected() const;
    // The newest frame (null before the first one).
    QImage Frame() const;
    // The size, in device pixels, that frames are stretched to.
    void SetTargetSize(QSize deviceSize);

    // --- streaming thread ---
    QSize TargetSize() const;
    void SetConnected();
    void Present(QImage frame);

    // Frames taken since construction (any thread).
    uint64_t PresentedCount() const { return m_presented.load(); }

private:
    mutable std::mutex m_mutex;
    Wakeup m_wakeup;
    bool m_attached = false;
    bool m_connected = false;
    QImage m_frame;
    QSize m_targetSize;
    std::atomic<uint64_t> m_presented{0};
};

}  // namespace media
