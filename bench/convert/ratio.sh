#!/bin/sh
# Runs the conversion benchmark and prints the medians and their ratio.
# Usage: bench/convert/ratio.sh [build folder] [repetitions]
set -eu
build=${1:-build}
reps=${2:-7}
"$build/bench/convert/bench_convert" --benchmark_repetitions="$reps" --benchmark_report_aggregates_only=true \
    --benchmark_format=csv 2>/dev/null |
awk -F, '
    $1 ~ /_median"$/ { name = $1; gsub(/"|\/real_time_median/, "", name); t[name] = $3; unit = $5 }
    END {
        printf "1080p I420 to BGR, one thread: YuvToBgr %.0f %s, gst_video_converter_frame %.0f %s, ratio %.2f\n", t["YuvToBgr"], unit, t["GstConverter"], unit, t["YuvToBgr"] / t["GstConverter"]
    }'
