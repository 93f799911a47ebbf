#pragma once

#include <QString>
#include <functional>

// Frames that show their own number, for clips whose pictures a test must tell apart:
// eight columns side by side, bit k of the number in column k (bit 0 left), a set bit
// a black upper half over a white lower half, a clear bit the other way round. The
// pattern survives any codec's loss, scaling and colour conversion.
namespace FrameNumbers {

// An ffmpeg lavfi source of such frames: the given size ("160x120"), rate and length,
// in 4:2:0; frame n shows n / hold (modulo 256).
QString ffmpegSource(const QString& size, int rate, int seconds, int hold = 1);

// The number a width x height picture shows, green(x, y) being the green level of its
// pixel x, y (y counted from the top); -1 when it shows none.
int read(int width, int height, const std::function<int(int x, int y)>& green);

}  // namespace FrameNumbers
