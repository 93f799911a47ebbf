#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace extract {

// A place in a video given on the command line: a time after the first frame, or a
// frame number (0 is the first frame).
struct Position {
    enum class Kind { Time, Frame };
    Kind kind = Kind::Time;
    int64_t value = 0;  // nanoseconds, or the frame number

    static Position Time(int64_t ns) { return {Kind::Time, ns}; }
    static Position Frame(int64_t n) { return {Kind::Frame, n}; }
    bool operator==(const Position&) const = default;
};

// Reads "h:m:s.fff", "m:s.fff", "s.fff" (seconds, fraction optional, up to 9 decimals;
// minutes and seconds below 60 after a larger unit) or "#N". nullopt for anything else.
std::optional<Position> ParsePosition(const QString& text);

// A duration in nanoseconds from the same time forms (no "#N"); nullopt when the text
// is not one.
std::optional<int64_t> ParseTime(const QString& text);

// "h:mm:ss.mmm", as the window's readout shows a position (milliseconds truncated).
QString FormatTime(int64_t ns);

}  // namespace extract
