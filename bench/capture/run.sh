#!/usr/bin/env bash
# Runs the burst benchmark: a 130-second 1080p30 H.264 file plays for 60 seconds
# without a burst, then for 60 seconds while the largest burst (5 a second for 60
# seconds) saves into a temporary folder; the frame stream of both periods is
# reported side by side.
# Usage: bench/capture/run.sh [build-dir] [bmp|png|jpg] [cpu list for taskset]
# With xvfb-run at hand the real window runs on Xvfb (xcb); otherwise offscreen.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
format=${2:-bmp}
cpus=${3:-}
cache=${OSTREVIN_BENCH_CACHE:-$build/bench-media}
mkdir -p "$cache"
video=$cache/1080p30-130s.mp4
if [ ! -s "$video" ]; then
  gst-launch-1.0 -q videotestsrc num-buffers=3900 pattern=ball \
    ! video/x-raw,width=1920,height=1080,framerate=30/1 \
    ! x264enc speed-preset=ultrafast tune=zerolatency key-int-max=60 ! h264parse \
    ! mp4mux name=mux ! filesink location="$video.part" \
    audiotestsrc num-buffers=5700 ! audioconvert ! avenc_aac ! mux.
  mv "$video.part" "$video"
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cmd=("$build/bench/capture/burst_bench" "$video" "$out" "$format" 30)
[ -n "$cpus" ] && cmd=(taskset -c "$cpus" "${cmd[@]}")
if command -v xvfb-run >/dev/null; then
  QT_QPA_PLATFORM=xcb xvfb-run -a "${cmd[@]}"
else
  "${cmd[@]}"
fi
du -sh "$out" | cut -f1 | sed 's/^/folder size:                 /'
