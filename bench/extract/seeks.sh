#!/usr/bin/env bash
# Whole-program benchmark of the seeks of `ostrevin extract` over long gaps: each
# selection run with seeks (the default) and read through (OSTREVIN_EXTRACT_SEEK_GAP=off),
# in one run on the same machine, with a plain GStreamer decode of the same file as the
# reference (gst-launch-1.0 filesrc ! decodebin ! fakesink, every frame decoded):
#  - --at near the end of a generated 60-minute 1080p30 H.264 file;
#  - --every 60 on a generated 10-minute 1080p30 H.264 file;
#  - --every T for a few short T on the 10-minute file, seeking over every gap
#    (OSTREVIN_EXTRACT_SEEK_GAP=0) against reading through: where seeking starts to pay.
# Prints wall times (medians of RUNS runs, one for the read-through runs of the 60-minute
# file), the ratios, and the load (uptime) before each figure.
# Usage: bench/extract/seeks.sh [build-dir] [runs (3)]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-3}
ostrevin=$build/ostrevin
cache=${OSTREVIN_BENCH_CACHE:-$build/bench-media}
mkdir -p "$cache"
tags='-vf scale=out_color_matrix=bt709:out_range=tv,format=yuv420p -colorspace bt709 -color_primaries bt709 -color_trc bt709 -color_range tv'
work=$(mktemp -d "$build/bench-seeks.XXXXXX")
trap 'rm -rf "$work"' EXIT

# One minute encoded (a key frame every 2 s), copied N times into one file.
minute=$cache/extract-1080p30-1min-bt709.mkv
if [ ! -s "$minute" ]; then
  ffmpeg -v error -y -f lavfi -i testsrc2=size=1920x1080:rate=30:duration=60 $tags \
    -c:v libx264 -preset veryfast -b:v 8M -g 60 "$minute.part.mkv"
  mv "$minute.part.mkv" "$minute"
fi
minutes() {
  local n=$1 out=$2
  if [ ! -s "$out" ]; then
    for ((i = 0; i < n; i++)); do echo "file '$minute'"; done >"$work/list.txt"
    ffmpeg -v error -y -f concat -safe 0 -i "$work/list.txt" -c copy "$out.part.mkv"
    mv "$out.part.mkv" "$out"
  fi
}
ten=$cache/extract-1080p30-10min-bt709.mkv
sixty=$cache/extract-1080p30-60min-bt709.mkv  # the file bench/extract/run.sh --long uses
minutes 10 "$ten"
minutes 60 "$sixty"

wall() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}
median() { sort -g | awk '{a[NR]=$1} END{print (NR%2)? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
load() { uptime | sed 's/.*load average: /load /'; }

# extract FILE RUNS GAP ARGS...: the median wall time of RUNS runs.
extract() {
  local file=$1 n=$2 gap=$3
  shift 3
  local times=()
  for ((i = 0; i < n; i++)); do
    rm -rf "$work/out" && mkdir -p "$work/out"
    times+=("$(OSTREVIN_EXTRACT_SEEK_GAP=$gap wall "$ostrevin" extract "$file" --out "$work/out" "$@")")
  done
  printf '%s\n' "${times[@]}" | median
}

compare() {  # compare LABEL FILE RUNS THROUGH-RUNS GAP ARGS...
  local label=$1 file=$2 seek_runs=$3 through_runs=$4 gap=$5
  shift 5
  echo "$label ($(load))"
  local seeking through
  seeking=$(extract "$file" "$seek_runs" "$gap" "$@")
  local files
  files=$(ls "$work/out" | wc -l)
  through=$(extract "$file" "$through_runs" off "$@")
  printf '  with seeks %.2f s, read through %.2f s (%d pictures); read-through/seeks %.1f\n' \
    "$seeking" "$through" "$files" "$(echo "$through / $seeking" | bc -l)"
}

echo "plain decode, 10 min ($(load))"
plain=$(wall gst-launch-1.0 -q filesrc location="$ten" ! decodebin ! fakesink)
printf '  gst-launch decodebin ! fakesink %.2f s\n' "$plain"
compare "--every 60, 10 min 1080p30" "$ten" "$runs" "$runs" "" --every 60 --format png
compare "--at 59:30 and 59:59, 60 min 1080p30" "$sixty" "$runs" 1 "" --at 59:30 --at 59:59 --format png
for step in 1 2 4; do
  compare "--every $step, 10 min 1080p30, a seek over every gap" "$ten" 1 1 0 --every "$step" --format jpg
done
