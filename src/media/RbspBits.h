#pragma once

// Media-layer internal: reading the payload of an H.264 or H.265 NAL unit bit by bit.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace media {

// The payload without its emulation prevention bytes (00 00 03 -> 00 00).
std::vector<uint8_t> Rbsp(const uint8_t* data, size_t size);

// Reads the bits of an RBSP, most significant first. Reading past its end sets
// `failed` and gives zeros, so a parser can read on and check once at the end.
class RbspBits {
public:
    explicit RbspBits(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}

    bool failed = false;

    uint32_t Bits(int count);
    bool Flag() { return Bits(1) != 0; }
    // Exp-Golomb codes, unsigned and signed; a code longer than 32 bits fails.
    uint32_t Ue();
    int32_t Se();

private:
    std::vector<uint8_t> m_bytes;
    size_t m_bit = 0;
};

// The start of the VUI parameters, which H.264 and H.265 share: the aspect ratio, the
// overscan flags, then the video signal type with its full-range flag. Read from just
// after vui_parameters_present_flag; nullopt when the stream gives no signal type or
// the bits run out.
std::optional<bool> VuiFullRange(RbspBits& bits);

}  // namespace media
