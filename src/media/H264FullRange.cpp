/*
 * Finds the colour range of an H.264 stream by walking its sequence parameter set up to the video
 * usability information, which VuiFullRange then reads. AvcConfigFullRange takes the first set out
 * of a decoder configuration record and passes it to H264SpsFullRange. Most fields are read just
 * to move the position: their lengths vary, so one read too many or too few shifts everything
 * after it. The reader's failed flag ends the loops and yields nullopt.
 */
#include "media/H264FullRange.h"

#include "media/RbspBits.h"

namespace media {

namespace {

void SkipScalingList(RbspBits& bits, int size)
{
    int last = 8;
    int next = 8;
    for (int j = 0; j < size && !bits.failed; ++j) {
        if (next != 0) {
            const int32_t delta = bits.Se();  // delta_scale, -128 to 127 in a valid stream
            if (delta < -128 || delta > 127) {
                bits.failed = true;
                return;
            }
            // Adding 256 keeps the sum non-negative: from last 8, delta -10 gives 254. Delta -8
            // gives 0, after which no more deltas are read for this list.
            next = (last + delta + 256) % 256;
        }
        last = next == 0 ? last : next;
    }
}

bool HasChromaFormat(uint32_t profile)
{
    switch (profile) {
        case 100:
        case 110:
        case 122:
        case 244:
        case 44:
        case 83:  // NOLINT(bugprone-branch-clone)
        case 86:
        case 118:
        case 128:
        case 138:
        case 139:
        case 134:
        case 135:
            return true;
        default:
            return false;
    }
}

}  // namespace

std::optional<bool> H264SpsFullRange(const uint8_t* nal, size_t size)
{
    // The low five bits hold the NAL type, 7 for a sequence parameter set: 0x67 passes.
    if (!nal || size < 4 || (nal[0] & 0x1f) != 7)
        return std::nullopt;
    RbspBits bits(Rbsp(nal + 1, size - 1));
    const uint32_t profile = bits.Bits(8);
    bits.Bits(16);  // constraint flags, level
    bits.Ue();      // seq_parameter_set_id
    if (HasChromaFormat(profile)) {
        const uint32_t chroma = bits.Ue();
        if (chroma == 3)
            bits.Flag();  // separate_colour_plane_flag
        bits.Ue();        // bit_depth_luma_minus8
        bits.Ue();        // bit_depth_chroma_minus8
        bits.Flag();      // qpprime_y_zero_transform_bypass_flag
        if (bits.Flag()) {
            // Chroma format 3 (4:4:4) has 12 lists, the others 8; the first six have 16 entries,
            // the rest 64.
            for (int i = 0; i < (chroma != 3 ? 8 : 12) && !bits.failed; ++i)
                if (bits.Flag())
                    SkipScalingList(bits, i < 6 ? 16 : 64);
        }
    }
    bits.Ue();  // log2_max_frame_num_minus4
    // Picture order count type; type 2 has no fields of its own, so neither branch runs.
    const uint32_t order = bits.Ue();
    if (order == 0) {
        bits.Ue();
    } else if (order == 1) {
        bits.Flag();
        bits.Se();
        bits.Se();
        const uint32_t cycle = bits.Ue();
        for (uint32_t i = 0; i < cycle && !bits.failed; ++i)
            bits.Se();
    }
    bits.Ue();    // max_num_ref_frames
    bits.Flag();  // gaps_in_frame_num_value_allowed_flag
    bits.Ue();    // pic_width_in_mbs_minus1
    bits.Ue();    // pic_height_in_map_units_minus1
    if (!bits.Flag())
        bits.Flag();  // mb_adaptive_frame_field_flag
    bits.Flag();      // direct_8x8_inference_flag
    if (bits.Flag())
        for (int i = 0; i < 4; ++i)
            bits.Ue();  // frame cropping
    if (!bits.Flag() || bits.failed)
        return std::nullopt;  // no VUI
    return VuiFullRange(bits);
}

std::optional<bool> AvcConfigFullRange(const uint8_t* record, size_t size)
{
    // version, profile, compatibility, level, length size, then the parameter sets.
    if (!record || size < 8 || record[0] != 1 || (record[5] & 0x1f) == 0)
        return std::nullopt;
    // Big-endian length of the first set: bytes 0x00 0x19 give 25, so the record needs at least 33
    // bytes.
    const size_t length = (static_cast<size_t>(record[6]) << 8) | record[7];
    if (8 + length > size)
        return std::nullopt;
    return H264SpsFullRange(record + 8, length);
}

}  // namespace media
