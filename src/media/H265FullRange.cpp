#include "media/H265FullRange.h"

#include "media/RbspBits.h"

#include <algorithm>
#include <vector>

namespace media {

namespace {

constexpr int kSpsType = 33;
// No picture set can list more pictures than the largest decoded picture buffer.
constexpr uint32_t kMaxPictures = 16;
constexpr uint32_t kMaxPictureSets = 64;
constexpr uint32_t kMaxDeltaPoc = 1u << 15;

void SkipProfileTierLevel(RbspBits& bits, uint32_t subLayers)
{
    bits.Bits(8);   // profile space, tier, profile
    bits.Bits(32);  // profile compatibility flags
    bits.Bits(32);  // source flags and the first constraint flags
    bits.Bits(16);  // the remaining constraint flags
    bits.Bits(8);   // general_level_idc
    std::vector<bool> profilePresent(subLayers);
    std::vector<bool> levelPresent(subLayers);
    for (uint32_t i = 0; i < subLayers; ++i) {
        profilePresent[i] = bits.Flag();
        levelPresent[i] = bits.Flag();
    }
    if (subLayers > 0)
        for (uint32_t i = subLayers; i < 8; ++i)
            bits.Bits(2);  // reserved_zero_2bits
    for (uint32_t i = 0; i < subLayers; ++i) {
        if (profilePresent[i]) {
            bits.Bits(32);
            bits.Bits(32);
            bits.Bits(24);
        }
        if (levelPresent[i])
            bits.Bits(8);
    }
}

void SkipScalingListData(RbspBits& bits)
{
    for (int size = 0; size < 4; ++size) {
        for (int matrix = 0; matrix < 6 && !bits.failed; matrix += size == 3 ? 3 : 1) {
            if (!bits.Flag()) {
                bits.Ue();  // scaling_list_pred_matrix_id_delta
                continue;
            }
            const int coefficients = std::min(64, 1 << (4 + (size << 1)));
            if (size > 1)
                bits.Se();  // scaling_list_dc_coef_minus8
            for (int i = 0; i < coefficients && !bits.failed; ++i)
                bits.Se();
        }
    }
}

// One short-term reference picture set: the POC deltas before and after the picture.
struct PictureSet {
    std::vector<int32_t> before;  // negative deltas, nearest first
    std::vector<int32_t> after;   // positive deltas, nearest first
};

// Reads set `index`; a set predicted from the one before it takes its deltas from
// that set, so every set read so far is kept.
bool ReadPictureSet(RbspBits& bits, std::vector<PictureSet>& sets, size_t index)
{
    PictureSet set;
    if (index != 0 && bits.Flag()) {  // inter_ref_pic_set_prediction_flag
        const PictureSet& reference = sets[index - 1];
        const bool negative = bits.Flag();
        const uint32_t magnitude = bits.Ue() + 1;  // abs_delta_rps_minus1 + 1, at most 2^15
        if (magnitude > kMaxDeltaPoc || magnitude == 0)
            return false;
        const int32_t deltaRps = negative ? -static_cast<int32_t>(magnitude) : static_cast<int32_t>(magnitude);
        const size_t count = reference.before.size() + reference.after.size();
        std::vector<bool> use(count + 1);
        for (size_t j = 0; j <= count; ++j) {
            const bool used = bits.Flag();
            use[j] = used || bits.Flag();  // use_delta_flag, present when not used
        }
        const auto& s0 = reference.before;
        const auto& s1 = reference.after;
        for (size_t j = s1.size(); j-- > 0;)
            if (s1[j] + deltaRps < 0 && use[s0.size() + j])
                set.before.push_back(s1[j] + deltaRps);
        if (deltaRps < 0 && use[count])
            set.before.push_back(deltaRps);
        for (size_t j = 0; j < s0.size(); ++j)
            if (s0[j] + deltaRps < 0 && use[j])
                set.before.push_back(s0[j] + deltaRps);
        for (size_t j = s0.size(); j-- > 0;)
            if (s0[j] + deltaRps > 0 && use[j])
                set.after.push_back(s0[j] + deltaRps);
        if (deltaRps > 0 && use[count])
            set.after.push_back(deltaRps);
        for (size_t j = 0; j < s1.size(); ++j)
            if (s1[j] + deltaRps > 0 && use[s0.size() + j])
                set.after.push_back(s1[j] + deltaRps);
    } else {
        const uint32_t negatives = bits.Ue();
        const uint32_t positives = bits.Ue();
        if (negatives > kMaxPictures || positives > kMaxPictures)
            return false;
        int32_t poc = 0;
        for (uint32_t i = 0; i < negatives && !bits.failed; ++i) {
            poc -= static_cast<int32_t>(std::min(bits.Ue(), kMaxDeltaPoc)) + 1;
            bits.Flag();  // used_by_curr_pic_s0_flag
            set.before.push_back(poc);
        }
        poc = 0;
        for (uint32_t i = 0; i < positives && !bits.failed; ++i) {
            poc += static_cast<int32_t>(std::min(bits.Ue(), kMaxDeltaPoc)) + 1;
            bits.Flag();  // used_by_curr_pic_s1_flag
            set.after.push_back(poc);
        }
    }
    if (set.before.size() + set.after.size() > kMaxPictures)
        return false;
    sets.push_back(std::move(set));
    return !bits.failed;
}

}  // namespace

std::optional<bool> H265SpsFullRange(const uint8_t* nal, size_t size)
{
    if (!nal || size < 4 || ((nal[0] >> 1) & 0x3f) != kSpsType)
        return std::nullopt;
    RbspBits bits(Rbsp(nal + 2, size - 2));
    bits.Bits(4);  // sps_video_parameter_set_id
    const uint32_t subLayers = bits.Bits(3);
    bits.Flag();  // sps_temporal_id_nesting_flag
    SkipProfileTierLevel(bits, subLayers);
    bits.Ue();  // sps_seq_parameter_set_id
    if (bits.Ue() == 3)
        bits.Flag();  // separate_colour_plane_flag
    bits.Ue();        // pic_width_in_luma_samples
    bits.Ue();        // pic_height_in_luma_samples
    if (bits.Flag())
        for (int i = 0; i < 4; ++i)
            bits.Ue();  // conformance window
    bits.Ue();          // bit_depth_luma_minus8
    bits.Ue();          // bit_depth_chroma_minus8
    const uint32_t pocBits = bits.Ue() + 4;
    if (pocBits > 16)
        return std::nullopt;
    for (uint32_t i = bits.Flag() ? 0 : subLayers; i <= subLayers && !bits.failed; ++i)
        for (int j = 0; j < 3; ++j)
            bits.Ue();  // sub-layer ordering: buffering, reorder, latency
    for (int i = 0; i < 6; ++i)
        bits.Ue();  // coding and transform block sizes, transform hierarchy depths
    if (bits.Flag() && bits.Flag())
        SkipScalingListData(bits);
    bits.Flag();  // amp_enabled_flag
    bits.Flag();  // sample_adaptive_offset_enabled_flag
    if (bits.Flag()) {
        bits.Bits(8);  // PCM sample bit depths
        bits.Ue();
        bits.Ue();
        bits.Flag();
    }
    const uint32_t setCount = bits.Ue();
    if (setCount > kMaxPictureSets || bits.failed)
        return std::nullopt;
    std::vector<PictureSet> sets;
    for (uint32_t i = 0; i < setCount; ++i)
        if (!ReadPictureSet(bits, sets, i))
            return std::nullopt;
    if (bits.Flag()) {  // long_term_ref_pics_present_flag
        const uint32_t longTerm = bits.Ue();
        if (longTerm > 32)
            return std::nullopt;
        for (uint32_t i = 0; i < longTerm && !bits.failed; ++i) {
            bits.Bits(static_cast<int>(pocBits));
            bits.Flag();
        }
    }
    bits.Flag();  // sps_temporal_mvp_enabled_flag
    bits.Flag();  // strong_intra_smoothing_enabled_flag
    if (!bits.Flag() || bits.failed)
        return std::nullopt;  // no VUI
    return VuiFullRange(bits);
}

std::optional<bool> HevcConfigFullRange(const uint8_t* record, size_t size)
{
    // 22 bytes of profile, level and format, then arrays of parameter sets, each: its
    // NAL type, a count, and that many sets with a 16-bit length before each.
    if (!record || size < 23)
        return std::nullopt;
    size_t at = 23;
    for (uint32_t array = 0; array < record[22]; ++array) {
        if (at + 3 > size)
            return std::nullopt;
        const int type = record[at] & 0x3f;
        const size_t count = (static_cast<size_t>(record[at + 1]) << 8) | record[at + 2];
        at += 3;
        for (size_t i = 0; i < count; ++i) {
            if (at + 2 > size)
                return std::nullopt;
            const size_t length = (static_cast<size_t>(record[at]) << 8) | record[at + 1];
            at += 2;
            if (length > size - at)
                return std::nullopt;
            if (type == kSpsType)
                return H265SpsFullRange(record + at, length);
            at += length;
        }
    }
    return std::nullopt;
}

}  // namespace media
