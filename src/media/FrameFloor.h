#pragma once

// Media-layer internal: makes every seek land on its frame.

#include "media/FrameCache.h"

#include <gst/gst.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>

namespace media {

// Which frame a seek to `target` shows: the one whose [start, end) holds the target.
// A frame ending at or before the target (within `tolerance`, which absorbs the
// rounding of container time bases) is too early.
constexpr bool EndsBeforeTarget(int64_t frameEnd, int64_t target, int64_t tolerance)
{
    return frameEnd <= target + tolerance;
}

// The rounding allowance: 50 us (time bases of 90 kHz and finer round by less), or an
// eighth of a frame when frames are shorter.
constexpr int64_t FrameTolerance(int64_t frameDuration)
{
    constexpr int64_t kRounding = 50000;
    return frameDuration > 0 && frameDuration / 8 < kRounding ? frameDuration / 8 : kRounding;
}

// A floor under the decoded video, before anything converts, grabs or shows it: once
// armed for a target, the frames that end at or before the target are held back, so
// the first frame that passes is the one at the target. The last frame held back is
// kept until the next one comes: should the stream end first (a seek to the end),
// that frame is let through before the end, so a seek past the last frame shows the
// last frame. The floor also records the stream time of the first frame after each
// render (the stream's start offset) and of the last frame let through.
//
// Installed on the sink pad of the first element that takes the frames: a frame held
// back is handed on before the end reaches that element. Times are in nanoseconds, counted from the first frame (its
// stream time is the stream's start offset). Installed on the UI thread while the pipeline is in NULL; the probe runs
// on the streaming thread.
class FrameFloor {
public:
    // Video: as above. Sound: pieces of sound that end before the target are dropped,
    // nothing is held back, and times are stream times.
    enum class Kind { Video, Audio };
    // Where a seek lands: the target, and where the sinks' segment is to start (in
    // stream time), when it is to start later than the point the demuxer was sent to.
    struct Floor {
        int64_t target = 0;
        std::optional<int64_t> segmentFrom;
    };

    explicit FrameFloor(Kind kind = Kind::Video) : m_kind(kind) {}
    ~FrameFloor();
    FrameFloor(const FrameFloor&) = delete;
    FrameFloor& operator=(const FrameFloor&) = delete;

    void Install(GstPad* pad);

    // UI thread. Arms the floor for the target; a flushing seek follows (it takes
    // effect at the flush's end), or, with `now`, the stream starts anew from READY
    // (called while nothing streams).
    void Arm(const Floor& floor, bool now);
    // UI thread: the seek was refused, nothing changes.
    void Disarm();
    // UI thread, before a new file starts: its first frame is not known yet.
    void Reset();

    // The first frame's stream time in the present segment.
    std::optional<int64_t> StartOffset() const { return Known(m_startOffset.load()); }
    // The time of the last frame let through.
    std::optional<int64_t> LastFrame() const { return Known(m_lastFrame.load()); }
    // The duration of one frame from the caps (40 ms when they do not say).
    int64_t FrameDuration() const { return m_frameDuration.load(); }
    // True while an armed floor, or a frame to serve, has not let its frame through.
    bool Pending() const;

    // Frame stepping while paused (UI thread, with the sinks prerolled; a step then makes
    // the video sink take one frame more).
    // The frames kept for stepping back. While keeping is on (paused), the floor keeps
    // every frame it sees; while armed, only those within the cache's bound before the
    // target. Cleared with Reset and when the decoded frames' caps change.
    FrameCache& Cache() { return m_cache; }
    void SetKeeping(bool keeping) { m_keeping.store(keeping); }
    // The next frame from the decoder is replaced by `frame` (a kept frame; the floor
    // takes the reference), which then passes as the frame at its own time.
    void ServeNext(const FrameCache::Frame& frame);
    // Frames that end at or before `target` are held back from now on, as Arm does
    // after a flush.
    void ArmForStep(int64_t target);
    // The step was refused: neither of the two is in force any more.
    void CancelStep();
    // Where the next frame from the decoder starts: the end of the last one the floor
    // saw, shown or not (counted from the first frame); none after a flush, and none once
    // the stream has ended.
    std::optional<int64_t> DecoderNext() const { return m_ended.load() ? std::nullopt : Known(m_decoderNext.load()); }

private:
    static GstPadProbeReturn OnPad(GstPad* pad, GstPadProbeInfo* info, gpointer self);
    GstPadProbeReturn OnBuffer(GstPadProbeInfo* info);
    GstPadProbeReturn Serve(GstPadProbeInfo* info, const FrameCache::Frame& frame);
    void KeepFrame(GstBuffer* buffer, int64_t start, int64_t duration, std::optional<int64_t> target);
    void DropServed();
    GstPadProbeReturn OnEvent(GstPad* pad, GstPadProbeInfo* info);
    bool MoveSegmentStart();
    GstEvent* ReplacedSegment(GstEvent* event);
    static std::optional<int64_t> Known(int64_t value)
    {
        return value < 0 ? std::nullopt : std::optional<int64_t>(value);
    }
    void DropCandidate();
    std::optional<int64_t> StreamTime(guint64 pts) const;
    void UpdateStartOffset();

    // Threads that meet here: the UI thread (Arm, Disarm, Pending) and the streaming
    // thread (the probe). Never held while anything is pushed.
    mutable std::mutex m_mutex;
    std::optional<Floor> m_pending;            // armed at the next flush's end
    std::optional<Floor> m_armed;              // in force
    std::optional<FrameCache::Frame> m_serve;  // replaces the next frame (holds a reference)

    const Kind m_kind;

    // Streaming thread only.
    GstSegment m_segment{};
    bool m_segmentKnown = false;
    GstClockTime m_firstPts = GST_CLOCK_TIME_NONE;  // the first frame's timestamp
    // A flush came before the first frame (a seek right after opening): the start
    // offset stays unknown, counted as 0, rather than taken from a later frame.
    bool m_flushedBeforeFirstFrame = false;
    GstBuffer* m_candidate = nullptr;  // the last frame held back
    GstCaps* m_caps = nullptr;         // the decoded frames' caps

    FrameCache m_cache;
    std::atomic<bool> m_keeping{false};

    // Written on the streaming thread (Reset: UI thread, while nothing streams).
    std::atomic<int64_t> m_startOffset{-1};
    std::atomic<int64_t> m_lastFrame{-1};
    std::atomic<int64_t> m_frameDuration{40000000};
    std::atomic<int64_t> m_decoderNext{-1};
    std::atomic<bool> m_ended{false};  // the end passed since the last flush
};

}  // namespace media
