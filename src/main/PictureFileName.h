#pragma once

#include <QString>
#include <cstdint>

// Formats number with the pattern "%<digits>.<digits>d": at least `digits`
// digits, zero-padded, "-" in front of the padded digits of a negative number,
// never cut; the precision is honoured up to 16 only, so from 17 digits on the
// number is padded on the left with blanks to `digits` characters. A negative
// digits value is rejected with the formatter's error (AppError).
QString FormatPictureNumber(int32_t digits, int32_t number);

// The full path of a picture file: folder, "/" unless the folder text ends in
// "/", prefix, the formatted number, the extension (".bmp", ".png", ".jpg"). An empty
// folder text counts as not ending in "/".
QString BuildPictureFileName(const QString& folder, const QString& prefix, int32_t digits, int32_t number,
                             const QString& extension = QStringLiteral(".bmp"));
