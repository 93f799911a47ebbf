#pragma once

#include <QString>
#include <cstdint>
#include <optional>

// The integer conversion used for spin edits and the settings file: optional
// leading blanks, optional sign, decimal digits, or hexadecimal after "$", "x"
// or "0x" (x in either case); signed 32-bit range.
//
// Decimal numbers must lie in -2147483648..2147483647. Hexadecimal digits are
// read as an unsigned 32-bit number (at most $FFFFFFFF) and taken as its signed
// two's-complement value, the sign then negating it: "$FFFFFFFF" is -1,
// "$80000000" is -2147483648, "-$10" is -16, "-$FFFFFFFF" is 1, "$100000000" is
// no integer. Nothing may follow the digits, not even a blank.
std::optional<int32_t> TryStrToInt(const QString& text);

// As TryStrToInt, raising AppError("'<text>' is not a valid integer value") on failure.
int32_t StrToInt(const QString& text);
