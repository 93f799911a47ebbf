#include "media/DSTrackBar.h"

#include "media/FilterGraph.h"
#include "public/AppError.h"
#include "ui/ErrorHandler.h"

#include <QMouseEvent>

namespace media {

TDSTrackBar::TDSTrackBar(QWidget* parent) : QSlider(Qt::Horizontal, parent)
{
    setTickPosition(QSlider::NoTicks);
    setRange(0, 0);
    connect(&m_timer, &QTimer::timeout, this, [this] { ui::Guarded([this] { Tick(); }); });
}

void TDSTrackBar::setTimerInterval(int interval)
{
    if (interval == m_timerInterval)
        return;
    m_timerInterval = interval;
    UpdateTimer();
}

void TDSTrackBar::SetOnTimer(TimerHandler handler)
{
    m_onTimer = std::move(handler);
    UpdateTimer();
}

void TDSTrackBar::ControlNotify(ControlNotice notice, int flag)
{
    switch (notice) {
        case ControlNotice::Play:
            SetTicking(isEnabled());
            break;
        case ControlNotice::Pause:
        case ControlNotice::Stop:
            SetTicking(false);
            break;
        case ControlNotice::Active:
            m_holdsSeeking = flag != 0 && m_graph != nullptr && m_graph->HasSeeking();
            break;
        case ControlNotice::FileRendering:
        case ControlNotice::FileRendered:
            break;
    }
}

// A new reference clock sends the play position of the media back to its start
// (a negative stop leaves the stop position as it is).
void TDSTrackBar::GraphEventNotify(const GraphEvent& event)
{
    // While the bar does not tick (a paused graph), a seek's or a step's frame moves
    // the thumb and the readout once, to that frame's time.
    if (event.code == GraphEventCode::PositionSettled) {
        if (!m_ticking)
            Follow();
        return;
    }
    if (event.code != GraphEventCode::ClockChanged || !m_holdsSeeking)
        return;
    int64_t duration = 0;
    if (m_graph->GetDuration(duration))
        m_graph->SetPositions(0, -1);
}

void TDSTrackBar::SetTicking(bool ticking)
{
    if (ticking == m_ticking)
        return;
    m_ticking = ticking;
    UpdateTimer();
}

// Kills the timer and starts it again while ticking with a non-zero interval.
// QTimer has no failure result: a timer the event dispatcher refuses (no event
// loop on this thread, for one) leaves it inactive or with an id of 0, and that
// is reported as the system refusing a timer.
void TDSTrackBar::UpdateTimer()
{
    m_timer.stop();
    if (!m_ticking || m_timerInterval == 0)
        return;
    m_timer.start(m_timerInterval);
    if (!m_timer.isActive() || m_timer.timerId() <= 0)
        throw AppError(QStringLiteral("Not enough timers available"));
}

void TDSTrackBar::Tick()
{
    Follow();
}

// Follows the play position unless the user holds the thumb.
void TDSTrackBar::Follow()
{
    if (!m_holdsSeeking || m_mouseDown)
        return;
    int64_t duration = 0;
    if (!m_graph->GetDuration(duration))
        return;
    int64_t current = 0;
    if (!m_graph->GetCurrentPosition(current))
        return;
    const uint32_t durationMs = UnitsToMilliseconds(duration);
    const uint32_t currentMs = UnitsToMilliseconds(current);
    const auto interval = static_cast<uint32_t>(m_timerInterval);
    setMinimum(0);
    setMaximum(MillisecondsToSteps(durationMs, interval));
    setValue(MillisecondsToSteps(currentMs, interval));
    if (m_onTimer)
        m_onTimer(currentMs, durationMs);
}

void TDSTrackBar::mousePressEvent(QMouseEvent* event)
{
    QSlider::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        m_mouseDown = true;
}

// The slider settles the thumb first; a left release then seeks to it.
void TDSTrackBar::mouseReleaseEvent(QMouseEvent* event)
{
    QSlider::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && m_holdsSeeking)
        ui::Guarded([this] { SeekToThumb(); });
    m_mouseDown = false;
}

// Absolute seek to the thumb's share of the stop position, stop unchanged.
// Without a range or a readable stop position there is nowhere to go.
void TDSTrackBar::SeekToThumb()
{
    int64_t stop = 0;
    if (!m_graph->GetStopPosition(stop))
        return;
    const std::optional<int64_t> target = SeekTarget(stop, value(), maximum());
    if (target)
        m_graph->SetPositions(*target, stop);
}

}  // namespace media
