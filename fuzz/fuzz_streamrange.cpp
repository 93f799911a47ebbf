// The full-range readers of H.264 and H.265 parameter sets and decoder configuration
// records over arbitrary bytes: a demuxer hands them whatever the file holds. Each
// reader must stay inside the bytes, and a prefix of the input may only read as
// nothing or as the whole input does (a reader that answers from past the end of
// what it was given would break that).

#include "media/H264FullRange.h"
#include "media/H265FullRange.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

namespace {

using Reader = std::optional<bool> (*)(const uint8_t*, size_t);

// The reader over an exact copy of the bytes, so that AddressSanitizer sees any read past them.
std::optional<bool> ReadExact(Reader reader, const uint8_t* data, size_t size)
{
    std::unique_ptr<uint8_t[]> copy(new uint8_t[size == 0 ? 1 : size]);
    if (size > 0)
        std::memcpy(copy.get(), data, size);
    return reader(size == 0 ? nullptr : copy.get(), size);
}

void Check(Reader reader, const char* name, const uint8_t* data, size_t size)
{
    const std::optional<bool> whole = ReadExact(reader, data, size);
    const size_t cut = size / 2;
    const std::optional<bool> part = ReadExact(reader, data, cut);
    if (part && part != whole) {
        std::fprintf(stderr, "%s: the first %zu of %zu bytes read %d, the whole %s\n", name, cut, size, *part,
                     whole ? (*whole ? "1" : "0") : "nothing");
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Check(&media::H264SpsFullRange, "H264SpsFullRange", data, size);
    Check(&media::AvcConfigFullRange, "AvcConfigFullRange", data, size);
    Check(&media::H265SpsFullRange, "H265SpsFullRange", data, size);
    Check(&media::HevcConfigFullRange, "HevcConfigFullRange", data, size);
    return 0;
}
