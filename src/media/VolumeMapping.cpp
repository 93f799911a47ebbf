#include "media/VolumeMapping.h"

#include <algorithm>
#include <cmath>

namespace media {

int ClampVolume(int volume)
{
    return std::clamp(volume, kMinVolume, kMaxVolume);
}

int VolumeToHundredthsDb(int volume, bool logarithmic)
{
    const int v = ClampVolume(volume);
    if (!logarithmic)
        return v - kMaxVolume;
    // std::nearbyint rounds in the current mode; the default mode is to nearest, halves to even.
    const double scaled = std::log(static_cast<double>(v) + 1.0) * 1085.73;
    const int rounded = static_cast<int>(std::nearbyint(scaled));
    return std::min(rounded - kMaxVolume, 0);
}

double HundredthsDbToAmplitude(int hundredthsDb)
{
    if (hundredthsDb <= kSilenceHundredthsDb)
        return 0.0;
    if (hundredthsDb >= 0)
        return 1.0;
    return std::pow(10.0, hundredthsDb / 2000.0);
}

}  // namespace media
