#!/usr/bin/env bash
# Encoding time of one 1080p picture, the window's writer path against Qt's
# QImageWriter with the same settings on the same frame (PNG: zlib level 1), as
# ratios, with the sizes of the files. The frame is frame 90 of the 1080p30 bench
# fixture (SMPTE bars moving), decoded by a plain GStreamer pipeline.
# Usage: bench/picture/ratios.sh [build-dir]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
cache=${OSTREVIN_BENCH_CACHE:-$build/bench-media}
mkdir -p "$cache"
video=$cache/bench-1080p30.mp4
frame=$cache/frame-1080p.bgr
if [ ! -s "$video" ]; then
  gst-launch-1.0 -q videotestsrc num-buffers=300 pattern=smpte horizontal-speed=4 \
    ! video/x-raw,width=1920,height=1080,framerate=30/1 ! videoconvert \
    ! x264enc speed-preset=veryfast bitrate=8000 key-int-max=60 ! mp4mux ! filesink location="$video"
fi
if [ ! -s "$frame" ]; then
  gst-launch-1.0 -q filesrc location="$video" ! decodebin ! videoconvert ! video/x-raw,format=BGR \
    ! identity eos-after=91 ! multifilesink location="$frame.%d" max-files=1
  mv "$(ls "$frame".* | tail -1)" "$frame"
  rm -f "$frame".*
fi
json=$(mktemp)
trap 'rm -f "$json"' EXIT
taskset -c "${OSTREVIN_BENCH_CPU:-0}" "$build/bench/picture/bench_encode" "$frame" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_format=json >"$json"
python3 - "$json" <<'PY'
import json, sys
runs = {b["run_name"].replace("/real_time", ""): b for b in json.load(open(sys.argv[1]))["benchmarks"] if b.get("aggregate_name") == "median"}
t = lambda n: runs[n]["real_time"]
for ours, plain in (("BM_OursPng", "BM_QtPng"), ("BM_OursJpeg", "BM_QtJpeg")):
    print(f"{ours}: {t(ours):.1f} ms, {runs[ours]['bytes']/1e6:.2f} MB; {plain}: {t(plain):.1f} ms, {runs[plain]['bytes']/1e6:.2f} MB; ratio {t(ours)/t(plain):.3f}")
for ours, alone in (("BM_OursPng", "BM_EncoderPng"), ("BM_OursJpeg", "BM_EncoderJpeg")):
    print(f"{ours} against Qt's encoder alone on a ready RGB888 picture ({t(alone):.1f} ms): ratio {t(ours)/t(alone):.3f}")
PY

# JPEG chroma sampling at quality 95, measured with libjpeg's own cjpeg when it is at
# hand (libjpeg-turbo-progs): size and PSNR of 4:2:0 (Qt's writer) against 4:4:4.
if command -v cjpeg >/dev/null && command -v djpeg >/dev/null; then
  work=$(mktemp -d)
  trap 'rm -f "$json"; rm -rf "$work"' EXIT
  python3 - "$frame" "$work/frame.ppm" <<'PY'
import sys
d = open(sys.argv[1], 'rb').read()[:1920 * 1080 * 3]
rgb = bytearray(d)
rgb[0::3], rgb[2::3] = d[2::3], d[0::3]
open(sys.argv[2], 'wb').write(b'P6\n1920 1080\n255\n' + bytes(rgb))
PY
  for s in 2x2 1x1; do
    cjpeg -quality 95 -sample $s -outfile "$work/$s.jpg" "$work/frame.ppm"
    djpeg -outfile "$work/$s.ppm" "$work/$s.jpg"
  done
  python3 - "$work" <<'PY'
import math, os, sys
w = sys.argv[1]
def pixels(p):
    b = open(p, 'rb').read()
    return b[b.index(b'255\n') + 4:]
a = pixels(f'{w}/frame.ppm')
for s, name in (('2x2', '4:2:0'), ('1x1', '4:4:4')):
    c = pixels(f'{w}/{s}.ppm')
    mse = sum((x - y) ** 2 for x, y in zip(a[::7], c[::7])) / len(a[::7])
    print(f"JPEG q95 {name}: {os.path.getsize(f'{w}/{s}.jpg') / 1e3:.0f} kB, PSNR {10 * math.log10(255 * 255 / mse):.1f} dB")
PY
fi
