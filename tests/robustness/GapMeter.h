#pragma once

// How long the UI thread's event loop went without answering: a 20 ms timer on the
// UI thread notes when each tick arrives, and the longest time between two ticks
// (or between the last tick and now) is the longest the loop was busy or blocked.
// A handler that blocks the UI thread, a render that waits for the pipeline
// included, shows as one long gap.
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

class GapMeter {
public:
    static constexpr int kTickMs = 20;

    GapMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(kTickMs);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Tick(); });
    }

    // Starts a new measurement.
    void Start()
    {
        m_clock.start();
        m_last = 0;
        m_longest = 0;
        m_timer.start();
    }
    // The longest gap so far, in milliseconds, counting the one still open.
    qint64 Longest() const { return std::max(m_longest, m_clock.elapsed() - m_last); }
    // Ends the measurement; gives the longest gap.
    qint64 Stop()
    {
        const qint64 longest = Longest();
        m_timer.stop();
        return longest;
    }

private:
    void Tick()
    {
        const qint64 now = m_clock.elapsed();
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};
