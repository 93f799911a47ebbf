#pragma once

// Media-layer internal: the decoded frames kept for stepping back.

#include <gst/gst.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>

namespace media {

// Copies of recently decoded frames (as the decoder gave them, before any conversion),
// by their time counted from the first frame, within a bound in bytes: when a frame
// more would pass the bound, the frames farthest from the focus (the frame the viewer
// is at) go first, the new one included. A frame whose caps differ from the kept
// frames' clears them all.
class FrameCache {
public:
    // 256 MiB: 85 frames of 1080p, 21 of 2160p (4:2:0, 8 bits).
    static constexpr size_t kDefaultBound = size_t{256} << 20;

    struct Frame {
        GstBuffer* buffer = nullptr;  // a reference of the caller's
        int64_t start = 0;
        int64_t duration = 0;
    };

    explicit FrameCache(size_t bound = kDefaultBound) : m_bound(bound) {}
    ~FrameCache();
    FrameCache(const FrameCache&) = delete;
    FrameCache& operator=(const FrameCache&) = delete;

    // How many frames of `bytes` each the bound holds (at least 1).
    size_t Capacity(size_t bytes) const { return bytes > 0 && bytes < m_bound ? m_bound / bytes : 1; }
    // Keeps a copy of the frame; a frame of that time already kept stays as it is.
    void Keep(GstBuffer* buffer, GstCaps* caps, int64_t start, int64_t duration, int64_t focus);
    // The kept frame that a seek to `time` shows: the last one starting at or before it,
    // unless that one ends at or before it (within `tolerance`).
    std::optional<Frame> At(int64_t time, int64_t tolerance) const;
    void Clear();
    size_t Bytes() const;
    size_t Count() const;

private:
    struct Entry {
        GstBuffer* buffer = nullptr;  // owned
        int64_t duration = 0;
    };
    // True when a frame at `start` would lie at least as far from the focus as every kept one.
    bool Farthest(int64_t focus, int64_t start) const;
    static Frame Ref(const std::map<int64_t, Entry>::const_iterator& found);
    void ClearLocked();

    const size_t m_bound;
    // Threads that meet here: the streaming thread (Keep) and the UI thread (At,
    // Clear). Nothing is pushed or waited for under it; copies are made outside it.
    mutable std::mutex m_mutex;
    std::map<int64_t, Entry> m_frames;
    GstCaps* m_caps = nullptr;  // the kept frames' caps
    size_t m_bytes = 0;
};

}  // namespace media
