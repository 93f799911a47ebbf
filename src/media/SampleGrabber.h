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

// The frame format the grabber asks the graph for: uncompressed 24-bit RGB video
// (BGR byte order, rows padded to 4 bytes, bottom-up), in the frame size of the video.
struct RequestedMediaType {
    enum class Major { Video };
    enum class Subtype { RGB24 };
    enum class FormatType { VideoInfo };
    Major majortype = Major::Video;
    Subtype subtype = Subtype::RGB24;
    bool fixedSizeSamples = true;
    bool temporalCompression = false;
    uint32_t sampleSize = 1;
    FormatType formattype = FormatType::VideoInfo;
    uint32_t cbFormat = 0;  // no format block: no frame size is requested
};

// The format of the grabber's input connection, in the terms the frame copy
// uses: a format-block kind and size, and the bitmap header fields.
struct ConnectedFormat {
    enum class Major { Video, Other };
    enum class Block { VideoInfo, VideoInfo2, Other };
    Major major = Major::Video;
    Block block = Block::VideoInfo;
    uint32_t blockSize = 88;  // 88 for VideoInfo, 112 for VideoInfo2 qualify
    int32_t width = 0;
    int32_t height = 0;  // signed: > 0 bottom-up, < 0 top-down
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
    using BufferHandler =
        std::function<void(TSampleGrabber* sender, double sampleTime, const void* buffer, int32_t length)>;

    explicit TSampleGrabber(QObject* parent = nullptr);

    // The name the grabber's element takes in each graph.
    static constexpr const char* kName = "SampleGrabber";

    // The format the grabber asks for (the graph builds its caps from it).
    const RequestedMediaType& MediaType() const { return m_mediaType; }

    // The frame sink. Set on the UI thread while no graph runs.
    void SetOnBuffer(BufferHandler handler);

    // Copies one frame into the bitmap (see the .cpp for the steps); true when
    // the bitmap now holds the frame. Called from OnBuffer on the streaming
    // thread, with the bitmap's canvas lock held.
    bool CopyFrameToBitmap(ui::Bitmap* bitmap, const void* buffer, int32_t length);

    // --- graph side (media layer only) ---
    // The connected format, as the graph negotiated it; nullopt when unknown.
    void SetConnectedFormat(std::optional<ConnectedFormat> format);
    std::optional<ConnectedFormat> GetConnectedMediaType() const;
    // One frame from the streaming thread; calls OnBuffer while attached.
    void DeliverFrame(double sampleTime, const void* buffer, int32_t length);
    // Attach at set-up, detach at take-down: no OnBuffer call runs after Detach
    // returns. Detach also forgets the connected format. UI thread; the caller
    // must not hold the canvas lock (OnBuffer may be waiting for it).
    void Attach();
    void Detach();
    bool IsAttached() const;

private:
    RequestedMediaType m_mediaType;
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
