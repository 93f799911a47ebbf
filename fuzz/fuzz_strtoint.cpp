// TryStrToInt against a reference conversion written here from the rules alone:
// leading blanks (space, tab), an optional sign, then decimal digits in the signed
// 32-bit range, or hexadecimal digits after "$", "x", "X", "0x" or "0X" read as an
// unsigned 32-bit number, taken as its two's-complement value and negated by a
// minus sign. Nothing else may appear. The input is tried as UTF-8 and as Latin-1,
// so that both plain ASCII mutations and any character up to U+00FF reach it.

#include "public/StrToInt.h"

#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

bool IsDecimalDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

bool IsHexDigit(char16_t c)
{
    return IsDecimalDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// The digits without their leading zeros; "0" when all were zeros.
std::u16string WithoutLeadingZeros(const std::u16string& digits)
{
    const size_t first = digits.find_first_not_of(u'0');
    return first == std::u16string::npos ? std::u16string(u"0") : digits.substr(first);
}

// Compares two digit strings without leading zeros as numbers.
int CompareMagnitude(const std::u16string& a, const std::u16string& b)
{
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

std::optional<int32_t> Reference(const std::u16string& text)
{
    size_t i = text.find_first_not_of(u" \t");
    if (i == std::u16string::npos)
        return std::nullopt;
    bool negative = false;
    if (text[i] == u'+' || text[i] == u'-') {
        negative = text[i] == u'-';
        ++i;
    }
    const std::u16string rest = text.substr(i);
    bool hex = false;
    std::u16string digits = rest;
    if (!rest.empty() && (rest[0] == u'$' || rest[0] == u'x' || rest[0] == u'X')) {
        hex = true;
        digits = rest.substr(1);
    } else if (rest.size() >= 2 && rest[0] == u'0' && (rest[1] == u'x' || rest[1] == u'X')) {
        hex = true;
        digits = rest.substr(2);
    }
    if (digits.empty())
        return std::nullopt;
    for (char16_t c : digits) {
        if (!(hex ? IsHexDigit(c) : IsDecimalDigit(c)))
            return std::nullopt;
    }
    const std::u16string magnitude = WithoutLeadingZeros(digits);
    if (hex) {
        if (magnitude.size() > 8)
            return std::nullopt;
        uint32_t bits = 0;
        for (char16_t c : magnitude) {
            const uint32_t d = IsDecimalDigit(c) ? c - u'0' : (c | 0x20) - u'a' + 10;
            bits = bits << 4 | d;
        }
        if (negative)
            bits = ~bits + 1;
        return static_cast<int32_t>(bits);  // two's complement (C++20)
    }
    if (CompareMagnitude(magnitude, negative ? u"2147483648" : u"2147483647") > 0)
        return std::nullopt;
    int64_t value = 0;
    for (char16_t c : magnitude)
        value = value * 10 + (c - u'0');
    return static_cast<int32_t>(negative ? -value : value);
}

std::string Describe(const std::optional<int32_t>& v)
{
    return v ? std::to_string(*v) : std::string("no integer");
}

void Check(const QString& text)
{
    const std::u16string units(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
    const std::optional<int32_t> expected = Reference(units);
    const std::optional<int32_t> actual = TryStrToInt(text);
    if (actual == expected)
        return;
    std::fprintf(stderr, "TryStrToInt(\"%s\") gave %s, the reference %s\n", text.toUtf8().constData(),
                 Describe(actual).c_str(), Describe(expected).c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto* chars = reinterpret_cast<const char*>(data);
    const auto length = static_cast<qsizetype>(size);
    Check(QString::fromUtf8(chars, length));
    Check(QString::fromLatin1(chars, length));
    return 0;
}
