// The bus-notice queue between posting threads and the UI thread, driven as the graph
// drives it: a Push that returns true posts a wake-up call, each call takes one notice
// and posts the next while more wait. Several threads push at once; every notice must
// arrive, each thread's in its order, with never more than one wake-up call on its way.
// (The ThreadSanitizer build checks the hand-over of the notices themselves.)

#include "media/NoticeQueue.h"

#include <QTest>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

using media::BusNotice;
using media::NoticeQueue;

namespace {

// Wake-up calls on their way, as the event queue would hold them.
class WakeUps {
public:
    void Post()
    {
        std::lock_guard lock(m_mutex);
        ++m_onTheirWay;
        m_most = std::max(m_most, m_onTheirWay);
        m_arrived.notify_one();
    }
    // false when none arrives within the bound (a notice stranded without a call).
    bool Take()
    {
        std::unique_lock lock(m_mutex);
        if (!m_arrived.wait_for(lock, std::chrono::seconds(20), [this] { return m_onTheirWay > 0; }))
            return false;
        --m_onTheirWay;
        return true;
    }
    int Most()
    {
        std::lock_guard lock(m_mutex);
        return m_most;
    }

private:
    // Threads that meet here: the pushing threads and the test's taking thread.
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    int m_onTheirWay = 0;
    int m_most = 0;
};

}  // namespace

class TestNoticeQueue : public QObject {
    Q_OBJECT
private slots:
    void everyNoticeArrivesInOrder_data();
    void everyNoticeArrivesInOrder();
};

void TestNoticeQueue::everyNoticeArrivesInOrder_data()
{
    QTest::addColumn<int>("threads");
    QTest::addColumn<int>("perThread");
    QTest::newRow("one thread, one notice") << 1 << 1;
    QTest::newRow("one thread, many") << 1 << 5000;
    QTest::newRow("four threads") << 4 << 5000;
}

void TestNoticeQueue::everyNoticeArrivesInOrder()
{
    QFETCH(int, threads);
    QFETCH(int, perThread);
    NoticeQueue queue;
    WakeUps wakeUps;
    std::vector<std::thread> pushers;
    for (int t = 0; t < threads; ++t)
        pushers.emplace_back([&, t] {
            for (int i = 0; i < perThread; ++i) {
                BusNotice notice;
                notice.kind = BusNotice::Kind::NewClock;
                notice.generation = static_cast<uint64_t>(t);
                notice.render = static_cast<uint64_t>(i);
                if (queue.Push(notice))
                    wakeUps.Post();
            }
        });

    std::vector<uint64_t> next(static_cast<size_t>(threads), 0);
    int received = 0;
    bool inOrder = true;
    bool stranded = false;
    while (received < threads * perThread) {
        if (!wakeUps.Take()) {
            stranded = true;
            break;
        }
        const NoticeQueue::Taken taken = queue.TakeOne();
        if (taken.more)
            wakeUps.Post();
        if (!taken.notice)
            continue;
        ++received;
        uint64_t& expected = next.at(static_cast<size_t>(taken.notice->generation));
        inOrder = inOrder && taken.notice->render == expected;
        expected = taken.notice->render + 1;
    }
    for (std::thread& pusher : pushers)
        pusher.join();

    QVERIFY2(!stranded, qPrintable(QStringLiteral("%1 of %2 notices arrived, then no wake-up call came")
                                       .arg(received)
                                       .arg(threads * perThread)));
    QVERIFY(inOrder);
    QCOMPARE(wakeUps.Most(), 1);
    // Nothing is left behind, and the next push asks for a call again.
    QVERIFY(!queue.TakeOne().notice);
    QVERIFY(queue.Push(BusNotice{}));
}

QTEST_GUILESS_MAIN(TestNoticeQueue)
#include "tst_media_notice_queue.moc"
