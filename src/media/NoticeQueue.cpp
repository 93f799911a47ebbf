/*
 * Hands notices over through a deque and a pending flag that change under one lock.
 */
#include "media/NoticeQueue.h"

namespace media {

bool NoticeQueue::Push(const BusNotice& notice)
{
    std::lock_guard lock(m_mutex);
    m_notices.push_back(notice);
    if (m_wakeUpPending)
        return false;
    m_wakeUpPending = true;
    return true;
}

NoticeQueue::Taken NoticeQueue::TakeOne()
{
    std::lock_guard lock(m_mutex);
    Taken taken;
    if (!m_notices.empty()) {
        taken.notice = m_notices.front();
        m_notices.pop_front();
    }
    taken.more = !m_notices.empty();
    m_wakeUpPending = taken.more;
    return taken;
}

void NoticeQueue::Clear()
{
    std::lock_guard lock(m_mutex);
    // The pending flag stays set: the call still on its way runs TakeOne, which resets it.
    m_notices.clear();
}

}  // namespace media
