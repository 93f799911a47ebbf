#include "picture/HuffmanCode.h"

#include <algorithm>
#include <array>
#include <cassert>

namespace picture {

namespace {

constexpr size_t kMaxSymbols = 288;
constexpr int kLongest = 32;  // an unlimited code over 32-bit counts is never longer

// Moffat and Katajainen's in-place computation of minimum-redundancy code lengths:
// `weight` holds the counts in ascending order and ends holding each one's length.
void MinimumRedundancyLengths(uint32_t* weight, int n)
{
    if (n == 1) {
        weight[0] = 1;
        return;
    }
    // Pass 1: the internal nodes' weights, left to right, each pointing to its parent.
    weight[0] += weight[1];
    int root = 0;
    int leaf = 2;
    for (int next = 1; next < n - 1; ++next) {
        if (leaf >= n || weight[root] < weight[leaf]) {
            weight[next] = weight[root];
            weight[root++] = static_cast<uint32_t>(next);
        } else {
            weight[next] = weight[leaf++];
        }
        if (leaf >= n || (root < next && weight[root] < weight[leaf])) {
            weight[next] += weight[root];
            weight[root++] = static_cast<uint32_t>(next);
        } else {
            weight[next] += weight[leaf++];
        }
    }
    // Pass 2: the internal nodes' depths.
    weight[n - 2] = 0;
    for (int next = n - 3; next >= 0; --next)
        weight[next] = weight[weight[next]] + 1;
    // Pass 3: the leaves' depths.
    int available = 1;
    int used = 0;
    uint32_t depth = 0;
    root = n - 2;
    int next = n - 1;
    while (available > 0) {
        while (root >= 0 && weight[root] == depth) {
            ++used;
            --root;
        }
        while (available > used) {
            weight[next--] = depth;
            --available;
        }
        available = 2 * used;
        ++depth;
        used = 0;
    }
}

}  // namespace

void BuildHuffmanCode(std::span<const uint32_t> counts, int maxBits, std::span<uint8_t> lengths,
                      std::span<uint16_t> codes)
{
    const size_t symbols = counts.size();
    assert(symbols >= 2 && symbols <= kMaxSymbols && lengths.size() == symbols && codes.size() == symbols);
    assert(maxBits >= 1 && maxBits <= 15 && (size_t{1} << maxBits) >= symbols);

    // The counted symbols, rarest first (ties by symbol, so the result is the same on
    // every run).
    std::array<uint16_t, kMaxSymbols> order{};
    int n = 0;
    for (size_t s = 0; s < symbols; ++s) {
        if (counts[s] != 0)
            order[static_cast<size_t>(n++)] = static_cast<uint16_t>(s);
    }
    // A code needs two symbols: the first uncounted ones stand in.
    for (size_t s = 0; n < 2 && s < symbols; ++s) {
        if (counts[s] == 0)
            order[static_cast<size_t>(n++)] = static_cast<uint16_t>(s);
    }
    const auto countOf = [&](uint16_t s) { return std::max<uint32_t>(counts[s], 1); };
    std::sort(order.begin(), order.begin() + n,
              [&](uint16_t a, uint16_t b) { return countOf(a) != countOf(b) ? countOf(a) < countOf(b) : a < b; });

    std::array<uint32_t, kMaxSymbols> weight{};
    for (int i = 0; i < n; ++i)
        weight[static_cast<size_t>(i)] = countOf(order[static_cast<size_t>(i)]);
    MinimumRedundancyLengths(weight.data(), n);

    // How many codes of each length; the ones too long become `maxBits` long and codes
    // are lengthened, shortest-but-one first, until the lengths fit a prefix code again.
    std::array<int, kLongest + 1> perLength{};
    for (int i = 0; i < n; ++i)
        ++perLength[std::min<size_t>(weight[static_cast<size_t>(i)], kLongest)];
    for (int bits = maxBits + 1; bits <= kLongest; ++bits) {
        perLength[static_cast<size_t>(maxBits)] += perLength[static_cast<size_t>(bits)];
        perLength[static_cast<size_t>(bits)] = 0;
    }
    uint64_t kraft = 0;  // the code space used, in units of 2^-maxBits
    for (int bits = 1; bits <= maxBits; ++bits)
        kraft += static_cast<uint64_t>(perLength[static_cast<size_t>(bits)]) << (maxBits - bits);
    while (kraft > (uint64_t{1} << maxBits)) {
        --perLength[static_cast<size_t>(maxBits)];
        for (int bits = maxBits - 1; bits > 0; --bits) {
            if (perLength[static_cast<size_t>(bits)] != 0) {
                --perLength[static_cast<size_t>(bits)];
                perLength[static_cast<size_t>(bits) + 1] += 2;
                break;
            }
        }
        --kraft;
    }

    // The rarest symbols take the longest codes.
    std::fill(lengths.begin(), lengths.end(), uint8_t{0});
    int i = 0;
    for (int bits = maxBits; bits >= 1; --bits) {
        for (int k = 0; k < perLength[static_cast<size_t>(bits)]; ++k)
            lengths[order[static_cast<size_t>(i++)]] = static_cast<uint8_t>(bits);
    }

    // Canonical codes, by length and then by symbol.
    std::array<uint16_t, 16> next{};
    uint16_t code = 0;
    for (int bits = 1; bits <= 15; ++bits) {
        code = static_cast<uint16_t>((code + perLength[static_cast<size_t>(bits) - 1]) << 1);
        next[static_cast<size_t>(bits)] = code;
    }
    for (size_t s = 0; s < symbols; ++s) {
        const int bits = lengths[s];
        if (bits == 0) {
            codes[s] = 0;
            continue;
        }
        uint16_t value = next[static_cast<size_t>(bits)]++;
        uint16_t reversed = 0;
        for (int b = 0; b < bits; ++b) {
            reversed = static_cast<uint16_t>((reversed << 1) | (value & 1));
            value = static_cast<uint16_t>(value >> 1);
        }
        codes[s] = reversed;
    }
}

}  // namespace picture
