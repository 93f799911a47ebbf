/*
 * Turns time text into nanoseconds or a frame number, and nanoseconds back into text.
 * ParsePosition handles "#N" itself and leaves other text to ParseTime, which reads the parts
 * through Digits. The arithmetic is all in integers, so nine decimals are kept exactly.
 */
#include "extract/TimeText.h"

#include <QStringList>
#include <limits>

namespace extract {

namespace {

constexpr int64_t kSecond = 1'000'000'000;

// A whole number of decimal digits only (no sign, no blanks); nullopt when too large.
std::optional<int64_t> Digits(QStringView text, int64_t limit)
{
    // Eighteen digits fit in int64_t, so the loop cannot overflow and the limit can be tested
    // after it. Longer text fails even if it is all leading zeros.
    if (text.isEmpty() || text.size() > 18)
        return std::nullopt;
    int64_t value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    if (value > limit)
        return std::nullopt;
    return value;
}

}  // namespace

std::optional<int64_t> ParseTime(const QString& text)
{
    const QStringList parts = text.split(u':');
    if (parts.size() > 3)
        return std::nullopt;
    // The last part carries the seconds and an optional fraction.
    const QString& last = parts.constLast();
    const qsizetype dot = last.indexOf(u'.');
    const QStringView whole = dot < 0 ? QStringView(last) : QStringView(last).left(dot);
    int64_t fraction = 0;
    if (dot >= 0) {
        const QStringView decimals = QStringView(last).mid(dot + 1);
        if (decimals.size() > 9)
            return std::nullopt;
        // Digits refuses empty text, so "1." fails here, and ".5" fails below for want of whole
        // seconds.
        const std::optional<int64_t> value = Digits(decimals, std::numeric_limits<int64_t>::max());
        if (!value)
            return std::nullopt;
        fraction = *value;
        // Pads to nine decimals: "5" becomes 500000000 ns and "05" becomes 50000000 ns.
        for (qsizetype i = decimals.size(); i < 9; ++i)
            fraction *= 10;
    }
    // Half the int64_t range in seconds, which leaves room for the fraction added at the end.
    const int64_t maxSeconds = std::numeric_limits<int64_t>::max() / kSecond / 2;
    const bool hasLarger = parts.size() > 1;
    // "90" is accepted, but "1:90" is not.
    const std::optional<int64_t> seconds = Digits(whole, hasLarger ? 59 : maxSeconds);
    if (!seconds)
        return std::nullopt;
    int64_t total = *seconds;
    if (parts.size() >= 2) {
        const std::optional<int64_t> minutes =
            Digits(parts.at(parts.size() - 2), parts.size() == 3 ? 59 : maxSeconds / 60);
        if (!minutes)
            return std::nullopt;
        total += *minutes * 60;
    }
    if (parts.size() == 3) {
        const std::optional<int64_t> hours = Digits(parts.at(0), maxSeconds / 3600);
        if (!hours)
            return std::nullopt;
        total += *hours * 3600;
    }
    if (total > maxSeconds)
        return std::nullopt;
    // "1:02:03.5" gives 3 + 120 + 3600 = 3723 s, so 3723500000000 ns.
    return total * kSecond + fraction;
}

std::optional<Position> ParsePosition(const QString& text)
{
    if (text.startsWith(u'#')) {
        const std::optional<int64_t> frame = Digits(QStringView(text).mid(1), std::numeric_limits<int32_t>::max());
        if (!frame)
            return std::nullopt;
        return Position::Frame(*frame);
    }
    const std::optional<int64_t> time = ParseTime(text);
    if (!time)
        return std::nullopt;
    return Position::Time(*time);
}

QString FormatTime(int64_t ns)
{
    if (ns < 0)
        ns = 0;
    // Truncating before the split avoids a carry: 59.9999 s shows as 0:00:59.999.
    const int64_t ms = ns / 1'000'000;
    return QStringLiteral("%1:%2:%3.%4")
        .arg(ms / 3'600'000)
        .arg(ms / 60'000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

}  // namespace extract
