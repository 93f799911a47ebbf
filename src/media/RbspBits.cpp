/*
 * Strips the escape bytes from a NAL payload, then reads fixed-length and Exp-Golomb fields
 * through one moving bit position, so fields must be read in stream order.
 */
#include "media/RbspBits.h"

namespace media {

std::vector<uint8_t> Rbsp(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(size);
    int zeros = 0;
    for (size_t i = 0; i < size; ++i) {
        // The count restarts after a dropped 3, so 00 00 03 00 00 03 loses both 3s.
        if (zeros >= 2 && data[i] == 3) {
            zeros = 0;
            continue;
        }
        zeros = data[i] == 0 ? zeros + 1 : 0;
        bytes.push_back(data[i]);
    }
    return bytes;
}

uint32_t RbspBits::Bits(int count)
{
    uint32_t value = 0;
    for (int i = 0; i < count; ++i) {
        if (m_bit >= m_bytes.size() * 8) {
            failed = true;
            return 0;
        }
        value = (value << 1) | ((m_bytes[m_bit / 8] >> (7 - m_bit % 8)) & 1u);
        ++m_bit;
    }
    return value;
}

uint32_t RbspBits::Ue()
{
    int zeros = 0;
    while (!failed && !Flag()) {
        // More than 31 leading zeros would push the shift below past 32 bits.
        if (++zeros > 31) {
            failed = true;
            return 0;
        }
    }
    // For 00101, two zeros and the 1 are consumed, then Bits(2) gives 1: 3 + 1 = 4.
    return (zeros == 0 ? 0 : ((1u << zeros) - 1 + Bits(zeros)));
}

int32_t RbspBits::Se()
{
    const uint32_t code = Ue();
    // Codes 1, 2, 3, 4 become 1, -1, 2, -2.
    return (code & 1u) ? static_cast<int32_t>((code + 1) / 2) : -static_cast<int32_t>(code / 2);
}

std::optional<bool> VuiFullRange(RbspBits& bits)
{
    if (bits.Flag() && bits.Bits(8) == 255)
        bits.Bits(32);  // sar_width, sar_height
    if (bits.Flag())
        bits.Flag();  // overscan_appropriate_flag
    if (!bits.Flag())
        return std::nullopt;  // no video signal type
    bits.Bits(3);             // video_format
    const bool full = bits.Flag();
    if (bits.failed)
        return std::nullopt;
    return full;
}

}  // namespace media
