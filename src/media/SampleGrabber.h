#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

namespace ui {
class Bitmap;
}

namespace media {

// The format of the grabber's input connection, in the terms the frame copy
// uses: a format-block kind and size, and the bitmap header fields.
struct ConnectedFormat {
    enum class Major { Video, Other };
    enum class Block { VideoInfo, VideoInfo2, Other };
    Major major = Major::Video;
    Block block = Block::VideoInfo;
    uint32_t blockSize = 88;  // 88 for VideoInfo, 112 for VideoInfo2 qualify
    int32_t width = 0;
    int32_t height = 0;  // signed
    uint16_t bitCount = 24;
    uint32_t compression = 0;
    uint32_t sizeImage = 0;
    int32_t xPelsPerMeter = 0;
    int32_t yPelsPerMeter = 0;
};

// The frame grabber. The graph places it in the video path after the conversion
// to bottom-up 24-bit BGR; it calls OnBuffer once per frame on the streaming
// thread, in playback order, inside its own critical section.
class TSampleGrabber : public QObject {
    Q_OBJECT
public:
    using BufferHandler = std::function<void(TSampleGrabber* sender, double sampleTime, const void* buffer, int32_t length)>;

    explicit TSampleGrabber(QObject* parent = nullptr);

    // The name the grabber's element takes in each graph.
    static constexpr const char* kName = "SampleGrabber";

    // The frame sink. Set on the UI thread while no graph runs.
    void SetOnBuffer(BufferHandler handler);

    // Copies one frame into the bitmap (see the .cpp for the steps); true when
    // the bitmap now holds the frame. Called from OnBuffer on the streaming thread.
    bool CopyFrameToBitmap(ui::Bitmap* bitmap, const void* buffer, int32_t length);

    // --- graph side (media layer only) ---
    // The connected format, as the graph negotiated it; nullopt when unknown.
    void SetConnectedFormat(std::optional<ConnectedFormat> format);
    std::optional<ConnectedFormat> GetConnectedMediaType() const;
    // One frame from the streaming thread.
    void DeliverFrame(double sampleTime, const void* buffer, int32_t length);
    // Attach at set-up, detach at take-down: no OnBuffer call runs after Detach returns.
    void Attach();
    void Detach();

private:
    mutable std::mutex m_formatMutex;  // streaming thread (frame copy) and UI/streaming (caps set)
    std::optional<ConnectedFormat> m_format;
    std::mutex m_callbackMutex;  // the grabber's critical section: streaming thread (delivery), UI thread (attach/detach)
    BufferHandler m_onBuffer;
    bool m_attached = false;
};

}  // namespace media
