#pragma once

#include <QString>
#include <cstdint>
#include <optional>

// The integer conversion used for spin edits and the settings file: optional
// leading blanks, optional sign, decimal digits, or hexadecimal after "$", "x"
// or "0x" (x in either case); signed 32-bit range.
std::optional<int32_t> TryStrToInt(const QString& text);

// As TryStrToInt, raising AppError("'<text>' is not a valid integer value") on failure.
int32_t StrToInt(const QString& text);
