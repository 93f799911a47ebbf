#include "public/StrToInt.h"

#include "public/AppError.h"

// In order: leading blanks, a sign, then "$", "x", "X", "0x" or "0X" for
// hexadecimal, then digits up to the end. Hexadecimal numbers wrap into the signed
// range (see the header), so "$FFFFFFFF" is -1.

namespace {

int DigitValue(QChar c, int base)
{
    const char16_t u = c.unicode();
    int digit = -1;
    if (u >= '0' && u <= '9')
        digit = u - '0';
    else if (u >= 'a' && u <= 'f')
        digit = u - 'a' + 10;
    else if (u >= 'A' && u <= 'F')
        digit = u - 'A' + 10;
    return digit < base ? digit : -1;
}

bool IsHexMark(QChar c)
{
    return c == u'$' || c == u'x' || c == u'X';
}

}  // namespace

std::optional<int32_t> TryStrToInt(const QString& text)
{
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < size && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    int base = 10;
    if (i < size && IsHexMark(text[i])) {
        base = 16;
        i += 1;
    } else if (i + 1 < size && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    if (i == size)
        return std::nullopt;

    const uint64_t limit = base == 16 ? UINT32_MAX : (negative ? uint64_t(INT32_MAX) + 1 : uint64_t(INT32_MAX));
    uint64_t magnitude = 0;
    for (; i < size; ++i) {
        const int digit = DigitValue(text[i], base);
        if (digit < 0)
            return std::nullopt;
        magnitude = magnitude * base + digit;
        if (magnitude > limit)
            return std::nullopt;
    }
    // Two's-complement arithmetic on 32 bits: wraps for hexadecimal, exact for decimal.
    const auto bits = static_cast<uint32_t>(magnitude);
    return static_cast<int32_t>(negative ? 0u - bits : bits);
}

int32_t StrToInt(const QString& text)
{
    if (const std::optional<int32_t> value = TryStrToInt(text))
        return *value;
    throw AppError(QStringLiteral("'%1' is not a valid integer value").arg(text));
}
