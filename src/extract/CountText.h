#pragma once

#include <QString>
#include <cstdint>

namespace extract {

// A count and its noun for the run's messages: "1 picture", "0 pictures", "2 pictures".
inline QString Counted(int64_t n, const char* one, const char* many)
{
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

}  // namespace extract
