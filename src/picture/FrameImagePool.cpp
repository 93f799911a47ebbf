/*
 * Keeps released pixel blocks in a mutex-guarded queue, from which Acquire takes one of exactly
 * the requested size before it turns to calloc.
 */
#include "picture/FrameImagePool.h"

#include <algorithm>

namespace picture {

std::shared_ptr<FrameImagePool> FrameImagePool::Shared()
{
    static const std::shared_ptr<FrameImagePool> pool = std::make_shared<FrameImagePool>();
    return pool;
}

FrameImagePool::Block FrameImagePool::Acquire(size_t bytes)
{
    std::deque<Entry> stale;  // freed outside the lock
    {
        std::lock_guard lock(m_mutex);
        auto hit = std::find_if(m_free.begin(), m_free.end(), [bytes](const Entry& e) { return e.bytes == bytes; });
        if (hit != m_free.end()) {
            Block block{std::move(hit->memory), false};
            m_free.erase(hit);
            return block;
        }
        stale.swap(m_free);
    }
    // At least 1 byte is requested, so null means failure even for a size of 0.
    return Block{PixelMemory(static_cast<uint8_t*>(std::calloc(std::max<size_t>(bytes, 1), 1))), true};
}

void FrameImagePool::Release(PixelMemory memory, size_t bytes)
{
    if (!memory || bytes > kMaxBlockBytes)
        return;
    // Declared before the lock, so it is destroyed after the unlock; swapping the two lines would
    // free the block under the mutex.
    Entry dropped;  // freed outside the lock
    std::lock_guard lock(m_mutex);
    if (m_free.size() >= kMaxBlocks) {
        dropped = std::move(m_free.front());
        m_free.pop_front();
    }
    m_free.push_back(Entry{std::move(memory), bytes});
}

size_t FrameImagePool::FreeBlocks() const
{
    std::lock_guard lock(m_mutex);
    return m_free.size();
}

}  // namespace picture
