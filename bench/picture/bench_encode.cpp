// Encoding one 1080p picture: the writer's whole path from the captured frame to the
// file's bytes (PNG straight from the frame's rows; JPEG from an upright copy) against
// Qt's own QImageWriter writing the same frame with the same settings (PNG: zlib level 1,
// as our encoder's files are about that size), for PNG and JPEG.
//
// Usage: bench_encode FRAME.bgr [benchmark flags]
// FRAME.bgr: one 1920 x 1080 frame, packed BGR rows top-down (ratios.sh makes it).
#include "picture/PictureEncoder.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <cstdio>
#include <cstring>

namespace {

std::shared_ptr<const picture::FrameImage> g_frame;

// The frame as the grabber delivers it: bottom-up, 24-bit.
std::shared_ptr<const picture::FrameImage> LoadFrame(const char* path)
{
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    const QByteArray top = file.readAll();
    const picture::DibHeader header{1920, 1080, 24};
    const auto layout = picture::LayoutFor(header);
    if (!layout || top.size() < 1920 * 1080 * 3)
        return nullptr;
    QByteArray bottomUp(static_cast<qsizetype>(layout->fullSize), '\0');
    for (int y = 0; y < 1080; ++y)
        std::memcpy(bottomUp.data() + size_t{layout->stride} * (1079 - y), top.constData() + size_t{5760} * y, 5760);
    return picture::NewFrameImage(header, *layout, bottomUp.constData(), static_cast<size_t>(bottomUp.size()));
}

QByteArray QtWrite(const QImage& image, const char* format, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    writer.write(image);
    return bytes;
}

void Ours(benchmark::State& state, picture::PictureFormat format)
{
    size_t size = 0;
    for (auto _ : state) {
        const QByteArray bytes = picture::EncodeFrame(*g_frame, format, false, [] {});
        size = static_cast<size_t>(bytes.size());
        benchmark::DoNotOptimize(bytes.constData());
    }
    state.counters["bytes"] = static_cast<double>(size);
}

// The plain operation: Qt's writer on the frame's own pixels (a view of the bottom-up
// BGR rows, turned upright by Qt), with the same quality setting.
void Plain(benchmark::State& state, const char* format, int quality)
{
    const QImage view(g_frame->bits.get(), g_frame->width, g_frame->height, g_frame->stride, QImage::Format_BGR888);
    size_t size = 0;
    for (auto _ : state) {
        const QByteArray bytes = QtWrite(view.mirrored(false, true), format, quality);
        size = static_cast<size_t>(bytes.size());
        benchmark::DoNotOptimize(bytes.constData());
    }
    state.counters["bytes"] = static_cast<double>(size);
}

// Qt's writer alone, on a picture already upright in RGB888 (no frame layout to undo).
void Encoder(benchmark::State& state, const char* format, int quality)
{
    const QImage upright = picture::UprightImage(*g_frame);
    for (auto _ : state) {
        const QByteArray bytes = QtWrite(upright, format, quality);
        benchmark::DoNotOptimize(bytes.constData());
    }
}

void BM_OursPng(benchmark::State& s)
{
    Ours(s, picture::PictureFormat::Png);
}
void BM_QtPng(benchmark::State& s)
{
    Plain(s, "png", 89);
}  // zlib level 1, as the writer's
void BM_OursJpeg(benchmark::State& s)
{
    Ours(s, picture::PictureFormat::Jpeg);
}
void BM_QtJpeg(benchmark::State& s)
{
    Plain(s, "jpeg", picture::kJpegQuality);
}
void BM_EncoderPng(benchmark::State& s)
{
    Encoder(s, "png", 89);
}
void BM_EncoderJpeg(benchmark::State& s)
{
    Encoder(s, "jpeg", picture::kJpegQuality);
}
}  // namespace

BENCHMARK(BM_OursPng)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QtPng)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OursJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QtJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EncoderPng)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EncoderJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FRAME.bgr [benchmark flags]\n", argv[0]);
        return 2;
    }
    g_frame = LoadFrame(argv[1]);
    if (!g_frame) {
        std::fprintf(stderr, "cannot read a 1920 x 1080 BGR frame from %s\n", argv[1]);
        return 2;
    }
    argv[1] = argv[0];
    --argc;
    ++argv;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
