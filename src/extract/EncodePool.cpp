/*
 * Converts, encodes and writes pictures on worker threads that share one locked queue with the
 * producer. Submit adds a job when there is room, Run takes it and calls Write, and the outcome is
 * counted back under the same lock. The first failure or a cancel empties the queue and makes
 * later submits return false, while pictures already being written go on. Image references are
 * given back through the release callback, outside the lock, because that callback may take a lock
 * of its own.
 */
#include "extract/EncodePool.h"

#include "picture/BmpWriter.h"
#include "picture/PictureEncoder.h"
#include "picture/PngFrameEncoder.h"
#include "public/AppError.h"

#include <new>

namespace extract {

// The queue holds two jobs per thread, but at least four: 8 threads give 16, while 0 or 1 give 4.
// A count of 0 still starts one thread, as otherwise nothing would empty the queue.
EncodePool::EncodePool(picture::PictureFormat format, bool squarePixels, unsigned threads, Release release)
    : m_format(format),
      m_squarePixels(squarePixels),
      m_maxQueued(size_t{std::max(2u, threads)} * 2),
      m_release(std::move(release))
{
    threads = std::max(1u, threads);
    for (unsigned i = 0; i < threads; ++i)
        m_threads.emplace_back([this] { Run(); });
}

EncodePool::~EncodePool()
{
    // Cancel has to come first: Finish alone would have the threads write out all that is queued.
    Cancel();
    Finish();
}

bool EncodePool::Submit(Image image, Planar planar, QString path)
{
    // A frame to convert counts as the image it becomes.
    const size_t bytes = image ? image->sizeImage : planar ? planar->format.sizeImage : 0;
    {
        std::unique_lock lock(m_mutex);
        // An empty queue admits a frame of any size, or one above the byte limit would wait
        // forever. At 4 bytes a pixel a 1080p frame is 8,294,400 bytes, so 12 fit in the 96 MiB
        // and the 13th waits, even where 16 jobs are allowed.
        m_room.wait(lock, [&] {
            return m_cancelled || m_failure || m_queue.empty() ||
                   (m_queue.size() < m_maxQueued && m_queuedBytes + bytes <= kMaxQueuedBytes);
        });
        if (!m_cancelled && !m_failure && !m_closed) {
            m_queuedBytes += bytes;
            m_queue.push_back(Job{std::move(image), std::move(planar), std::move(path), bytes});
            m_work.notify_one();
            return true;
        }
    }
    m_release(image);
    return false;
}

void EncodePool::Cancel()
{
    // The jobs are moved out under the lock and released after it, so the callback never runs
    // while m_mutex is held.
    std::deque<Job> dropped;
    {
        std::lock_guard lock(m_mutex);
        m_cancelled = true;
        dropped.swap(m_queue);
        m_queuedBytes = 0;
    }
    m_room.notify_all();
    m_work.notify_all();
    for (Job& job : dropped)
        m_release(job.image);
}

void EncodePool::Finish()
{
    {
        // Set under the lock so that a thread between testing its condition and going to sleep
        // cannot miss the wake-up.
        std::lock_guard lock(m_mutex);
        m_closed = true;
    }
    m_work.notify_all();
    for (std::thread& thread : m_threads) {
        // Threads joined by an earlier Finish are passed over, so the destructor can call it
        // again.
        if (thread.joinable())
            thread.join();
    }
}

bool EncodePool::WaitDrained(std::chrono::milliseconds budget)
{
    std::unique_lock lock(m_mutex);
    return m_idle.wait_for(lock, budget, [&] { return m_queue.empty() && m_busy == 0; });
}

int64_t EncodePool::Written() const
{
    std::lock_guard lock(m_mutex);
    return m_written;
}

std::optional<QString> EncodePool::Failure() const
{
    std::lock_guard lock(m_mutex);
    return m_failure;
}

// A pool thread.
void EncodePool::Run()
{
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_work.wait(lock, [&] { return m_closed || m_cancelled || !m_queue.empty(); });
            // Tests the queue, not m_closed: after Finish the threads keep taking jobs until none
            // is left, while Cancel has emptied the queue already.
            if (m_queue.empty())
                return;
            job = std::move(m_queue.front());
            m_queue.pop_front();
            m_queuedBytes -= job.bytes;
            // Raised in the same locked step that takes the job, so WaitDrained never sees a
            // picture that is neither queued nor busy.
            ++m_busy;
        }
        m_room.notify_one();

        std::optional<QString> failure;
        try {
            Write(job);
        } catch (const AppError& error) {
            failure = error.message();
        } catch (const std::bad_alloc&) {
            failure = QStringLiteral("Stream write error");
        }
        // Covers the paths where Write kept the image or threw, and comes before m_busy falls, so
        // a drained pool no longer holds an image it was writing.
        m_release(job.image);

        std::deque<Job> dropped;
        {
            std::lock_guard lock(m_mutex);
            --m_busy;
            if (!failure) {
                ++m_written;
            } else if (!m_failure) {
                // The first failure ends the run: what is queued is not written.
                m_failure = failure;
                dropped.swap(m_queue);
                m_queuedBytes = 0;
            }
        }
        m_idle.notify_all();
        if (failure) {
            m_room.notify_all();
            m_work.notify_all();
        }
        for (Job& dropping : dropped)
            m_release(dropping.image);
    }
}

// Takes the shortest way the format allows: planes straight to PNG, a frame image straight to BMP
// or PNG, and otherwise through a QImage, which square pixels always need.
void EncodePool::Write(Job& job)
{
    // PNG from the decoder's planes, a band of rows at a time: the same bytes as from
    // the converted frame, without a frame image in between.
    if (m_format == picture::PictureFormat::Png && !m_squarePixels && !job.image && job.planar &&
        picture::ConvertsToFrameImage(job.planar->format, job.planar->planes)) {
        const QByteArray png = picture::EncodePlanesPng(job.planar->planes);
        job.planar.reset();  // the decoder's buffer goes back
        picture::WritePictureFile(job.path, png);
        return;
    }
    if (!job.image && job.planar) {
        job.image = picture::ConvertPlanarFrame(*job.planar);
        job.planar.reset();  // the decoder's buffer goes back at once
        if (!job.image)
            throw AppError(QStringLiteral("Stream write error"));
    }
    if (m_format == picture::PictureFormat::Bmp && !m_squarePixels) {
        picture::WriteBmpFile(job.path, job.image.get());
        return;
    }
    if (m_format == picture::PictureFormat::Png && !m_squarePixels && job.image) {
        // No value means this encoder does not take the frame; the job then falls through to the
        // QImage path with its image still held.
        if (std::optional<QByteArray> png = picture::EncodeFramePng(*job.image)) {
            // Given back before the file is written, so the frame is not kept during disk work.
            m_release(job.image);
            picture::WritePictureFile(job.path, *png);
            return;
        }
    }
    const QImage image = job.image ? picture::PictureImage(*job.image, m_squarePixels) : QImage();
    m_release(job.image);  // the upright copy is all the encoder needs
    if (m_format == picture::PictureFormat::Bmp) {
        // The BMP writer takes a frame image, so the scaled picture is turned back into one.
        const std::shared_ptr<const picture::FrameImage> scaled = picture::FrameImageOf(image);
        if (!scaled)
            throw AppError(QStringLiteral("Stream write error"));
        picture::WriteBmpFile(job.path, scaled.get());
        return;
    }
    picture::WritePictureFile(job.path, picture::EncodePicture(image, m_format));
}

}  // namespace extract
