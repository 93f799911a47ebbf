#!/usr/bin/env bash
# Seek and frame-step latency in the real window (Xvfb, xcb) against a plain playbin's
# accurate seek on the same file in the same run. The file: 20 s of moving 1080p30
# H.264 (4:2:0, x264's medium preset, three B-frames, no scene-cut key frames: a key frame every 250 frames: frames 0,
# 250 and 500) with AAC sound. Targets: frames 249 and 499 (249 after a key frame), 125,
# 375, 260, 30; each seek is followed by STEPS steps forward, a seek back to it and
# STEPS steps back.
# Usage: bench/seek/run.sh [build-dir] [rounds] [steps] [cpu list for taskset]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
rounds=${2:-3}
steps=${3:-8}
cpus=${4:-}
cache=${OSTREVIN_BENCH_CACHE:-$build/bench-media}
mkdir -p "$cache"
video=$cache/1080p30-gop250.mp4
if [ ! -s "$video" ]; then
  gst-launch-1.0 -q -e videotestsrc num-buffers=600 pattern=smpte horizontal-speed=4 \
    ! video/x-raw,width=1920,height=1080,framerate=30/1 ! videoconvert ! video/x-raw,format=I420 \
    ! x264enc speed-preset=medium bframes=3 key-int-max=250 option-string=scenecut=0 bitrate=8000 threads=4 ! h264parse \
    ! mp4mux name=mux ! filesink location="$video.part" \
    audiotestsrc num-buffers=938 samplesperbuffer=1024 wave=sine ! audio/x-raw,rate=48000,channels=2 \
    ! audioconvert ! avenc_aac ! mux.
  mv "$video.part" "$video"
fi
driver=$build/bench/seek/ostrevin_seek_driver
[ -x "$driver" ] || { echo "$driver not found: build it (ninja -C $build ostrevin_seek_driver)" >&2; exit 1; }
out=$(mktemp)
trap 'rm -f "$out"' EXIT
cmd=("$driver" "$video" 30 "$rounds" "$steps" 249 125 499 375 260 30)
[ -n "$cpus" ] && cmd=(taskset -c "$cpus" "${cmd[@]}")
export OSTREVIN_AUDIO_SINK=${OSTREVIN_AUDIO_SINK:-fakesink}
QT_QPA_PLATFORM=xcb xvfb-run -a "${cmd[@]}" >"$out"
echo "load: $(uptime)"
python3 - "$out" <<'PY'
import statistics, sys
rows = [line.split() for line in open(sys.argv[1])]
figures = {}
for row in rows:
    if len(row) == 3:
        figures.setdefault(row[0], []).append(float(row[1]))
for name in ("plain", "seek", "forward", "back"):
    values = figures.get(name, [])
    failed = sum(1 for v in values if v < 0)
    ok = [v for v in values if v >= 0]
    if ok:
        print("%-8s n=%3d  median %8.2f ms  worst %8.2f ms%s" % (name, len(values), statistics.median(ok), max(ok),
              "  (%d without a frame)" % failed if failed else ""))
pairs = [(float(a[1]), float(b[1])) for a, b in zip(rows, rows[1:]) if a[0] == "plain" and b[0] == "seek"]
if pairs:
    print("seek / plain accurate seek: ratio of medians %.2f, median of paired ratios %.2f" % (
        statistics.median(figures["seek"]) / statistics.median(figures["plain"]),
        statistics.median(s / p for p, s in pairs if p > 0)))
for row in rows:
    if row and row[0] == "missteps":
        print("steps that did not move by exactly one frame:", row[1])
PY
