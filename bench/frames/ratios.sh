#!/bin/sh
# Runs the frame-path benchmarks and prints each figure against its baseline, from
# the medians of several repetitions.
# Usage: bench/frames/ratios.sh [build folder] [folder for the picture files] [repetitions]
set -eu
build=${1:-build}
folder=${2:-$build}
reps=${3:-7}

QT_QPA_PLATFORM=offscreen OSTREVIN_BENCH_DIR="$folder" "$build/bench/frames/bench_frames" \
    --benchmark_repetitions="$reps" --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null |
awk -F, '
    $1 ~ /_median"$/ { name = $1; gsub(/"|\/real_time_median/, "", name); t[name] = $3; unit = $5 }
    END {
        printf "CopyFrameToBitmap 1080p  %9.1f %s   memcpy  %9.1f %s   ratio %.2f (target <= 1.3)\n", t["CopyFrame"], unit, t["Memcpy"], unit, t["CopyFrame"] / t["Memcpy"]
        printf "SaveToFile 1080p         %9.1f %s   write() %9.1f %s   ratio %.2f (target <= 1.2)\n", t["SaveToFile"], unit, t["Write"], unit, t["SaveToFile"] / t["Write"]
    }'
