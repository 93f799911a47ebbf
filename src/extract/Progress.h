#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>

namespace extract {

// The progress of a run on standard error. On a terminal one line redrawn in place
// (at most five times a second): pictures written, the position reached in the video,
// the decoding speed and the time left. Otherwise one plain line each time another
// tenth of the video is done.
class Progress {
public:
    Progress(std::FILE* out, bool terminal);

    // The position reached (nanoseconds after the first frame), the end of what is read
    // (nullopt when not known), frames decoded and pictures written so far.
    void Update(int64_t position, std::optional<int64_t> end, int64_t frames, int64_t written);

    // Clears the progress line from the terminal.
    void Close();

private:
    std::FILE* m_out;
    bool m_terminal;
    bool m_drawn = false;
    int m_tenths = 0;
    std::chrono::steady_clock::time_point m_started;
    std::chrono::steady_clock::time_point m_lastDraw;
};

}  // namespace extract
