#pragma once

#include "extract/TimeText.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace extract {

// Which pictures to take out of a video.
struct Selection {
    enum class Mode { All, EveryFrame, Every, At };
    Mode mode = Mode::All;
    int64_t everyFrames = 1;       // EveryFrame: one in this many frames of the range
    int64_t every = 0;             // Every: nanoseconds between two targets, > 0
    std::vector<Position> at;      // At: the places asked for
    std::optional<Position> from;  // the range (not with At); absent: the whole video
    std::optional<Position> to;
};

// Decides, frame by frame as the video is decoded front to back, how many pictures
// each frame gives. A target time T takes the frame shown at T in the window when
// paused there: the last frame that starts at or before T. A frame is decided once the
// next frame's start is known (or the stream ends); times count from the first frame.
//
// The range runs from the frame shown at `from` to the frame shown at `to`, both
// included (frame numbers "#N" name the frame itself). Targets after the end of the
// last frame (its start plus the frame length before it) take nothing: a video is not
// held past its end.
class FrameSelection {
public:
    explicit FrameSelection(Selection selection);

    // Frame `index` (counted from 0, in order) starting at `time`; `next` is the start
    // of the following frame, nullopt for the last frame of the stream. Returns how
    // many pictures of this frame are due (several when targets lie closer together
    // than frames).
    int Take(int64_t index, int64_t time, std::optional<int64_t> next);

    // True once no later frame can be selected: reading may stop.
    bool Complete() const { return m_complete; }

    // The earliest time a frame still to come can be selected at: the frames that
    // start and end before it take nothing, and reading may skip them (a jump). Nullopt
    // when not known by time: every frame counts (frame numbers, every n-th frame
    // within the range), or the first frame is still to come.
    std::optional<int64_t> NextTarget() const;

    // The frames go on after a gap (a jump): the frame before the next is not known.
    void Resume() { m_lastTime.reset(); }

    // The --at places that no frame matched (beyond the end), once the stream ended.
    std::vector<Position> Unmatched() const;

private:
    bool InRangeStart(int64_t index, int64_t end) const;
    bool PastRangeEnd(int64_t index, int64_t time) const;
    int TakeAt(int64_t index, int64_t time, int64_t end);
    int TakeEvery(int64_t time, int64_t end);

    Selection m_selection;
    std::vector<bool> m_matched;    // At: which places found their frame
    int64_t m_inRange = 0;          // frames of the range seen so far
    std::optional<int64_t> m_base;  // Every: the time of the first target
    int64_t m_nextTarget = 0;       // Every: targets taken so far
    std::optional<int64_t> m_lastTime;
    bool m_complete = false;
};

}  // namespace extract
