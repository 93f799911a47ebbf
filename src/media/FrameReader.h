#pragma once

#include "picture/Bitmap.h"
#include "picture/PlanarFrame.h"

#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace media {

class TSampleGrabber;

// One decoded frame as the window's grabber sees it: the same conversion (24-bit BGR,
// bottom-up rows) and the same frame copy, so a BMP written from `image` equals the
// window's save of that frame. A YUV frame comes unconverted, as `planar` (the
// decoder's own buffer, held): picture::ConvertPlanarFrame makes its image, on
// whichever thread wants it, with the frame copy's conversion.
struct ReadFrame {
    std::shared_ptr<const picture::FrameImage> image;
    std::shared_ptr<const picture::PlanarFrame> planar;
    bool Holds() const { return image || planar; }
    // The frame's number in the file (0 for the first); after a jump, the number of
    // frames handed on before it.
    int64_t index = 0;
    int64_t time = 0;     // nanoseconds after the first frame
    bool jumped = false;  // the first frame after a jump: the frames before it were skipped
};

// Reads the video of a file front to back without a window, a clock or sound: a
// playbin (video only) rendering into the window's video sink bin, unpaced. Frames
// reach the handler on the streaming thread in order. The handler may ask to jump
// ahead: the reader seeks the way the window does (the frame floor holds back what
// comes before the target), so the next frame it hands on is the one a paused seek
// in the window shows.
class FrameReader {
public:
    enum class Outcome {
        Finished,    // the end of the stream, or the handler asked for no more frames
        Stopped,     // the stop flag was raised
        CannotPlay,  // no frame: not a media file, no video, or nothing decodable
    };

    // Streaming thread, once per frame. Keeps the image by moving it out of the frame
    // (what it leaves is released). May wait (for room in a queue); the wait must end
    // when Options::unblock has been called. False: no more frames are wanted.
    using FrameHandler = std::function<bool(ReadFrame& frame)>;

    struct Options {
        // Read by the calling thread every poll; raised from a signal handler.
        const std::atomic<bool>* stop = nullptr;
        // Called on the calling thread before the pipeline is stopped, so that a
        // handler waiting for room gives up.
        std::function<void()> unblock;
        // Called on the calling thread about every poll interval with the file's
        // length in nanoseconds when it is known.
        std::function<void(std::optional<int64_t> duration)> tick;
        std::chrono::milliseconds poll{50};
        // Threads of a libav decoder. Each holds frames of its own: a 1080p H.264
        // decoder takes about 30 MB more per thread (over 300 MB with one per core).
        int decoderThreads = 4;
        // No first frame by then: the file counts as not playable.
        std::chrono::milliseconds firstFrameTimeout{15000};
        // No frame by then after a jump: the file is read again from its start up to
        // the target, and jumps end for this read.
        std::chrono::milliseconds jumpTimeout{10000};
    };

    // Raises AppError naming a GStreamer element that is not installed.
    FrameReader();
    ~FrameReader();
    FrameReader(const FrameReader&) = delete;
    FrameReader& operator=(const FrameReader&) = delete;

    // Reads the file at `path`; returns once the pipeline is stopped again.
    Outcome Read(const QString& path, const FrameHandler& handler, const Options& options);

    // Streaming thread, from within the handler: asks that the next frame handed on be
    // the one shown at `target` (nanoseconds after the first frame), later than the
    // frame being handled. False when the reader does not jump (a file that cannot seek,
    // a jump that failed before, a target within the end of the video, or a read still
    // finding its demuxer): the frames go on in order. True: the frames before the
    // target are skipped; the next frame handed on is marked `jumped`.
    bool Jump(int64_t target);

    // Drops a reference to a frame's image. Any thread; references handed out by the
    // reader are dropped through here (the frame copy decides under this lock whether
    // it may reuse an image's memory).
    void Release(std::shared_ptr<const picture::FrameImage>& image);

private:
    struct Pipeline;
    void OnBuffer(TSampleGrabber* grabber, double sampleTime, const picture::FrameBuffer& buffer);
    void WaitForSeek();
    void LearnFile();
    bool MakeJump(int64_t target);
    bool Replay(int64_t target);

    std::unique_ptr<Pipeline> m_pipeline;
    std::unique_ptr<TSampleGrabber> m_grabber;
    // The frame copy's target; its canvas lock is the one Release takes. Threads that
    // meet there: the streaming thread (copy) and the encoders (dropping references).
    picture::Bitmap m_bitmap;

    // Streaming thread only, while reading.
    const FrameHandler* m_handler = nullptr;
    int64_t m_index = 0;
    std::optional<int64_t> m_firstTime;
    // Raised by the streaming thread, read by the calling thread.
    std::atomic<bool> m_enough{false};
    std::atomic<bool> m_gotFrame{false};
    std::atomic<bool> m_firstFrameSeen{false};
    // Set by the calling thread before reading; read where the decoder is made.
    std::atomic<int> m_decoderThreads{4};

    // Jumps. Set by the calling thread once the file's demuxer and length are known,
    // read by the streaming thread in Jump.
    std::atomic<bool> m_canJump{false};
    std::atomic<int64_t> m_endLimit{-1};  // the latest target sought to
    // The target asked for (streaming thread), taken by the calling thread.
    std::atomic<int64_t> m_jumpTarget{-1};
    // From a jump asked for until its seek has flushed: frames are let go.
    std::atomic<bool> m_jumping{false};
    // From a jump's seek until its first frame is handed on (calling thread: set;
    // streaming thread: cleared).
    std::atomic<bool> m_awaitingJumpFrame{false};
    // Streaming thread only: the next frame handed on is the first after a jump.
    bool m_afterJump = false;
    int64_t m_handledTime = 0;
    int64_t m_lastJump = -1;  // the target of the last jump
    // Threads that meet here: the streaming thread (the first frame waits until the
    // file's seeking is known; a frame after a jump was asked for waits until the seek
    // starts, so that decoding does not run on to the end; both waits bounded) and the
    // calling thread (announces what the file is, the seek, or the end of the read).
    std::mutex m_seekMutex;
    std::condition_variable m_seekStarting;
    bool m_seekStarted = false;
    bool m_learned = false;
};

}  // namespace media
