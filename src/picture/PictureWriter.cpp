#include "picture/PictureWriter.h"

#include "picture/BmpWriter.h"
#include "picture/PictureEncoder.h"
#include "public/AppError.h"

#include <sys/resource.h>
#include <unistd.h>
#include <QMetaObject>
#include <new>

namespace picture {

PictureWriter::PictureWriter(Canvas& canvas) : m_canvas(canvas)
{
    m_thread = std::thread([this] { Run(); });
}

PictureWriter::~PictureWriter()
{
    Finish(std::chrono::seconds(10));
}

void PictureWriter::Release(std::shared_ptr<const FrameImage>& image)
{
    if (!image)
        return;
    CanvasLock lock(m_canvas);  // references are dropped under the lock (Bitmap::image)
    image.reset();
}

void PictureWriter::Submit(PictureJob job)
{
    if (m_finished) {
        Release(job.image);
        return;
    }
    const size_t bytes = job.image ? job.image->sizeImage : 0;
    std::unique_lock lock(m_mutex);
    m_room.wait(lock, [&] {
        return m_queue.empty() || (m_queue.size() < kMaxQueued && m_queuedBytes + bytes <= kMaxQueuedBytes);
    });
    m_queuedBytes += bytes;
    m_queue.push_back(std::move(job));
    ++m_outstanding;
    m_work.notify_one();
}

void PictureWriter::Finish(std::chrono::milliseconds budget)
{
    if (m_finished)
        return;
    m_finished = true;
    std::deque<PictureJob> dropped;
    {
        std::unique_lock lock(m_mutex);
        m_done.wait_for(lock, budget, [&] { return m_queue.empty() && !m_busy; });
        dropped.swap(m_queue);
        m_queuedBytes = 0;
        m_outstanding -= dropped.size();
        m_stop = true;
        m_work.notify_one();
    }
    m_thread.join();
    for (PictureJob& job : dropped)
        Release(job.image);
}

size_t PictureWriter::Outstanding() const
{
    std::lock_guard lock(m_mutex);
    return m_outstanding;
}

// The writer's thread.
void PictureWriter::Run()
{
    // A little below the UI and streaming threads: on a busy machine the encoder gives
    // way to them, yet keeps about a third of a core's share, far more than a burst needs.
    (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kWriterNice);
    for (;;) {
        PictureJob job;
        {
            std::unique_lock lock(m_mutex);
            m_work.wait(lock, [&] { return m_stop || !m_queue.empty(); });
            if (m_queue.empty())
                return;
            job = std::move(m_queue.front());
            m_queue.pop_front();
            m_queuedBytes -= job.image ? job.image->sizeImage : 0;
            m_busy = true;
        }
        m_room.notify_all();

        PictureResult result{job.path, std::nullopt, job.burst, job.index};
        try {
            if (!job.image)
                throw AppError(QStringLiteral("Stream write error"));
            WritePictureFile(job.path,
                             EncodeFrame(*job.image, job.format, job.squarePixels, [&] { Release(job.image); }));
        } catch (const AppError& error) {
            result.error = error.message();
        } catch (const std::bad_alloc&) {
            result.error = QStringLiteral("Stream write error");
        }
        Release(job.image);

        {
            std::lock_guard lock(m_mutex);
            m_results.push_back(std::move(result));
            m_busy = false;
        }
        m_done.notify_all();
        // Queued by name: no data of ours travels with the call; the UI thread takes
        // the results from m_results under the mutex.
        QMetaObject::invokeMethod(this, "DeliverResults", Qt::QueuedConnection);
    }
}

// UI thread.
void PictureWriter::DeliverResults()
{
    if (m_delivering)
        return;  // the running delivery takes this result too once its handler returns
    m_delivering = true;
    for (;;) {
        std::optional<PictureResult> next;
        {
            std::lock_guard lock(m_mutex);
            if (m_results.empty())
                break;
            next = std::move(m_results.front());
            m_results.pop_front();
            --m_outstanding;
        }
        if (m_onResult)
            m_onResult(*next);
    }
    m_delivering = false;
}

}  // namespace picture
