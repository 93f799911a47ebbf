#pragma once

// Media-layer internal: what an H.265 stream says about its colour range.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace media {

// The video_full_range_flag of an H.265 sequence parameter set (the NAL unit, its two
// header bytes first, emulation prevention bytes still in): true for full range
// (0-255), false for limited; nullopt when the set carries no video signal type or
// cannot be read.
std::optional<bool> H265SpsFullRange(const uint8_t* nal, size_t size);

// The same for the first sequence parameter set of an HEVC decoder configuration
// record (the codec_data of stream-format=hvc1 or hev1 caps).
std::optional<bool> HevcConfigFullRange(const uint8_t* record, size_t size);

}  // namespace media
