#!/usr/bin/env bash
# CI gate for the fuzz targets: builds them, then runs each over its seed corpus plus
# 30 seconds of fresh input, all at once. Prints the executions per target and
# exits non-zero on any crash, leak, timeout or sanitizer report.
# Usage: fuzz/run-ci.sh [seconds]   (default 30)
set -euo pipefail
source "$(dirname "$0")/common.sh"
seconds=${1:-30}

fuzz_build_all
"$fuzz_dir/make-corpus.sh" "$fuzz_build/seeds" >/dev/null

# A fresh working copy of the seeds, so every CI run starts from the same corpus.
work=$fuzz_build/ci
rm -rf "$work"
pids=()
for t in "${fuzz_targets[@]}"; do
    mkdir -p "$work/corpus/$t"
    cp "$fuzz_build/seeds/$t/." "$work/corpus/$t/" -r
    fuzz_run "$t" "$work/corpus/$t" "$seconds" "$work/$t.log" &
    pids+=($!)
done

status=0
for i in "${!fuzz_targets[@]}"; do
    t=${fuzz_targets[$i]}
    if wait "${pids[$i]}"; then
        printf '%-18s ok      %12s executions\n' "$t" "$(fuzz_executions "$work/$t.log")"
    else
        status=1
        printf '%-18s FAILED  %12s executions (log %s)\n' "$t" "$(fuzz_executions "$work/$t.log")" "$work/$t.log"
        fuzz_report "$work/$t.log"
    fi
done
exit $status
