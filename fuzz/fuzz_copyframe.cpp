// The frame copy (picture::CopyFrameToBitmap, what the grabber runs for every frame) with arbitrary connected-format
// fields (major type, block kind and size, width, height, bit count, compression, image size) and buffer lengths (any
// 32-bit length up to kMaxBufferBytes, negative ones included), one to three frames into one bitmap per input.
//
// The buffer handed over is exactly `length` bytes long: from the heap for lengths up
// to kHeapLimit (AddressSanitizer sees any read past it), otherwise mapped with an
// inaccessible page right after its last byte and one before its first. Checks:
// - a frame with no buffer, a length <= 0, another major type, a block of another
//   kind or size, a width <= 0 or a height of 0 is refused;
// - a plain 24-bit frame of sane size is accepted;
// - refused: the bitmap keeps its image, pixels and all;
// - accepted: the image has the format's width, signed height, bit count and
//   compression, the DIB stride for them, sizeImage = stride x |height|, at least that
//   much memory really allocated, the first min(length, image size) bytes equal to
//   the buffer's and every byte after them 0 (image size: biSizeImage when not 0 and
//   smaller, else stride x |height|; beyond 4 MiB these two are checked in samples);
// - an image someone still holds (a painter's reference) never changes.

#include "picture/Bitmap.h"
#include "picture/CopyFrame.h"

#include <fuzzer/FuzzedDataProvider.h>
#include <sanitizer/allocator_interface.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace {

constexpr int32_t kHeapLimit = 1 << 20;
constexpr size_t kFillBytes = 4096;  // buffer bytes taken from the input, then a pattern
// No buffer is longer: a frame of a gigabyte is still made and checked, but only this
// much of it copied, so that it costs milliseconds; that the copy is bounded by the
// image size as well as by the length shows on the smaller frames, at every length.
constexpr int32_t kMaxBufferBytes = (64 << 20) + 4096;

using picture::ConnectedFormat;

[[noreturn]] void Fail(const char* what, const ConnectedFormat& f, int32_t length)
{
    std::fprintf(stderr,
                 "%s: major %d, block %d, blockSize %u, width %d, height %d, bitCount %u, compression %u, "
                 "sizeImage %u, length %d\n",
                 what, static_cast<int>(f.major), static_cast<int>(f.block), f.blockSize, f.width, f.height,
                 static_cast<unsigned>(f.bitCount), f.compression, f.sizeImage, length);
    std::abort();
}

// Exactly `length` bytes of frame (none for length <= 0): the input's bytes, then a
// pattern (zeros beyond the first kFillBytes of a mapped one).
class FrameBuffer {
public:
    FrameBuffer(int32_t length, FuzzedDataProvider& input) : m_length(std::max(length, 0))
    {
        if (m_length <= kHeapLimit) {
            m_heap = std::make_unique<uint8_t[]>(m_length);  // 0 bytes for length <= 0: any read is caught
            m_bytes = m_heap.get();
        } else {
            MapWithGuards();
        }
        const std::vector<uint8_t> given = input.ConsumeBytes<uint8_t>(std::min<size_t>(m_length, kFillBytes));
        std::copy(given.begin(), given.end(), m_bytes);
        const size_t patterned = std::min<size_t>(m_length, m_heap ? m_length : kFillBytes);
        for (size_t i = given.size(); i < patterned; ++i)
            m_bytes[i] = static_cast<uint8_t>(i * 131 + 7);
    }
    ~FrameBuffer()
    {
        if (m_map)
            ::munmap(m_map, m_mapSize);
    }
    FrameBuffer(const FrameBuffer&) = delete;
    FrameBuffer& operator=(const FrameBuffer&) = delete;

    const uint8_t* data() const { return m_bytes; }

private:
    // The bytes end exactly where an inaccessible page begins.
    void MapWithGuards()
    {
        const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
        const size_t body = (static_cast<size_t>(m_length) + page - 1) / page * page;
        m_mapSize = body + 2 * page;
        void* map = ::mmap(nullptr, m_mapSize, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (map == MAP_FAILED) {
            std::perror("mmap");
            std::abort();
        }
        m_map = static_cast<uint8_t*>(map);
        if (::mprotect(m_map + page, body, PROT_READ | PROT_WRITE) != 0) {
            std::perror("mprotect");
            std::abort();
        }
        m_bytes = m_map + page + (body - static_cast<size_t>(m_length));
    }

    int32_t m_length;
    std::unique_ptr<uint8_t[]> m_heap;
    uint8_t* m_map = nullptr;
    size_t m_mapSize = 0;
    uint8_t* m_bytes = nullptr;
};

// Mostly small frames (they run fast and reach every path); now and then a frame of a
// common size, an edge value, or any 32-bit number.
int32_t PickExtent(FuzzedDataProvider& input, bool isHeight)
{
    static constexpr int32_t kEdges[] = {
        0, 1, -1, 2, 3, 321, -321, 16384, -16384, 46341, 65536, 1 << 20, INT32_MAX, INT32_MIN,
    };
    const int pick = input.ConsumeIntegralInRange(0, 15);
    if (pick < 10)
        return isHeight ? input.ConsumeIntegralInRange(-40, 40) : input.ConsumeIntegralInRange(1, 40);
    if (pick < 13)
        return isHeight ? input.ConsumeIntegralInRange(-1024, 1024) : input.ConsumeIntegralInRange(1, 1024);
    if (pick < 15)
        return input.PickValueInArray(kEdges);
    return input.ConsumeIntegral<int32_t>();
}

uint16_t PickBitCount(FuzzedDataProvider& input)
{
    static constexpr uint16_t kCounts[] = {0, 1, 2, 4, 8, 15, 16, 24, 32, 48, 64, 65535};
    switch (input.ConsumeIntegralInRange<int>(0, 2)) {
        case 0:
            return 24;
        case 1:
            return input.PickValueInArray(kCounts);
        default:
            return input.ConsumeIntegral<uint16_t>();
    }
}

uint64_t DibStrideOf(int64_t width, uint16_t bitCount)
{
    return (static_cast<uint64_t>(bitCount) * static_cast<uint64_t>(width) + 31) / 32 * 4;
}

uint64_t Rows(int32_t height)
{
    return height < 0 ? static_cast<uint64_t>(-static_cast<int64_t>(height)) : height;
}

// The full pixel size the header asks for, or 0 when it makes no sense to compute.
uint64_t FullSize(const ConnectedFormat& f)
{
    if (f.width <= 0)
        return 0;
    return DibStrideOf(f.width, f.bitCount) * Rows(f.height);
}

ConnectedFormat PickFormat(FuzzedDataProvider& input)
{
    ConnectedFormat f;
    f.major =
        input.ConsumeIntegralInRange<int>(0, 7) == 0 ? ConnectedFormat::Major::Other : ConnectedFormat::Major::Video;
    f.block = static_cast<ConnectedFormat::Block>(input.ConsumeIntegralInRange<int>(0, 2));
    switch (input.ConsumeIntegralInRange<int>(0, 3)) {
        case 0:
            f.blockSize = f.block == ConnectedFormat::Block::VideoInfo2 ? 112 : 88;
            break;
        case 1:
            f.blockSize = f.block == ConnectedFormat::Block::VideoInfo2 ? 88 : 112;
            break;
        case 2:
            f.blockSize = (f.block == ConnectedFormat::Block::VideoInfo2 ? 112 : 88) +
                          input.ConsumeIntegralInRange<int32_t>(-2, 2);
            break;
        default:
            f.blockSize = input.ConsumeIntegral<uint32_t>();
            break;
    }
    f.width = PickExtent(input, false);
    f.height = PickExtent(input, true);
    f.bitCount = PickBitCount(input);
    switch (input.ConsumeIntegralInRange<int>(0, 3)) {
        case 0:
        case 1:
            f.compression = 0;
            break;
        case 2:
            f.compression = 3;
            break;
        default:
            f.compression = input.ConsumeIntegral<uint32_t>();
            break;
    }
    switch (input.ConsumeIntegralInRange<int>(0, 2)) {
        case 0:
            f.sizeImage = 0;
            break;
        case 1:
            f.sizeImage = static_cast<uint32_t>(FullSize(f) + input.ConsumeIntegralInRange<int32_t>(-64, 64));
            break;
        default:
            f.sizeImage = input.ConsumeIntegral<uint32_t>();
            break;
    }
    f.xPelsPerMeter = input.ConsumeIntegral<int32_t>();
    f.yPelsPerMeter = input.ConsumeIntegral<int32_t>();
    return f;
}

int32_t PickLength(FuzzedDataProvider& input, const ConnectedFormat& f)
{
    switch (input.ConsumeIntegralInRange<int>(0, 3)) {
        case 0:
            return input.ConsumeIntegralInRange<int32_t>(-1, 4096);
        case 1: {
            const int64_t near = static_cast<int64_t>(std::min<uint64_t>(FullSize(f), INT32_MAX)) +
                                 input.ConsumeIntegralInRange<int32_t>(-64, 64);
            return static_cast<int32_t>(std::clamp<int64_t>(near, INT32_MIN, INT32_MAX));
        }
        case 2: {
            const int64_t near = static_cast<int64_t>(f.sizeImage) + input.ConsumeIntegralInRange<int32_t>(-64, 64);
            return static_cast<int32_t>(std::clamp<int64_t>(near, INT32_MIN, INT32_MAX));
        }
        default:
            return input.ConsumeIntegral<int32_t>();
    }
}

bool Qualifies(const ConnectedFormat& f)
{
    return f.major == ConnectedFormat::Major::Video &&
           ((f.block == ConnectedFormat::Block::VideoInfo && f.blockSize == 88) ||
            (f.block == ConnectedFormat::Block::VideoInfo2 && f.blockSize == 112));
}

bool MustRefuse(const ConnectedFormat& f, const void* buffer, int32_t length)
{
    return !buffer || length <= 0 || !Qualifies(f) || f.width <= 0 || f.height == 0;
}

// A plain bottom-up or top-down RGB24 frame of a size any video may have.
bool MustAccept(const ConnectedFormat& f, const void* buffer, int32_t length)
{
    return buffer && length > 0 && Qualifies(f) && f.bitCount == 24 && f.compression == 0 && f.width >= 1 &&
           f.width <= 8192 && f.height != 0 && Rows(f.height) <= 8192 && FullSize(f) <= (uint64_t{256} << 20);
}

// An image as a reader saw it, to compare later. `hold` keeps it alive (a painter's
// reference); without it the snapshot must not keep the frame copy from reusing the
// image's memory, so it records only where the image and its pixels were.
struct Snapshot {
    std::shared_ptr<const picture::FrameImage> hold;
    const picture::FrameImage* image = nullptr;
    const uint8_t* bits = nullptr;
    std::vector<uint8_t> head;  // the first bytes of its pixels
};

constexpr size_t kSnapshotBytes = 1 << 16;

Snapshot Take(const std::shared_ptr<const picture::FrameImage>& image, bool hold)
{
    Snapshot s;
    if (hold)
        s.hold = image;
    s.image = image.get();
    if (image && image->bits) {
        s.bits = image->bits.get();
        s.head.assign(s.bits, s.bits + std::min<size_t>(image->sizeImage, kSnapshotBytes));
    }
    return s;
}

// Only for an image that is still alive: held, or still the bitmap's.
bool Unchanged(const Snapshot& s)
{
    if (!s.image)
        return true;
    return s.image->bits.get() == s.bits && (!s.bits || std::memcmp(s.bits, s.head.data(), s.head.size()) == 0);
}

// Calls check(from, to) over [begin, end): all of it up to kWholeCheck bytes; beyond
// that its first and last kEdge bytes and a probe every kStep between (memory left
// unzeroed or uncopied spans whole pages, so probes find it), so that a frame of a
// gigabyte is checked without touching every page of it.
template <class Check>
void ForSpans(size_t begin, size_t end, Check check)
{
    constexpr size_t kWholeCheck = size_t{4} << 20;
    constexpr size_t kEdge = size_t{1} << 20;
    constexpr size_t kStep = size_t{64} << 10;
    constexpr size_t kProbe = 64;
    if (end - begin <= kWholeCheck) {
        check(begin, end);
        return;
    }
    check(begin, begin + kEdge);
    for (size_t at = begin + kEdge; at + kProbe < end - kEdge; at += kStep)
        check(at, at + kProbe);
    check(end - kEdge, end);
}

void CheckInstalled(const picture::FrameImage& image, const ConnectedFormat& f, const uint8_t* buffer, int32_t length)
{
    if (image.width != f.width || image.height != f.height || image.bitCount != f.bitCount ||
        image.compression != f.compression)
        Fail("installed image does not carry the format's header", f, length);
    const uint64_t stride = DibStrideOf(f.width, f.bitCount);
    if (image.stride != stride)
        Fail("installed image has the wrong stride", f, length);
    const uint64_t full = stride * Rows(f.height);
    if (image.sizeImage != full)
        Fail("installed image's sizeImage is not stride x |height|", f, length);
    if (!image.bits)
        Fail("installed image has no pixel memory", f, length);
    if (!__sanitizer_get_ownership(image.bits.get()))
        Fail("installed image's pixel memory is no heap block", f, length);
    if (__sanitizer_get_allocated_size(image.bits.get()) < full)
        Fail("installed image's sizeImage exceeds its allocation", f, length);
    const uint64_t imageSize = f.sizeImage != 0 && f.sizeImage < full ? f.sizeImage : full;
    const size_t copied = static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(length), imageSize));
    const uint8_t* bits = image.bits.get();
    ForSpans(0, copied, [&](size_t from, size_t to) {
        if (std::memcmp(bits + from, buffer + from, to - from) != 0)
            Fail("copied bytes differ from the buffer's first bytes", f, length);
    });
    ForSpans(copied, full, [&](size_t from, size_t to) {
        if (std::any_of(bits + from, bits + to, [](uint8_t b) { return b != 0; }))
            Fail("bytes beyond the copied part are not 0", f, length);
    });
}

void OneFrame(picture::Bitmap& bitmap, Snapshot& painter, FuzzedDataProvider& input)
{
    const ConnectedFormat format = PickFormat(input);
    const int32_t length = std::min(PickLength(input, format), kMaxBufferBytes);
    const bool noBuffer = input.ConsumeIntegralInRange<int>(0, 15) == 0;
    const bool keepReference = input.ConsumeBool();
    const bool noFormat = input.ConsumeIntegralInRange<int>(0, 15) == 0;
    FrameBuffer buffer(length, input);
    const uint8_t* bytes = noBuffer ? nullptr : buffer.data();

    const std::optional<ConnectedFormat> connected = noFormat ? std::nullopt : std::optional<ConnectedFormat>(format);
    const Snapshot before = Take(bitmap.image(), false);
    bool copied = false;
    {
        picture::CanvasLock lock(bitmap.canvas());
        copied = picture::CopyFrameToBitmap(&bitmap, connected, bytes, length);
    }
    if (!Unchanged(painter))
        Fail("an image still referenced changed under its reader", format, length);
    if (copied && (noFormat || MustRefuse(format, bytes, length)))
        Fail("frame accepted that must be refused", format, length);
    if (!copied && !noFormat && MustAccept(format, bytes, length))
        Fail("plain RGB24 frame refused", format, length);
    if (!copied) {
        if (bitmap.image().get() != before.image || !Unchanged(before))
            Fail("refused frame changed the bitmap", format, length);
    } else {
        CheckInstalled(*bitmap.image(), format, bytes, length);
    }
    painter = keepReference ? Take(bitmap.image(), true) : Snapshot();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    picture::Bitmap bitmap;
    Snapshot painter;
    const int frames = input.ConsumeIntegralInRange(1, 3);
    for (int i = 0; i < frames; ++i)
        OneFrame(bitmap, painter, input);
    if (picture::CopyFrameToBitmap(nullptr, ConnectedFormat(), data, static_cast<int32_t>(size)))
        Fail("frame copied into no bitmap", ConnectedFormat(), static_cast<int32_t>(size));
    return 0;
}
