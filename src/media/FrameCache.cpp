/*
 * Holds deep copies of decoded frames in a map ordered by start time, and gives them out by time
 * as extra references. Keep does the work of staying within the byte bound: it turns a frame away
 * or evicts from either end of the map, judged by distance from the focus. The map, the byte count
 * and the shared caps change together under one mutex.
 */
#include "media/FrameCache.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace media {

FrameCache::~FrameCache()
{
    std::lock_guard lock(m_mutex);
    ClearLocked();
}

// The caller holds m_mutex, which is not recursive, so Keep calls this rather than Clear.
void FrameCache::ClearLocked()
{
    for (auto& [start, entry] : m_frames)
        gst_buffer_unref(entry.buffer);
    m_frames.clear();
    m_bytes = 0;
    if (m_caps)
        gst_caps_unref(m_caps);
    m_caps = nullptr;
}

void FrameCache::Clear()
{
    std::lock_guard lock(m_mutex);
    ClearLocked();
}

size_t FrameCache::Bytes() const
{
    std::lock_guard lock(m_mutex);
    return m_bytes;
}

size_t FrameCache::Count() const
{
    std::lock_guard lock(m_mutex);
    return m_frames.size();
}

void FrameCache::Keep(GstBuffer* buffer, GstCaps* caps, int64_t start, int64_t duration, int64_t focus)
{
    const size_t bytes = gst_buffer_get_size(buffer);
    if (!caps || bytes == 0 || bytes > m_bound)
        return;
    {
        std::lock_guard lock(m_mutex);
        if (m_caps && !gst_caps_is_equal(m_caps, caps))
            ClearLocked();
        // Settled before the copy, so that no pixels are copied for a frame that would be refused.
        if (m_frames.count(start) || (m_bytes + bytes > m_bound && Farthest(focus, start)))
            return;
    }
    // The copy, outside the lock: the pixels and the metas that describe their layout.
    GstBuffer* copy = gst_buffer_copy_deep(buffer);
    std::lock_guard lock(m_mutex);
    if (m_caps && !gst_caps_is_equal(m_caps, caps))
        ClearLocked();
    if (!m_caps)
        m_caps = gst_caps_ref(caps);
    // The lock was free during the copy, so what was checked before it is checked again.
    if (m_frames.count(start)) {
        gst_buffer_unref(copy);
        return;
    }
    // Ends at the latest with an empty map, since a frame larger than the bound was refused above.
    while (!m_frames.empty() && m_bytes + bytes > m_bound) {
        if (Farthest(focus, start)) {
            gst_buffer_unref(copy);
            return;
        }
        // The kept frames lie in order of time: the farthest is the first or the last.
        const auto first = m_frames.begin();
        const auto last = std::prev(m_frames.end());
        const auto farthest = std::abs(first->first - focus) >= std::abs(last->first - focus) ? first : last;
        m_bytes -= gst_buffer_get_size(farthest->second.buffer);
        gst_buffer_unref(farthest->second.buffer);
        m_frames.erase(farthest);
    }
    m_frames.emplace(start, Entry{copy, duration});
    m_bytes += bytes;
}

bool FrameCache::Farthest(int64_t focus, int64_t start) const
{
    if (m_frames.empty())
        return false;
    // A tie counts as farthest: with focus 80 and kept frames 40 to 80, a new one at 120 is
    // refused.
    const int64_t distance = std::abs(start - focus);
    return distance >= std::abs(m_frames.begin()->first - focus) &&
           distance >= std::abs(m_frames.rbegin()->first - focus);
}

// Called under the mutex; the added reference keeps the buffer alive after an eviction.
FrameCache::Frame FrameCache::Ref(const std::map<int64_t, Entry>::const_iterator& found)
{
    return Frame{gst_buffer_ref(found->second.buffer), found->first, found->second.duration};
}

std::optional<FrameCache::Frame> FrameCache::At(int64_t time, int64_t tolerance) const
{
    std::lock_guard lock(m_mutex);
    // With 40 ms frames at 0 and 80, a time of 40 finds the one at 0, which ends there: nothing is
    // returned.
    auto found = m_frames.upper_bound(time + tolerance);
    if (found == m_frames.begin())
        return std::nullopt;
    --found;
    // A frame that ends there is too early (as the floor counts it): that frame is not kept.
    if (found->first + found->second.duration <= time + tolerance)
        return std::nullopt;
    return Ref(found);
}

}  // namespace media
