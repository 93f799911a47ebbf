// FormatPictureNumber and BuildPictureFileName for any digits and number:
// - digits < 0: both raise AppError, its message naming the pattern "%<d>.<d>d";
// - 0 <= digits <= 16: the absolute value zero-padded to `digits`, "-" in front of a negative one;
// - digits >= 17: the plain number (sign included) padded with blanks on the left to `digits`;
// - the text is never shorter than `digits`, and the path is folder, "/" unless the
//   folder ends in "/", prefix, number text, ".bmp".
// Digits above kMaxDigits are folded back into range: a huge width is a legitimately
// huge string and says nothing new.

#include "main/PictureFileName.h"
#include "public/AppError.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int32_t kMaxDigits = 4096;

[[noreturn]] void Fail(const char* what, int32_t digits, int32_t number, const QString& got, const std::string& want)
{
    std::fprintf(stderr, "%s: digits %d, number %d: got \"%s\", expected \"%s\"\n", what, digits, number,
                 got.toUtf8().constData(), want.c_str());
    std::abort();
}

// The magnitude in decimal, from a 64-bit value so that -2147483648 has one.
std::string Magnitude(int32_t number)
{
    const int64_t wide = number;
    return std::to_string(wide < 0 ? -wide : wide);
}

std::string Expected(int32_t digits, int32_t number)
{
    const std::string sign = number < 0 ? "-" : "";
    std::string magnitude = Magnitude(number);
    if (digits <= 16) {
        if (magnitude.size() < static_cast<size_t>(digits))
            magnitude.insert(0, static_cast<size_t>(digits) - magnitude.size(), '0');
        return sign + magnitude;
    }
    std::string text = sign + magnitude;
    if (text.size() < static_cast<size_t>(digits))
        text.insert(0, static_cast<size_t>(digits) - text.size(), ' ');
    return text;
}

void CheckRejected(int32_t digits, int32_t number, const QString& folder, const QString& prefix)
{
    const QString pattern = QStringLiteral("%%1.%1d").arg(digits);
    for (int call = 0; call < 2; ++call) {
        try {
            const QString text =
                call == 0 ? FormatPictureNumber(digits, number) : BuildPictureFileName(folder, prefix, digits, number);
            Fail("negative digits accepted", digits, number, text, "AppError");
        } catch (const AppError& error) {
            if (!error.message().contains(pattern))
                Fail("error does not name the pattern", digits, number, error.message(), pattern.toStdString());
        }
    }
}

void CheckFormatted(int32_t digits, int32_t number, const QString& folder, const QString& prefix)
{
    const std::string expected = Expected(digits, number);
    const QString text = FormatPictureNumber(digits, number);
    if (text.toStdString() != expected)
        Fail("number text", digits, number, text, expected);
    if (text.size() < digits)
        Fail("number text shorter than digits", digits, number, text, expected);

    const bool endsInSlash = !folder.isEmpty() && folder.back() == u'/';
    const QString expectedPath = folder + (endsInSlash ? QString() : QStringLiteral("/")) + prefix +
                                 QString::fromStdString(expected) + QStringLiteral(".bmp");
    const QString path = BuildPictureFileName(folder, prefix, digits, number);
    if (path != expectedPath)
        Fail("path", digits, number, path, expectedPath.toStdString());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    int32_t digits = input.ConsumeIntegral<int32_t>();
    if (digits > kMaxDigits)
        digits %= kMaxDigits + 1;
    const int32_t number = input.ConsumeIntegral<int32_t>();
    const QString folder = QString::fromStdString(input.ConsumeRandomLengthString(64));
    const QString prefix = QString::fromStdString(input.ConsumeRemainingBytesAsString());
    if (digits < 0)
        CheckRejected(digits, number, folder, prefix);
    else
        CheckFormatted(digits, number, folder, prefix);
    return 0;
}
