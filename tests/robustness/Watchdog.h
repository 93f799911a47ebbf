#pragma once

// Ends the process when the UI thread stops answering for a long time (a deadlock
// or a hang), naming what the test was doing: a Qt Test time-out cannot fire while
// the UI thread itself is stuck. The UI thread proves it is alive through a timer;
// a thread of its own checks that proof once a second.
#include <QByteArray>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

class Watchdog {
public:
    explicit Watchdog(std::chrono::seconds deadline) : m_deadline(deadline)
    {
        m_alive.setInterval(100);
        QObject::connect(&m_alive, &QTimer::timeout, [this] { m_beats.fetch_add(1, std::memory_order_relaxed); });
        m_alive.start();
        m_thread = std::thread([this] { Watch(); });
    }
    ~Watchdog()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    // What the UI thread is doing now, for the message if it hangs. UI thread.
    void Doing(const QByteArray& what)
    {
        std::lock_guard lock(m_mutex);
        m_doing = what.toStdString();
    }

private:
    void Watch()
    {
        unsigned long seen = m_beats.load(std::memory_order_relaxed);
        auto since = std::chrono::steady_clock::now();
        // Threads that meet here: the UI thread (Doing, the destructor) and the watch thread.
        std::unique_lock lock(m_mutex);
        while (!m_wake.wait_for(lock, std::chrono::seconds(1), [this] { return m_stop; })) {
            const unsigned long beats = m_beats.load(std::memory_order_relaxed);
            const auto now = std::chrono::steady_clock::now();
            if (beats != seen) {
                seen = beats;
                since = now;
            } else if (now - since > m_deadline) {
                std::fprintf(stderr, "watchdog: the UI thread has not answered for %lld s while: %s\n",
                             static_cast<long long>(m_deadline.count()), m_doing.c_str());
                std::fflush(stderr);
                std::abort();
            }
        }
    }

    const std::chrono::seconds m_deadline;
    QTimer m_alive;
    std::atomic<unsigned long> m_beats{0};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::string m_doing;
    std::thread m_thread;
};
