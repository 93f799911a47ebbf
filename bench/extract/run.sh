#!/usr/bin/env bash
# Whole-program benchmark of `ostrevin extract` against ffmpeg's command line, in one run
# on the same machine, into the same kind of folder (one under the build folder):
#  - a generated 10 s 1080p30 H.264 file, every frame to PNG and to BMP, with
#    `ostrevin extract FILE --all --format png|bmp` and `ffmpeg -i FILE DIR/%04d.png|bmp`,
#    medians of RUNS runs: wall time ratio, total size of each set of files, and the PSNR of
#    every picture of ours against ffmpeg's decode of the same frame;
#  - with --long: one frame in 30 of a generated 60-minute 1080p30 file, with the largest
#    resident size (GNU time's maximum RSS).
# Usage: bench/extract/run.sh [build-dir] [runs (5); 0: only --long] [--long]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-5}
long=${3:-}
ostrevin=$build/ostrevin
cache=${OSTREVIN_BENCH_CACHE:-$build/bench-media}
mkdir -p "$cache"
# BT.709, limited range, and tagged so: a decoder that reads the tags (ffmpeg does)
# and one that assumes BT.709 for HD (GStreamer does) agree on the colours.
tags='-vf scale=out_color_matrix=bt709:out_range=tv,format=yuv420p -colorspace bt709 -color_primaries bt709 -color_trc bt709 -color_range tv'
video=$cache/extract-1080p30-10s-bt709.mp4
if [ ! -s "$video" ]; then
  ffmpeg -v error -y -f lavfi -i testsrc2=size=1920x1080:rate=30:duration=10 $tags \
    -c:v libx264 -preset medium -b:v 8M -g 60 "$video.part.mp4"
  mv "$video.part.mp4" "$video"
fi
work=$(mktemp -d "$build/bench-extract.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Prints the wall time of one command in seconds.
wall() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}
median() { sort -g | awk '{a[NR]=$1} END{print (NR%2)? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }

kinds=(png bmp)
[ "$runs" -gt 0 ] || kinds=()  # 0 runs: only the --long part
for kind in "${kinds[@]}"; do
  ours=()
  theirs=()
  for ((i = 0; i < runs; i++)); do
    rm -rf "$work/ours" "$work/ffmpeg"
    mkdir -p "$work/ours" "$work/ffmpeg"
    sync
    ours+=("$(wall "$ostrevin" extract "$video" --all --format "$kind" --out "$work/ours")")
    sync
    theirs+=("$(wall ffmpeg -v error -i "$video" "$work/ffmpeg/%04d.$kind")")
  done
  o=$(printf '%s\n' "${ours[@]}" | median)
  t=$(printf '%s\n' "${theirs[@]}" | median)
  no=$(ls "$work/ours" | wc -l)
  nt=$(ls "$work/ffmpeg" | wc -l)
  so=$(du -sb "$work/ours" | cut -f1)
  st=$(du -sb "$work/ffmpeg" | cut -f1)
  # PSNR of each of our pictures against ffmpeg's picture of the same frame (RGB).
  ffmpeg -v error -i "$work/ours/%04d.$kind" -i "$work/ffmpeg/%04d.$kind" \
    -lavfi "[0:v]format=rgb24[a];[1:v]format=rgb24[b];[a][b]psnr=stats_file=$work/psnr.log" -f null -
  psnr=$(awk '{for(i=1;i<=NF;i++) if ($i ~ /^psnr_avg:/) {split($i,p,":"); v=p[2]; if (v=="inf") v=99; s+=v; if (min==""||v<min) min=v; n++}} END{printf "mean %.2f dB, min %.2f dB over %d pictures", s/n, min, n}' "$work/psnr.log")
  printf '%s: ostrevin %.2f s (%d files, %.1f MB), ffmpeg %.2f s (%d files, %.1f MB); ffmpeg/ostrevin time %.2f; PSNR %s\n' \
    "$kind" "$o" "$no" "$(echo "$so / 1000000" | bc -l)" "$t" "$nt" "$(echo "$st / 1000000" | bc -l)" \
    "$(echo "$t / $o" | bc -l)" "$psnr"
done

if [ "$long" = "--long" ]; then
  long_video=$cache/extract-1080p30-60min-bt709.mkv
  if [ ! -s "$long_video" ]; then
    # One minute encoded, then copied 60 times into one file (stream copy, continuous times).
    minute=$cache/extract-1080p30-1min-bt709.mkv
    ffmpeg -v error -y -f lavfi -i testsrc2=size=1920x1080:rate=30:duration=60 $tags \
      -c:v libx264 -preset veryfast -b:v 8M -g 60 "$minute"
    for ((i = 0; i < 60; i++)); do echo "file '$minute'"; done >"$work/list.txt"
    ffmpeg -v error -y -f concat -safe 0 -i "$work/list.txt" -c copy "$long_video.part.mkv"
    mv "$long_video.part.mkv" "$long_video"
  fi
  rm -rf "$work/long"
  mkdir -p "$work/long"
  /usr/bin/time -f '%e s, max resident %M KiB' -o "$work/time.txt" \
    "$ostrevin" extract "$long_video" --every-frame 30 --format png --out "$work/long" >/dev/null 2>&1
  printf 'one in 30 of 60 min 1080p30 to PNG: %d files, %s\n' "$(ls "$work/long" | wc -l)" "$(cat "$work/time.txt")"
fi
