#pragma once

#include "media/NoticeReceiver.h"

#include <QSlider>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <optional>

namespace media {

class TFilterGraph;

// --- The bar's arithmetic, pure so that it can be checked on its own. ---

// 100-ns media units to whole milliseconds: 64-bit signed division (truncated
// toward zero), then taken as an unsigned 32-bit value.
constexpr uint32_t UnitsToMilliseconds(int64_t units)
{
    return static_cast<uint32_t>(units / 10000);
}

// Milliseconds to steps of the bar (one step is `interval` ms of media), in
// unsigned arithmetic and taken as the bar's int. No steps without an interval.
constexpr int MillisecondsToSteps(uint32_t ms, uint32_t interval)
{
    return interval == 0 ? 0 : static_cast<int>(ms / interval);
}

// Where a release of the thumb seeks to: stop × position ÷ maximum in 64-bit
// signed integers, the product first (wrapping as the hardware does), the
// quotient truncated. No target when the bar has no range (maximum 0).
constexpr std::optional<int64_t> SeekTarget(int64_t stop, int position, int maximum)
{
    if (maximum == 0)
        return std::nullopt;
    const auto product = static_cast<int64_t>(static_cast<uint64_t>(stop) * static_cast<uint64_t>(int64_t{position}));
    if (maximum == -1)
        return static_cast<int64_t>(0 - static_cast<uint64_t>(product));
    return product / maximum;
}

// The position bar: a horizontal track bar that follows the graph's play
// position while the graph plays and seeks when the user releases the thumb.
// Bound to one TFilterGraph, which sends it the control notices and graph events
// (the owner registers it with TFilterGraph::AddNoticeReceiver). All calls, ticks
// and mouse events on the UI thread.
class TDSTrackBar : public QSlider, public NoticeReceiver {
    Q_OBJECT
public:
    // Raised after each update with the play position and the duration, in ms.
    using TimerHandler = std::function<void(uint32_t CurrentPos, uint32_t StopPos)>;

    // The interval the window runs the bar with: one thumb step is 300 ms of media.
    static constexpr int kDefaultTimerInterval = 300;

    explicit TDSTrackBar(QWidget* parent = nullptr);

    // The graph whose seeking interface the bar uses (non-owning).
    void SetFilterGraph(TFilterGraph* graph) { m_graph = graph; }
    TFilterGraph* FilterGraph() const { return m_graph; }

    // Milliseconds between ticks; 0 stops the ticks. A change restarts the timer,
    // so while ticking it can raise the timer error (Qt refuses a negative interval).
    int TimerInterval() const { return m_timerInterval; }
    void setTimerInterval(int interval);

    // The OnTimer handler; setting it restarts the timer (and can raise the timer error).
    void SetOnTimer(TimerHandler handler);

    // State, for the owner and for tests.
    bool Ticking() const { return m_ticking; }
    bool HoldsSeeking() const { return m_holdsSeeking; }
    bool MouseDown() const { return m_mouseDown; }

    // NoticeReceiver. ControlNotify(Play) raises AppError("Not enough timers
    // available") if the timer cannot be started; the play request ends there.
    void ControlNotify(ControlNotice notice, int flag) override;
    void GraphEventNotify(const GraphEvent& event) override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void SetTicking(bool ticking);
    void UpdateTimer();
    void Tick();
    void Follow();
    void SeekToThumb();

    TFilterGraph* m_graph = nullptr;
    QTimer m_timer;
    TimerHandler m_onTimer;
    int m_timerInterval = kDefaultTimerInterval;
    bool m_ticking = false;
    bool m_holdsSeeking = false;
    bool m_mouseDown = false;
};

}  // namespace media
