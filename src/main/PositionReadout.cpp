#include "main/PositionReadout.h"

QString FormatPositionReadout(uint32_t positionMs)
{
    // Unsigned 32-bit throughout; every part fits an int for the format.
    const uint32_t hours = positionMs / 3600000u;
    const uint32_t minutes = (positionMs / 60000u) % 60u;
    const uint32_t seconds = (positionMs / 1000u) % 60u;
    const uint32_t milliseconds = positionMs % 1000u;
    return QString::asprintf("%2.2d:%2.2d:%2.2d.%3.3d", static_cast<int>(hours), static_cast<int>(minutes),
                             static_cast<int>(seconds), static_cast<int>(milliseconds));
}
