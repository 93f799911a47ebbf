/*
 * Reports how far a run has got, either as a status line redrawn in place or as plain lines, as
 * chosen at construction. Speeds are averages since construction, so the object belongs at the
 * start of the work. Close wipes the redrawn line and belongs before other output to the same
 * terminal.
 */
#include "extract/Progress.h"

#include "extract/CountText.h"
#include "extract/TimeText.h"

#include <QString>
#include <algorithm>

namespace extract {

Progress::Progress(std::FILE* out, bool terminal)
    : m_out(out), m_terminal(terminal), m_started(std::chrono::steady_clock::now())
{
}

void Progress::Update(int64_t position, std::optional<int64_t> end, int64_t frames, int64_t written)
{
    using namespace std::chrono;
    const auto now = steady_clock::now();
    const double elapsed = duration<double>(now - m_started).count();
    // Stays 0 when the end is unknown or zero; then no plain line is printed and no time left is
    // shown.
    const double fraction = end && *end > 0 ? std::clamp(static_cast<double>(position) / *end, 0.0, 1.0) : 0.0;
    if (!m_terminal) {
        const int tenths = static_cast<int>(fraction * 10.0);
        // Nothing is printed below 10 %, and a jump from 18 % to 45 % prints one line, for 40 %.
        if (tenths <= m_tenths)
            return;
        m_tenths = tenths;
        std::fprintf(m_out, "ostrevin: %d %% (%s, %s)\n", tenths * 10,
                     Counted(written, "picture", "pictures").toUtf8().constData(),
                     FormatTime(position).toUtf8().constData());
        std::fflush(m_out);
        return;
    }
    if (m_drawn && now - m_lastDraw < milliseconds(200))
        return;
    m_lastDraw = now;
    const double fps = elapsed > 0.0 ? static_cast<double>(frames) / elapsed : 0.0;
    const double speed = elapsed > 0.0 ? static_cast<double>(position) / 1e9 / elapsed : 0.0;
    QString line = QStringLiteral("%1  %2").arg(Counted(written, "picture", "pictures"), FormatTime(position));
    if (end)
        line += QStringLiteral(" / %1").arg(FormatTime(*end));
    line += QStringLiteral("  %1 frames/s  %2x").arg(fps, 0, 'f', 1).arg(speed, 0, 'f', 2);
    if (end && fraction > 0.0 && speed > 0.0) {
        // Speed is video seconds per real second: 60 s of video left at 2x takes 30 s.
        const double left = (static_cast<double>(*end - position) / 1e9) / speed;
        // chopped(4) drops the milliseconds: "0:00:30.000" becomes "0:00:30".
        line += QStringLiteral("  %1 left").arg(FormatTime(static_cast<int64_t>(std::max(0.0, left) * 1e9)).chopped(4));
    }
    // \r back to the start of the line, ESC [K clears what an older, longer line left.
    std::fprintf(m_out, "\r%s\x1b[K", line.toUtf8().constData());
    std::fflush(m_out);
    m_drawn = true;
}

void Progress::Close()
{
    if (m_terminal && m_drawn) {
        std::fputs("\r\x1b[K", m_out);
        std::fflush(m_out);
    }
    m_drawn = false;
}

}  // namespace extract
