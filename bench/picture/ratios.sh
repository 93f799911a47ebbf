#!/usr/bin/env bash
# Encoding time of one 1080p picture, ours against Qt's QImageWriter, as ratios;
# and the PNG levels' times and sizes. The frame is frame 90 of the 1080p30 bench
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
    print(f"{ours}: {t(ours):.1f} ms, {runs[ours]['bytes']/1e6:.2f} MB; {plain}: {t(plain):.1f} ms; ratio {t(ours)/t(plain):.3f}")
for level in range(10):
    n = f"BM_QtPngLevel/{level}"
    print(f"PNG level {level}: {t(n):6.1f} ms  {runs[n]['bytes']/1e6:6.2f} MB")
PY
