// One 1080p I420 frame to 24-bit BGR, on one thread:
//  - YuvToBgr: the frame copy's conversion (bottom-up rows, as the picture keeps them);
//  - GstConverter: GStreamer's own gst_video_converter_frame (what videoconvert runs),
//    one thread, top-down rows, same matrix and range (BT.709, limited).
// bench/convert/ratio.sh prints the ratio of the medians.

#include "picture/YuvToBgr.h"

#include <benchmark/benchmark.h>
#include <gst/video/video.h>

#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// The 32-bit arithmetic wraps, and the top byte, taken modulo 220 and raised by 16, gives values
// from 16 to 235. Seed 1 steps to 1015568748, whose top byte is 60, so the first value is 76.
// Equal seeds give equal bytes, which keeps runs comparable.
std::vector<uint8_t> Noise(size_t bytes, uint32_t seed)
{
    std::vector<uint8_t> data(bytes);
    for (uint8_t& value : data) {
        seed = seed * 1664525u + 1013904223u;
        value = static_cast<uint8_t>(16 + (seed >> 24) % 220);
    }
    return data;
}

// The inner call needs its picture:: qualifier, as the bare name means this benchmark. Buffers are
// made before the loop, so only the conversion is timed.
void YuvToBgr(benchmark::State& state)
{
    const std::vector<uint8_t> y = Noise(size_t{kWidth} * kHeight, 1);
    // Chroma is halved both ways: 960 x 540, or 518400 bytes a plane.
    const std::vector<uint8_t> u = Noise(size_t{kWidth / 2} * (kHeight / 2), 2);
    const std::vector<uint8_t> v = Noise(size_t{kWidth / 2} * (kHeight / 2), 3);
    picture::YuvPlanes planes;
    planes.layout = picture::YuvLayout::I420;
    planes.matrix = picture::YuvMatrix::Bt709;
    planes.width = kWidth;
    planes.height = kHeight;
    // These are bare pointers, so y, u and v must outlive the loop.
    planes.plane[0] = y.data();
    planes.plane[1] = u.data();
    planes.plane[2] = v.data();
    planes.stride[0] = kWidth;
    planes.stride[1] = kWidth / 2;
    planes.stride[2] = kWidth / 2;
    const size_t stride = picture::BgrRowBytes(kWidth);
    std::vector<uint8_t> out(stride * kHeight);
    for (auto _ : state) {
        picture::YuvToBgr(planes, out.data(), stride);
        // Without these two barriers the optimiser could drop writes that nothing reads.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(YuvToBgr)->Unit(benchmark::kMicrosecond)->UseRealTime();

void GstConverter(benchmark::State& state)
{
    GstVideoInfo in;
    GstVideoInfo out;
    gst_video_info_set_format(&in, GST_VIDEO_FORMAT_I420, kWidth, kHeight);
    gst_video_info_set_format(&out, GST_VIDEO_FORMAT_BGR, kWidth, kHeight);
    // Setting the format fills in default colorimetry, so the overrides come after it and before
    // the converter is built from both infos.
    gst_video_colorimetry_from_string(&in.colorimetry, "bt709");
    gst_video_colorimetry_from_string(&out.colorimetry, "sRGB");
    GstBuffer* source = gst_buffer_new_allocate(nullptr, GST_VIDEO_INFO_SIZE(&in), nullptr);
    GstBuffer* target = gst_buffer_new_allocate(nullptr, GST_VIDEO_INFO_SIZE(&out), nullptr);
    {
        const std::vector<uint8_t> noise = Noise(GST_VIDEO_INFO_SIZE(&in), 4);
        gst_buffer_fill(source, 0, noise.data(), noise.size());
    }
    // The converter takes ownership of the options, so they are not freed here.
    GstStructure* options = gst_structure_new("options", GST_VIDEO_CONVERTER_OPT_THREADS, G_TYPE_UINT, 1u, nullptr);
    GstVideoConverter* converter = gst_video_converter_new(&in, &out, options);
    GstVideoFrame inFrame;
    GstVideoFrame outFrame;
    // Mapping once keeps its cost out of the timed loop.
    gst_video_frame_map(&inFrame, &in, source, GST_MAP_READ);
    gst_video_frame_map(&outFrame, &out, target, GST_MAP_WRITE);
    for (auto _ : state) {
        gst_video_converter_frame(converter, &inFrame, &outFrame);
        benchmark::ClobberMemory();
    }
    gst_video_frame_unmap(&outFrame);
    gst_video_frame_unmap(&inFrame);
    gst_video_converter_free(converter);
    gst_buffer_unref(target);
    gst_buffer_unref(source);
}
BENCHMARK(GstConverter)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    // Takes GStreamer's own options out of argv before the benchmark library parses the rest.
    gst_init(&argc, &argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
