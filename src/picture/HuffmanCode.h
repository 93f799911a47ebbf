#pragma once

#include <cstdint>
#include <span>

namespace picture {

// A length-limited prefix code for a deflate alphabet, from symbol counts: the code
// lengths (0 for a symbol not counted) of a minimum-redundancy code whose longest code
// has at most `maxBits` bits, and the canonical codes of RFC 1951 3.2.2, their bits
// reversed for a writer that sends the least significant bit first. At least two symbols
// get a code, so the code is always complete (a lone counted symbol gets a partner).
// `counts`, `lengths` and `codes` have one entry per symbol; at most 288 symbols.
void BuildHuffmanCode(std::span<const uint32_t> counts, int maxBits, std::span<uint8_t> lengths,
                      std::span<uint16_t> codes);

}  // namespace picture
