#pragma once

#include <QString>
#include <cstdint>

// The time readout of a play position in milliseconds: "hh:mm:ss.mmm", hours
// with at least two digits and as many more as they need (up to 1193:02:47.295).
QString FormatPositionReadout(uint32_t positionMs);
