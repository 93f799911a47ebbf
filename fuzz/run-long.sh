#!/usr/bin/env bash
# Long fuzzing run: every target at once for the given seconds (default 600), over the
# corpus in fuzz/corpus/<target> (made by make-corpus.sh when missing, and grown by each
# run). The slower targets run several processes that share their corpus. Prints the
# executions reached per target (summed over its processes); non-zero on any fault.
# Usage: fuzz/run-long.sh [seconds]
set -euo pipefail
source "$(dirname "$0")/common.sh"
seconds=${1:-600}

# Processes per target, so that the slower ones also pass 10^6 executions in the default
# 600 s on a machine of 8 or more cores (10 processes in all).
declare -A workers=([fuzz_inifile]=4 [fuzz_strtoint]=1 [fuzz_picturename]=1 [fuzz_copyframe]=4)

fuzz_build_all
corpus=$fuzz_dir/corpus
for t in "${fuzz_targets[@]}"; do
    [ -d "$corpus/$t" ] || "$fuzz_dir/make-corpus.sh" "$corpus" >/dev/null
done

logs=$fuzz_build/long
rm -rf "$logs"
mkdir -p "$logs"
pids=()
names=()
for t in "${fuzz_targets[@]}"; do
    for ((w = 1; w <= ${workers[$t]}; w++)); do
        fuzz_run "$t" "$corpus/$t" "$seconds" "$logs/$t.$w.log" &
        pids+=($!)
        names+=("$t.$w")
    done
done

declare -A failed=()
for i in "${!pids[@]}"; do
    wait "${pids[$i]}" || failed[${names[$i]%.*}]+=" ${names[$i]}"
done

status=0
for t in "${fuzz_targets[@]}"; do
    total=0
    for ((w = 1; w <= ${workers[$t]}; w++)); do
        total=$((total + $(fuzz_executions "$logs/$t.$w.log" || echo 0)))
    done
    if [ -n "${failed[$t]:-}" ]; then
        status=1
        printf '%-18s FAILED  %12d executions in %d s, %d processes\n' "$t" "$total" "$seconds" "${workers[$t]}"
        for n in ${failed[$t]}; do
            fuzz_report "$logs/$n.log"
        done
    else
        printf '%-18s ok      %12d executions in %d s, %d processes, corpus %d inputs\n' "$t" "$total" "$seconds" \
            "${workers[$t]}" "$(find "$corpus/$t" -type f | wc -l)"
    fi
done
exit $status
