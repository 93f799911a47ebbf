// The PNG encoder's zlib stream (picture::RunLengthDeflate) over arbitrary bytes cut
// into arbitrary blocks: zlib must inflate the stream, its header, blocks and Adler-32
// included, to exactly the bytes given, and the stream must never be much larger than
// those bytes stored.
//
// Input: one byte of cut count (0-15), two bytes per cut (positions, taken modulo the
// data size and sorted), then the data.

#include "picture/RunLengthDeflate.h"

#include <fuzzer/FuzzedDataProvider.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size)
{
    FuzzedDataProvider provider(input, size);
    const size_t cutCount = provider.ConsumeIntegralInRange<size_t>(0, 15);
    std::vector<uint16_t> cutValues;
    for (size_t i = 0; i < cutCount; ++i)
        cutValues.push_back(provider.ConsumeIntegral<uint16_t>());
    const std::vector<uint8_t> data = provider.ConsumeRemainingBytes<uint8_t>();
    std::vector<size_t> cuts;
    for (const uint16_t value : cutValues)
        cuts.push_back(data.empty() ? 0 : value % (data.size() + 1));
    std::sort(cuts.begin(), cuts.end());

    QByteArray stream;
    {
        picture::RunLengthDeflate deflate(&stream);
        size_t from = 0;
        for (const size_t cut : cuts) {
            deflate.Add(data.data() + from, cut - from, false);
            from = cut;
        }
        deflate.Add(data.data() + from, data.size() - from, true);
    }

    std::vector<uint8_t> inflated(data.size() + 1);
    uLongf inflatedSize = static_cast<uLongf>(inflated.size());
    const int result = uncompress(inflated.data(), &inflatedSize, reinterpret_cast<const Bytef*>(stream.constData()),
                                  static_cast<uLong>(stream.size()));
    if (result != Z_OK) {
        std::fprintf(stderr, "zlib refused the stream: %d\n", result);
        std::abort();
    }
    if (inflatedSize != data.size() || !std::equal(data.begin(), data.end(), inflated.begin())) {
        std::fprintf(stderr, "inflated to other bytes (%lu for %zu)\n", static_cast<unsigned long>(inflatedSize),
                     data.size());
        std::abort();
    }
    // Each Add may store its bytes: 5 bytes per stored piece, zlib's 6 around them.
    const size_t pieces = cuts.size() + 1 + data.size() / 65535 + 1;
    if (static_cast<size_t>(stream.size()) > data.size() + 5 * pieces + 6) {
        std::fprintf(stderr, "%lld bytes of stream for %zu bytes\n", static_cast<long long>(stream.size()),
                     data.size());
        std::abort();
    }
    return 0;
}
