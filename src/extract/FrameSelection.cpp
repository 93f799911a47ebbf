#include "extract/FrameSelection.h"

#include <algorithm>
#include <limits>

namespace extract {

namespace {

constexpr int64_t kForever = std::numeric_limits<int64_t>::max();

}  // namespace

FrameSelection::FrameSelection(Selection selection) : m_selection(std::move(selection))
{
    m_matched.assign(m_selection.at.size(), false);
    if (m_selection.mode == Selection::Mode::At && m_selection.at.empty())
        m_complete = true;
}

bool FrameSelection::InRangeStart(int64_t index, int64_t end) const
{
    if (!m_selection.from)
        return true;
    const Position& from = *m_selection.from;
    if (from.kind == Position::Kind::Frame)
        return index >= from.value;
    // Shown at `from` or later: the frame lasts past it.
    return end > from.value;
}

bool FrameSelection::PastRangeEnd(int64_t index, int64_t time) const
{
    if (!m_selection.to)
        return false;
    const Position& to = *m_selection.to;
    return to.kind == Position::Kind::Frame ? index > to.value : time > to.value;
}

int FrameSelection::Take(int64_t index, int64_t time, std::optional<int64_t> next)
{
    // Where this frame stops being shown; the last frame lasts as long as the one before.
    int64_t end = kForever;
    if (next)
        end = *next;
    else if (m_lastTime && time > *m_lastTime)
        end = time + (time - *m_lastTime);
    m_lastTime = time;
    if (m_complete)
        return 0;

    if (m_selection.mode == Selection::Mode::At)
        return TakeAt(index, time, end);

    if (PastRangeEnd(index, time)) {
        m_complete = true;
        return 0;
    }
    if (!InRangeStart(index, end))
        return 0;
    const int64_t ordinal = m_inRange++;
    int count = 0;
    switch (m_selection.mode) {
        case Selection::Mode::All:
            count = 1;
            break;
        case Selection::Mode::EveryFrame:
            count = ordinal % m_selection.everyFrames == 0 ? 1 : 0;
            break;
        case Selection::Mode::Every:
            if (!m_base)
                m_base =
                    m_selection.from && m_selection.from->kind == Position::Kind::Time ? m_selection.from->value : time;
            count = TakeEvery(time, end);
            break;
        case Selection::Mode::At:
            break;
    }
    // The frame that ends the range: nothing after it.
    if (m_selection.to &&
        (m_selection.to->kind == Position::Kind::Frame ? index >= m_selection.to->value : end > m_selection.to->value))
        m_complete = true;
    return count;
}

int FrameSelection::TakeEvery(int64_t time, int64_t end)
{
    // Targets base + k * every that fall in [time, end), and not after `to`.
    int64_t limit = end;  // exclusive
    if (m_selection.to && m_selection.to->kind == Position::Kind::Time && m_selection.to->value < kForever)
        limit = std::min(limit, m_selection.to->value + 1);
    // No target lies before `time`: the range's first frame starts at or before base.
    (void)time;
    int count = 0;
    while (*m_base + m_nextTarget * m_selection.every < limit) {
        ++count;
        ++m_nextTarget;
    }
    return count;
}

int FrameSelection::TakeAt(int64_t index, int64_t time, int64_t end)
{
    int count = 0;
    bool pending = false;
    for (size_t i = 0; i < m_selection.at.size(); ++i) {
        if (m_matched[i])
            continue;
        const Position& place = m_selection.at[i];
        const bool hit =
            place.kind == Position::Kind::Frame ? place.value == index : place.value >= time && place.value < end;
        if (hit) {
            m_matched[i] = true;
            ++count;
        } else {
            pending = true;
        }
    }
    // Places still open lie after this frame (the frames come in order, targets before
    // the first frame's start cannot happen: times count from it).
    if (!pending)
        m_complete = true;
    return count;
}

std::optional<int64_t> FrameSelection::NextTarget() const
{
    const auto byNumber = [](const std::optional<Position>& place) {
        return place && place->kind == Position::Kind::Frame;
    };
    if (m_complete || byNumber(m_selection.from) || byNumber(m_selection.to))
        return std::nullopt;
    std::optional<int64_t> next;
    switch (m_selection.mode) {
        case Selection::Mode::All:
        case Selection::Mode::EveryFrame:
            // Up to the range's start only: from there every frame counts.
            if (m_inRange == 0 && m_selection.from)
                next = m_selection.from->value;
            break;
        case Selection::Mode::Every:
            if (m_base)
                next = *m_base + m_nextTarget * m_selection.every;
            else if (m_selection.from)
                next = m_selection.from->value;
            break;
        case Selection::Mode::At:
            for (size_t i = 0; i < m_selection.at.size(); ++i) {
                if (m_matched[i])
                    continue;
                if (m_selection.at[i].kind == Position::Kind::Frame)
                    return std::nullopt;
                next = next ? std::min(*next, m_selection.at[i].value) : m_selection.at[i].value;
            }
            break;
    }
    // Beyond the range's end: the frame at the end closes the range.
    if (next && m_selection.to)
        next = std::min(*next, m_selection.to->value);
    return next;
}

std::vector<Position> FrameSelection::Unmatched() const
{
    std::vector<Position> places;
    for (size_t i = 0; i < m_selection.at.size(); ++i) {
        if (!m_matched[i])
            places.push_back(m_selection.at[i]);
    }
    return places;
}

}  // namespace extract
