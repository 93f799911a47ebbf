#pragma once

#include "picture/Bitmap.h"
#include "picture/PictureFormat.h"

#include <QObject>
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

namespace picture {

// One picture to encode and write.
struct PictureJob {
    QString path;
    // The frame as it was captured; the writer drops it under the canvas lock.
    std::shared_ptr<const FrameImage> image;
    PictureFormat format = PictureFormat::Png;
    bool squarePixels = false;
    // The caller's marks, handed back with the result (which burst, which tick).
    int64_t burst = -1;
    int32_t index = 0;
};

// What became of one picture: written, or the error text its save raised.
struct PictureResult {
    QString path;
    std::optional<QString> error;
    int64_t burst = -1;
    int32_t index = 0;
};

// Encodes and writes PNG and JPEG pictures on a thread of its own, in the order they
// were submitted, each through a temporary file renamed once complete. Results come
// back on the thread that made the writer (the UI thread), one at a time, from a
// queued call that drains a mutex-guarded list.
class PictureWriter : public QObject {
    Q_OBJECT
public:
    // Pictures waiting to be started at most; a submit beyond waits for room. Fewer
    // when they are large: their frames together stay under kMaxQueuedBytes (one is
    // always let in).
    static constexpr size_t kMaxQueued = 8;
    static constexpr size_t kMaxQueuedBytes = size_t{256} << 20;
    // The writer thread's nice value (the process's threads run at 0).
    static constexpr int kWriterNice = 5;

    // `canvas` guards the references to frame images; it must outlive the writer.
    explicit PictureWriter(Canvas& canvas);
    ~PictureWriter() override;
    PictureWriter(const PictureWriter&) = delete;
    PictureWriter& operator=(const PictureWriter&) = delete;

    // Called with each result on the UI thread, in submit order; never while it is
    // already running (a result arriving meanwhile waits until it returns, so a
    // handler showing a modal box shows one at a time).
    void SetOnResult(std::function<void(const PictureResult&)> onResult) { m_onResult = std::move(onResult); }

    // UI thread, without the canvas lock held. Queues the picture; waits while the queue
    // is full. Ignored once Finish has run.
    void Submit(PictureJob job);

    // UI thread. Lets the pictures already submitted finish, for at most `budget`;
    // those not yet started by then are dropped (a picture being written is always
    // completed or removed whole). Ends the thread. Results still undelivered stay
    // for the event loop.
    void Finish(std::chrono::milliseconds budget);

    // Pictures submitted whose results have not yet been handed to the handler.
    size_t Outstanding() const;

private slots:
    void DeliverResults();

private:
    void Run();
    void Release(std::shared_ptr<const FrameImage>& image);

    Canvas& m_canvas;
    std::function<void(const PictureResult&)> m_onResult;
    bool m_delivering = false;  // UI thread only
    bool m_finished = false;    // UI thread only

    // Threads that meet here: the UI thread (submit, finish, taking results) and the
    // writer's thread (taking jobs, putting results). A leaf lock: the canvas lock is
    // never taken while it is held, and nobody waits for the UI thread under it.
    mutable std::mutex m_mutex;
    std::condition_variable m_work;       // a job or the stop request arrived
    std::condition_variable m_room;       // a job was started: room in the queue
    std::condition_variable m_done;       // a job was finished
    std::deque<PictureJob> m_queue;       // guarded by m_mutex
    size_t m_queuedBytes = 0;             // guarded by m_mutex
    bool m_busy = false;                  // guarded by m_mutex: a job is being written
    bool m_stop = false;                  // guarded by m_mutex
    std::deque<PictureResult> m_results;  // guarded by m_mutex
    size_t m_outstanding = 0;             // guarded by m_mutex
    std::thread m_thread;
};

}  // namespace picture
