#pragma once

#include "media/BusNotice.h"

#include <deque>
#include <mutex>
#include <optional>

namespace media {

// Bus notices on their way from the posting threads to the UI thread. The notices
// travel through this queue, under a lock of ours; what goes through Qt's event queue
// is only a wake-up call without data. So every hand-over is ordered by a lock that
// ThreadSanitizer sees, not only by Qt's posted-event lock inside the library.
//
// At most one wake-up call is on its way at any time. Each call takes one notice and,
// when more are waiting, asks for the next call, so notices and the UI thread's other
// events interleave as they would with one posted event per notice.
class NoticeQueue {
public:
    // Any thread, never blocks for long. True when the caller must post a wake-up
    // call: none was on its way.
    bool Push(const BusNotice& notice);

    struct Taken {
        std::optional<BusNotice> notice;  // the oldest notice; none when the queue was empty
        bool more = false;                // another waits: post the next wake-up call
    };
    // UI thread, at a wake-up call. With `more` false, no call is on its way afterwards.
    Taken TakeOne();

    // UI thread: drops every waiting notice (a wake-up call on its way finds none).
    void Clear();

private:
    // Threads that meet here: every thread that posts on a pipeline's bus (streaming
    // threads, the UI thread during state changes) and the UI thread taking notices.
    // Held for a push or a pop only; nothing is called under it.
    std::mutex m_mutex;
    std::deque<BusNotice> m_notices;
    bool m_wakeUpPending = false;
};

}  // namespace media
