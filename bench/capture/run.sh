#!/usr/bin/env bash
# Runs the burst benchmark: a 70-second 1080p30 H.264 file plays while the
# largest burst (5 a second for 60 seconds) saves into a temporary folder.
# Usage: bench/capture/run.sh [build-dir]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
cache=${OSTREVIN_BENCH_CACHE:-$build/bench-media}
mkdir -p "$cache"
video=$cache/1080p30-70s.mp4
if [ ! -s "$video" ]; then
  gst-launch-1.0 -q videotestsrc num-buffers=2100 pattern=ball \
    ! video/x-raw,width=1920,height=1080,framerate=30/1 \
    ! x264enc speed-preset=ultrafast tune=zerolatency key-int-max=60 ! h264parse \
    ! mp4mux name=mux ! filesink location="$video.part" \
    audiotestsrc num-buffers=3300 ! audioconvert ! avenc_aac ! mux.
  mv "$video.part" "$video"
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$build/bench/capture/burst_bench" "$video" "$out"
