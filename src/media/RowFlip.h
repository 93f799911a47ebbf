#pragma once

#include <cstddef>
#include <cstdint>

namespace media {

// Reverses the order of `rows` rows of `stride` bytes in place (top-down becomes
// bottom-up); the bytes within each row, fill bytes included, keep their order.
void FlipRowsInPlace(uint8_t* bits, int rows, size_t stride);

}  // namespace media
