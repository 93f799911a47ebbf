#pragma once

#include <QByteArray>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace picture {

// A zlib stream (RFC 1950) written block by block for filtered PNG rows: every run of a
// byte repeated is a back-reference of distance 1 to the byte before it, every other
// byte a literal, with a Huffman code of each block's own (RFC 1951 dynamic blocks), or
// the block stored when coding would not make it smaller. Filtered picture rows are
// mostly runs and small values, which this codes about as tightly as zlib's level 1 in
// a fraction of its time: no hash chains and no match search beyond the byte before.
// Appends to `out`; not for sharing between threads.
class RunLengthDeflate {
public:
    explicit RunLengthDeflate(QByteArray* out);

    // Codes the next `size` bytes of the stream; `last` ends it (the final block and the
    // Adler-32 check). Then `out` holds the whole stream and nothing more may be added.
    void Add(const uint8_t* data, size_t size, bool last);

private:
    void Tokenize(const uint8_t* data, size_t size);
    void WriteCoded(const std::array<uint8_t, 286>& lengths, const std::array<uint16_t, 286>& codes, bool last);
    void WriteStored(const uint8_t* data, size_t size, bool last);
    void Reserve(size_t bytes);
    void Put(uint32_t value, int bits);
    void FlushToByte();
    void End();

    QByteArray* m_out;
    size_t m_size;               // bytes of `out` written; past them, room reserved
    uint8_t* m_bytes = nullptr;  // `out`'s bytes, while it keeps its size
    uint64_t m_bits = 0;         // bits not yet in `out`, the oldest lowest
    int m_bitCount = 0;
    int m_previous = -1;  // the stream's last byte so far, -1 before the first
    uint32_t m_adler = 1;
    std::vector<uint16_t> m_tokens;  // a byte (< 256) or 256 + a run's length
    size_t m_tokenCount = 0;         // of the block being coded
    std::array<uint32_t, 286> m_literalCounts{};
    uint64_t m_extraBits = 0;  // the runs' length bits beyond their codes
    uint64_t m_runs = 0;
};

}  // namespace picture
