#pragma once

#include "picture/CopyFrame.h"

#include <QObject>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

namespace media {

// The format of the grabber's input connection, as the graph negotiated it.
using picture::ConnectedFormat;
// One frame as OnBuffer receives it: packed rows in the connected format, or the
// decoder's YUV planes, which CopyFrameToBitmap converts to that format.
using picture::FrameBuffer;

// The frame grabber. The graph places it in the video path where each frame is
// either bottom-up 24-bit BGR or the decoder's YUV planes (the connected format is
// bottom-up 24-bit BGR either way: the frame copy converts the planes); it calls
// OnBuffer once per frame on the streaming thread, in playback order, inside its
// own critical section.
class TSampleGrabber : public QObject {
    Q_OBJECT
public:
    using BufferHandler = std::function<void(TSampleGrabber* sender, double sampleTime, const FrameBuffer& buffer)>;

    explicit TSampleGrabber(QObject* parent = nullptr);

    // The name the grabber's element takes in each graph.
    static constexpr const char* kName = "SampleGrabber";

    // The frame sink. Set on the UI thread while no graph runs.
    void SetOnBuffer(BufferHandler handler);

    // Copies one frame in the connected format into the bitmap; true when the
    // bitmap now holds the frame (picture::CopyFrameToBitmap gives the rules). Called from OnBuffer on the streaming
    // thread, with the bitmap's canvas lock held.
    bool CopyFrameToBitmap(picture::Bitmap* bitmap, const FrameBuffer& buffer);
    bool CopyFrameToBitmap(picture::Bitmap* bitmap, const void* buffer, int32_t length)
    {
        return CopyFrameToBitmap(bitmap, FrameBuffer{buffer, length, nullptr, {}});
    }

    // --- graph side (media layer only) ---
    // The connected format, as the graph negotiated it; nullopt when unknown.
    void SetConnectedFormat(std::optional<ConnectedFormat> format);
    std::optional<ConnectedFormat> GetConnectedMediaType() const;
    // One frame from the streaming thread; calls OnBuffer while attached.
    void DeliverFrame(double sampleTime, const FrameBuffer& buffer);
    void DeliverFrame(double sampleTime, const void* buffer, int32_t length)
    {
        DeliverFrame(sampleTime, FrameBuffer{buffer, length, nullptr, {}});
    }
    // Attach at set-up, detach at take-down: no OnBuffer call runs after Detach
    // returns. Detach also forgets the connected format. UI thread; the caller
    // must not hold the canvas lock (OnBuffer may be waiting for it).
    void Attach();
    void Detach();
    bool IsAttached() const;

private:
    // Guards m_format. Meet here: the streaming thread (frame copy, caps set by the
    // graph's probe) and the UI thread (caps cleared at take-down). Held only for a copy.
    mutable std::mutex m_formatMutex;
    std::optional<ConnectedFormat> m_format;
    // The grabber's critical section, held over each OnBuffer call. Meet here: the
    // streaming thread (delivery) and the UI thread (attach, detach, handler set).
    // Lock order: this one first, then the canvas lock inside OnBuffer.
    mutable std::mutex m_callbackMutex;
    BufferHandler m_onBuffer;
    bool m_attached = false;
};

}  // namespace media
