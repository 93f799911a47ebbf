/*
 * Builds the path of a picture file from folder, prefix, number and extension; the number is
 * padded first, then joined to the rest.
 */
#include "main/PictureFileName.h"

#include "public/AppError.h"

#include <cstdlib>

namespace {

constexpr int32_t kMaxPrecision = 16;

}  // namespace

QString FormatPictureNumber(int32_t digits, int32_t number)
{
    if (digits < 0) {
        // QString has no %% escape, so both %1 marks are replaced: -2 gives "%-2.-2d".
        const QString pattern = QStringLiteral("%%1.%1d").arg(digits);
        throw AppError(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(pattern));
    }
    // Widened first, because the positive value of -2147483648 does not fit 32 bits.
    const int64_t wide = number;
    QString text = QString::number(std::llabs(wide));
    if (digits <= kMaxPrecision && text.size() < digits)
        text = QString(digits - text.size(), QLatin1Char('0')) + text;
    if (wide < 0)
        text.prepend(QLatin1Char('-'));
    // Reached with 17 digits or more: 17 and 5 give 16 blanks and "5".
    if (text.size() < digits)
        text = QString(digits - text.size(), QLatin1Char(' ')) + text;
    return text;
}

QString BuildPictureFileName(const QString& folder, const QString& prefix, int32_t digits, int32_t number,
                             const QString& extension)
{
    const QString numberText = FormatPictureNumber(digits, number);
    const bool endsInSeparator = !folder.isEmpty() && folder.back() == QLatin1Char('/');
    const QString separator = endsInSeparator ? QString() : QStringLiteral("/");
    return folder + separator + prefix + numberText + extension;
}
