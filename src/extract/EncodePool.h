#pragma once

#include "picture/FrameImage.h"
#include "picture/PictureFormat.h"
#include "picture/PlanarFrame.h"

#include <QString>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace extract {

// Encodes and writes pictures on a pool of threads, fed through a bounded queue: a
// submit waits while the queue holds kMaxQueued pictures or kMaxQueuedBytes of frames,
// so memory stays bounded however fast the frames come. Each file is written through
// a temporary file renamed once complete (the window's writers), so a picture either
// exists whole or not at all.
class EncodePool {
public:
    static constexpr size_t kMaxQueuedBytes = size_t{96} << 20;

    using Image = std::shared_ptr<const picture::FrameImage>;
    // A frame still to be converted; the pool's thread converts it before encoding.
    using Planar = std::shared_ptr<const picture::PlanarFrame>;
    // Drops a frame reference where the frame's owner wants it dropped (under its lock).
    using Release = std::function<void(Image&)>;

    EncodePool(picture::PictureFormat format, bool squarePixels, unsigned threads, Release release);
    // Cancels what is queued and waits for the pictures being written.
    ~EncodePool();
    EncodePool(const EncodePool&) = delete;
    EncodePool& operator=(const EncodePool&) = delete;

    // Queues one picture, given as its image or, when `image` is null, as the planes
    // to convert; waits for room. False (and the frame released) once the pool is
    // cancelled or a picture failed. Called by one producer thread.
    bool Submit(Image image, Planar planar, QString path);

    // Drops the queued pictures and lets a waiting Submit return; pictures being
    // written are completed. Any thread.
    void Cancel();

    // Waits until every queued picture is written (or dropped after a failure) and
    // ends the threads.
    void Finish();

    // Waits at most `budget` for the queue to be empty and every thread idle; true
    // when it is.
    bool WaitDrained(std::chrono::milliseconds budget);

    int64_t Written() const;
    // The first failure's text (the window's error texts), when a picture failed.
    std::optional<QString> Failure() const;

private:
    struct Job {
        Image image;
        Planar planar;
        QString path;
        size_t bytes = 0;  // counted against kMaxQueuedBytes
    };
    void Run();
    void Write(Job& job);

    const picture::PictureFormat m_format;
    const bool m_squarePixels;
    const size_t m_maxQueued;
    Release m_release;

    // Threads that meet here: the producer (submit, cancel, finish), the signal-driven
    // cancel from the reading thread and the pool's threads (taking jobs, counting
    // results). A leaf lock: nothing else is taken while it is held.
    mutable std::mutex m_mutex;
    std::condition_variable m_work;    // a job arrived, or the pool closes
    std::condition_variable m_room;    // a job was taken, or the pool was cancelled
    std::condition_variable m_idle;    // a job was finished
    size_t m_busy = 0;                 // guarded by m_mutex: jobs being written
    std::deque<Job> m_queue;           // guarded by m_mutex
    size_t m_queuedBytes = 0;          // guarded by m_mutex
    bool m_closed = false;             // guarded by m_mutex: no more jobs come
    bool m_cancelled = false;          // guarded by m_mutex
    int64_t m_written = 0;             // guarded by m_mutex
    std::optional<QString> m_failure;  // guarded by m_mutex
    std::vector<std::thread> m_threads;
};

}  // namespace extract
