// 1080p frames through the frame path, each figure paired with its baseline:
//  - CopyFrame: CopyFrameToBitmap into the picture's bitmap under the canvas lock
//    (new image, one block copy, install, previous image released) vs memcpy;
//  - SaveToFile: the picture written as a BMP file vs one write() of the same bytes.
// Files go to the folder in OSTREVIN_BENCH_DIR, else the current folder.

#include "picture/BmpWriter.h"
#include "picture/CopyFrame.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QFile>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr size_t kFrameBytes = size_t{kWidth} * 3 * kHeight;  // 1920 x 3 is a multiple of 4

// The low byte of i * 31 + 7 runs 7, 38, 69 and so on. As 31 is odd, every byte value turns up
// once in 256 bytes, and the 6220800 bytes are the same in each run.
std::vector<uint8_t> FrameBytes()
{
    std::vector<uint8_t> bytes(kFrameBytes);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 31 + 7);
    return bytes;
}

// sizeImage matches the length of FrameBytes, which the callers pass along with this format.
picture::ConnectedFormat Format1080p()
{
    picture::ConnectedFormat format;
    format.width = kWidth;
    format.height = kHeight;
    format.sizeImage = kFrameBytes;
    return format;
}

// An unset and an empty variable both give the current folder. The folder is not created here, so
// it has to exist.
QString BenchFolder()
{
    const char* dir = std::getenv("OSTREVIN_BENCH_DIR");
    return QString::fromLocal8Bit(dir && *dir ? dir : ".");
}

void CopyFrame(benchmark::State& state)
{
    const std::vector<uint8_t> frame = FrameBytes();
    const picture::ConnectedFormat format = Format1080p();
    picture::Bitmap bitmap;
    for (auto _ : state) {
        // Taken inside the loop, so locking and unlocking count towards each copy.
        picture::CanvasLock lock(bitmap.canvas());
        if (!picture::CopyFrameToBitmap(&bitmap, format, frame.data(), static_cast<int32_t>(frame.size())))
            state.SkipWithError("frame dropped");
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFrameBytes));
}

void Memcpy(benchmark::State& state)
{
    const std::vector<uint8_t> frame = FrameBytes();
    // Allocated and zeroed once before timing, so the baseline has no allocation or first-touch
    // page faults in its figure.
    std::vector<uint8_t> target(kFrameBytes);
    for (auto _ : state) {
        std::memcpy(target.data(), frame.data(), frame.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFrameBytes));
}

void SaveToFile(benchmark::State& state)
{
    const std::vector<uint8_t> frame = FrameBytes();
    picture::Bitmap bitmap;
    // The picture is filled once, outside the timing; the loop measures only the lock and the
    // file.
    picture::CopyFrameToBitmap(&bitmap, Format1080p(), frame.data(), static_cast<int32_t>(frame.size()));
    const QString path = BenchFolder() + QStringLiteral("/bench-save.bmp");
    for (auto _ : state) {
        picture::CanvasLock lock(bitmap.canvas());
        picture::WriteBmpFile(path, bitmap.image().get());
    }
    ::unlink(QFile::encodeName(path).constData());
    // Headers count too, so the rate covers the same number of bytes as in Write.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * (kFrameBytes + picture::kBmpHeadersSize)));
}

void Write(benchmark::State& state)
{
    std::vector<uint8_t> bytes = FrameBytes();
    // Zero bytes stand in for the BMP headers, making this file as long as the saved picture.
    bytes.insert(bytes.begin(), picture::kBmpHeadersSize, 0);
    const QByteArray path = QFile::encodeName(BenchFolder() + QStringLiteral("/bench-write.bmp"));
    for (auto _ : state) {
        // Opening, truncating and closing are timed with the write. There is no fsync, so the
        // figure does not wait for the disk.
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        // A short write counts as a failure, because it would move fewer bytes than the rate
        // claims.
        if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            state.SkipWithError("write failed");
        ::close(fd);
    }
    ::unlink(path.constData());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

}  // namespace

// Each benchmark is followed by its baseline, and they run in this order. Real time is used
// because file work can block, which CPU time would leave out.
BENCHMARK(CopyFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(Memcpy)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(SaveToFile)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(Write)->Unit(benchmark::kMicrosecond)->UseRealTime();

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // A mistyped flag ends the program here instead of running with unintended settings.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
