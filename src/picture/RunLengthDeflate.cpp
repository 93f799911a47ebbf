/*
 * Turns blocks of bytes into one zlib stream at the end of a byte array. Add runs each block
 * through the checksum and then Tokenize, which lists literals and runs and counts their symbols;
 * the block's Huffman code is built from those counts, and the size it would give picks WriteCoded
 * or WriteStored. Both write bits through Put, and bits still pending carry over from one block to
 * the next. Put does not check for room, so Reserve must come first. The last block leads to End.
 */
#include "picture/RunLengthDeflate.h"

#include "picture/HuffmanCode.h"
#include "picture/VectorClones.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace picture {

namespace {

constexpr int kEndOfBlock = 256;
constexpr size_t kShortestRun = 3;
constexpr size_t kLongestRun = 258;
constexpr size_t kLongestStored = 65535;

// A run length's code (257-285) and its extra bits (RFC 1951 3.2.5).
struct LengthCode {
    uint16_t symbol = 0;
    uint8_t extraBits = 0;
    uint16_t extra = 0;
};

// Indexed by run length; entries 0 to 2 stay zero and must not be used. A length of 20 has base 19
// at index 12, so it gets symbol 269 with 2 extra bits holding 1.
const std::array<LengthCode, kLongestRun + 1>& LengthCodes()
{
    static const std::array<LengthCode, kLongestRun + 1> table = [] {
        constexpr std::array<uint16_t, 29> base{3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
        constexpr std::array<uint8_t, 29> extraBits{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                    2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
        std::array<LengthCode, kLongestRun + 1> codes{};
        for (size_t length = kShortestRun; length <= kLongestRun; ++length) {
            // Searching down from the top gives 258 its own symbol 285 without extra bits, before
            // base 227 could claim it.
            size_t i = base.size() - 1;
            while (base[i] > length)
                --i;
            codes[length] =
                LengthCode{static_cast<uint16_t>(257 + i), extraBits[i], static_cast<uint16_t>(length - base[i])};
        }
        return codes;
    }();
    return table;
}

// How many of the bytes at `p`, at most `limit`, equal `value`; eight at a time.
size_t RunOf(const uint8_t* p, size_t limit, uint8_t value)
{
    static_assert(std::endian::native == std::endian::little);
    const uint64_t pattern = 0x0101010101010101ull * value;
    size_t n = 0;
    // The bound keeps every eight-byte load inside `limit`; the loop after it takes the last few
    // bytes singly.
    for (; n + 8 <= limit; n += 8) {
        uint64_t word;
        std::memcpy(&word, p + n, 8);
        // Equal bytes become zero, and little-endian order puts the first byte in the lowest bits:
        // 19 trailing zero bits mean that two whole bytes matched.
        if (const uint64_t differ = word ^ pattern)
            return n + static_cast<size_t>(std::countr_zero(differ)) / 8;
    }
    while (n < limit && p[n] == value)
        ++n;
    return n;
}

// The order in which the code length code's lengths are sent (RFC 1951 3.2.7).
constexpr std::array<uint8_t, 19> kLengthCodeOrder{16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// One code length, or a repeat of one (16: the last length 3-6 times; 17: 0 3-10 times;
// 18: 0 11-138 times) with its extra bits.
struct LengthStep {
    uint8_t symbol;
    uint8_t extra;
};

// The code lengths sent one after the other, runs folded into repeats.
size_t FoldLengths(const uint8_t* lengths, size_t count, LengthStep* steps)
{
    // Each step covers at least one length, so `steps` needs room for `count` entries at most.
    size_t n = 0;
    for (size_t i = 0; i < count;) {
        const uint8_t value = lengths[i];
        size_t run = 1;
        while (i + run < count && lengths[i + run] == value)
            ++run;
        i += run;
        if (value == 0) {
            // A run of 140 zeros becomes one step for 138 and then two single zeros, as the 2 left
            // are too few for a repeat.
            for (; run >= 11; run -= std::min<size_t>(run, 138))
                steps[n++] = {18, static_cast<uint8_t>(std::min<size_t>(run, 138) - 11)};
            if (run >= 3) {
                steps[n++] = {17, static_cast<uint8_t>(run - 3)};
                run = 0;
            }
        } else {
            // Symbol 16 repeats the length before it, so the value itself must go first: eight 5s
            // become 5, a repeat of six, and 5.
            steps[n++] = {value, 0};
            --run;
            for (; run >= 3; run -= std::min<size_t>(run, 6))
                steps[n++] = {16, static_cast<uint8_t>(std::min<size_t>(run, 6) - 3)};
        }
        for (; run > 0; --run)
            steps[n++] = {value, 0};
    }
    return n;
}

// Adler-32 (RFC 1950) of `size` more bytes. A chunk of n bytes adds its sum to the
// first sum, and n times the first sum plus its bytes weighted n, n - 1, ... 1 to the
// second: per chunk a vector sum instead of a chain of additions through every byte.
OSTREVIN_VECTOR_CLONES uint32_t Adler32(uint32_t adler, const uint8_t* __restrict data, size_t size)
{
    constexpr uint32_t kModulus = 65521;
    constexpr size_t kChunk = 64;
    // 4096 chunks keep both sums far below 2^64 between reductions.
    constexpr size_t kChunksPerReduction = 4096;
    uint64_t first = adler & 0xffff;
    uint64_t second = adler >> 16;
    while (size >= kChunk) {
        const size_t chunks = std::min(size / kChunk, kChunksPerReduction);
        for (size_t c = 0; c < chunks; ++c, data += kChunk) {
            uint32_t sum = 0;
            uint32_t weighted = 0;
            for (size_t i = 0; i < kChunk; ++i) {
                sum += data[i];
                // At most 255 * (64 + 63 + ... + 1) = 530400, which fits 32 bits easily.
                weighted += static_cast<uint32_t>(kChunk - i) * data[i];
            }
            // This must use `first` as it was before the chunk, so it comes ahead of the next
            // line.
            second += kChunk * first + weighted;
            first += sum;
        }
        size -= chunks * kChunk;
        first %= kModulus;
        second %= kModulus;
    }
    for (; size > 0; --size) {
        first += *data++;
        second += first;
    }
    return static_cast<uint32_t>(((second % kModulus) << 16) | (first % kModulus));
}

constexpr int ExtraBitsOf(uint8_t symbol)
{
    return symbol == 16 ? 2 : symbol == 17 ? 3 : symbol == 18 ? 7 : 0;
}

}  // namespace

// Writing starts behind whatever `out` already holds. The two header bytes wait in the bit buffer
// until later bits make up 32.
RunLengthDeflate::RunLengthDeflate(QByteArray* out) : m_out(out), m_size(static_cast<size_t>(out->size()))
{
    // zlib header: deflate, 32K window, no dictionary, "fastest" level; a multiple of 31.
    Reserve(2);
    Put(0x78, 8);
    Put(0x01, 8);
}

void RunLengthDeflate::Reserve(size_t bytes)
{
    const size_t needed = m_size + bytes + 16;  // the bit writer stores eight bytes at a time
    // Growing by at least half keeps repeated resizes rare. The array is then longer than the
    // stream until End cuts it.
    if (static_cast<size_t>(m_out->size()) < needed)
        m_out->resize(static_cast<qsizetype>(std::max(needed, static_cast<size_t>(m_out->size()) * 3 / 2)));
    // Resizing may move the data, so pointers taken from m_bytes before this call are no longer
    // valid.
    m_bytes = reinterpret_cast<uint8_t*>(m_out->data());
}

// `value` must have no bits set at or above `bits`, or they would spoil the next value. Fewer than
// 32 bits are pending between calls, so up to 32 more fit the 64-bit buffer.
inline void RunLengthDeflate::Put(uint32_t value, int bits)
{
    m_bits |= uint64_t{value} << m_bitCount;
    m_bitCount += bits;
    if (m_bitCount >= 32) {
        uint8_t* p = m_bytes + m_size;
        for (int i = 0; i < 4; ++i)
            p[i] = static_cast<uint8_t>(m_bits >> (8 * i));
        m_size += 4;
        m_bits >>= 32;
        m_bitCount -= 32;
    }
}

void RunLengthDeflate::FlushToByte()
{
    // A partly filled last byte is padded with zero bits: 11 pending bits give two bytes, and the
    // count, by then -5, is set back to 0.
    while (m_bitCount > 0) {
        m_bytes[m_size++] = static_cast<uint8_t>(m_bits);
        m_bits >>= 8;
        m_bitCount -= 8;
    }
    m_bits = 0;
    m_bitCount = 0;
}

void RunLengthDeflate::Add(const uint8_t* data, size_t size, bool last)
{
    m_adler = Adler32(m_adler, data, size);
    Tokenize(data, size);
    // The coded block's size, in bits, against the stored one's.
    std::array<uint8_t, 286> lengths{};
    std::array<uint16_t, 286> codes{};
    // Tokenize clears the counts and never counts this symbol, yet each coded block ends with it,
    // so it needs a code.
    m_literalCounts[kEndOfBlock] = 1;
    BuildHuffmanCode(m_literalCounts, 15, lengths, codes);
    // Block head and code lengths: a generous bound.
    constexpr uint64_t kHeadBits = 3 + 14 + uint64_t{19} * 3 + uint64_t{286} * 7;
    // Each run costs one more bit for its distance code. The head is charged at a flat 2076 bits,
    // so a 10-byte block, 120 bits when stored, is stored.
    uint64_t coded = m_extraBits + m_runs + kHeadBits;
    for (size_t s = 0; s < lengths.size(); ++s)
        coded += uint64_t{m_literalCounts[s]} * lengths[s];
    const uint64_t stored = (size + 5 * (size / kLongestStored + 1)) * 8;
    if (coded < stored) {
        Reserve(static_cast<size_t>(coded / 8) + 64);
        WriteCoded(lengths, codes, last);
    } else {
        WriteStored(data, size, last);
    }
    // The next block's first run may reach back to this byte, even across a stored block. An empty
    // block leaves it alone.
    if (size > 0)
        m_previous = data[size - 1];
    if (last)
        End();
}

void RunLengthDeflate::Tokenize(const uint8_t* data, size_t size)
{
    const auto& lengthCodes = LengthCodes();
    // There is at most one token per byte, so the loop below can write without checks.
    if (m_tokens.size() < size)
        m_tokens.resize(size);  // kept from block to block: zeroed only as it grows
    m_literalCounts.fill(0);
    m_extraBits = 0;
    m_runs = 0;
    uint16_t* token = m_tokens.data();
    int previous = m_previous;
    for (size_t i = 0; i < size;) {
        const uint8_t value = data[i];
        if (value == previous) {
            // Five 7s at the start of a stream give a literal 7 and a run of 4 (token 260).
            // Repeats beyond 258 go on as the next token, since `previous` still holds; one or two
            // repeats stay literals.
            const size_t run = RunOf(data + i, std::min(size - i, kLongestRun), value);
            if (run >= kShortestRun) {
                *token++ = static_cast<uint16_t>(256 + run);
                const LengthCode& code = lengthCodes[run];
                ++m_literalCounts[code.symbol];
                m_extraBits += code.extraBits;
                ++m_runs;
                i += run;
                continue;
            }
        }
        *token++ = value;
        ++m_literalCounts[value];
        previous = value;
        ++i;
    }
    m_tokenCount = static_cast<size_t>(token - m_tokens.data());
}

void RunLengthDeflate::WriteCoded(const std::array<uint8_t, 286>& lengths, const std::array<uint16_t, 286>& codes,
                                  bool last)
{
    // The format sends at least 257 lengths, and the end-of-block code is always among them.
    size_t literalCodes = 286;
    while (literalCodes > 257 && lengths[literalCodes - 1] == 0)
        --literalCodes;
    // One distance code, distance 1, sent as one bit (RFC 1951 3.2.7).
    std::array<uint8_t, 286 + 1> all{};
    std::copy_n(lengths.begin(), literalCodes, all.begin());
    // The distance length follows directly, so a repeat may run across from the literal lengths
    // into it, which deflate allows.
    all[literalCodes] = 1;
    std::array<LengthStep, 286 + 1> steps{};
    const size_t stepCount = FoldLengths(all.data(), literalCodes + 1, steps.data());

    std::array<uint32_t, 19> stepCounts{};
    for (size_t i = 0; i < stepCount; ++i)
        ++stepCounts[steps[i].symbol];
    std::array<uint8_t, 19> stepLengths{};
    std::array<uint16_t, 19> stepCodes{};
    // The limit is 7 because these lengths are sent in three bits each.
    BuildHuffmanCode(stepCounts, 7, stepLengths, stepCodes);
    size_t lengthCodes = 19;
    while (lengthCodes > 4 && stepLengths[kLengthCodeOrder[lengthCodes - 1]] == 0)
        --lengthCodes;

    Put(last ? 1 : 0, 1);
    Put(2, 2);  // dynamic Huffman codes
    Put(static_cast<uint32_t>(literalCodes - 257), 5);
    Put(0, 5);  // one distance code
    Put(static_cast<uint32_t>(lengthCodes - 4), 4);
    for (size_t i = 0; i < lengthCodes; ++i)
        Put(stepLengths[kLengthCodeOrder[i]], 3);
    for (size_t i = 0; i < stepCount; ++i) {
        const LengthStep step = steps[i];
        // Put sends the lowest bit first, while deflate sends a Huffman code from its top bit, so
        // the codes must arrive already bit-reversed.
        Put(stepCodes[step.symbol], stepLengths[step.symbol]);
        if (const int extra = ExtraBitsOf(step.symbol))
            Put(step.extra, extra);
    }

    const auto& lengthTable = LengthCodes();
    for (size_t i = 0; i < m_tokenCount; ++i) {
        const uint16_t token = m_tokens[i];
        if (token < 256) {
            Put(codes[token], lengths[token]);
        } else {
            // The length's code, its extra bits and the distance code (a 0 bit).
            const LengthCode& code = lengthTable[token - 256u];
            const int bits = lengths[code.symbol];
            // At most 15 + 5 + 1 = 21 bits, so one Put is enough. The distance bit is the zero
            // left on top.
            Put(codes[code.symbol] | (uint32_t{code.extra} << bits), bits + code.extraBits + 1);
        }
    }
    Put(codes[kEndOfBlock], lengths[kEndOfBlock]);
}

void RunLengthDeflate::WriteStored(const uint8_t* data, size_t size, bool last)
{
    Reserve(size + 5 * (size / kLongestStored + 1) + 8);
    // The body runs once even for an empty block, so an empty last block still carries the final
    // bit. With `last` set, 70000 bytes go out as 65535 and 4465, and only the second is marked
    // final.
    do {
        const size_t part = std::min(size, kLongestStored);
        const bool final = last && part == size;
        Put(final ? 1 : 0, 1);
        Put(0, 2);  // stored
        // Stored lengths start on a byte boundary. The flush also empties the bit buffer and moves
        // m_size, so `p` is taken after it.
        FlushToByte();
        uint8_t* p = m_bytes + m_size;
        p[0] = static_cast<uint8_t>(part);
        p[1] = static_cast<uint8_t>(part >> 8);
        p[2] = static_cast<uint8_t>(~part);
        p[3] = static_cast<uint8_t>(~part >> 8);
        if (part > 0)
            std::memcpy(p + 4, data, part);
        m_size += 4 + part;
        data += part;
        size -= part;
    } while (size > 0);
}

void RunLengthDeflate::End()
{
    FlushToByte();
    Reserve(4);
    uint8_t* p = m_bytes + m_size;
    // The checksum goes highest byte first, unlike the stored block lengths.
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(m_adler >> (24 - 8 * i));
    m_size += 4;
    m_out->resize(static_cast<qsizetype>(m_size));
}

}  // namespace picture
