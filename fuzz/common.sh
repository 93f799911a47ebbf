# Shared by run-ci.sh and run-long.sh: the targets, building them, running one fuzzer
# process and reading its figures. Sourced, not run.

fuzz_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
fuzz_build=${FUZZ_BUILD:-$fuzz_dir/build}
fuzz_targets=(fuzz_inifile fuzz_strtoint fuzz_picturename fuzz_copyframe fuzz_streamrange fuzz_deflate)

# Aborts on the first report: UndefinedBehaviorSanitizer is built not to recover, and
# leaks count as faults.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

fuzz_build_all() {
    cmake -S "$fuzz_dir" -B "$fuzz_build" -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    ninja -C "$fuzz_build" "${fuzz_targets[@]}"
}

# The frame copy may legitimately build a 1 GiB image (a 16384 x 16384 frame of 32
# bits), so its memory limit leaves room for that next to the buffer.
fuzz_options() {
    local target=$1
    local options=(-timeout=60 -print_final_stats=1)
    case $target in
        fuzz_copyframe) options+=(-rss_limit_mb=4096) ;;
        *) options+=(-rss_limit_mb=2048) ;;
    esac
    echo "${options[@]}"
}

# fuzz_run TARGET CORPUS SECONDS LOG: one fuzzer process over CORPUS (which it grows);
# a crash, leak, timeout or sanitizer report leaves its input in
# $fuzz_build/artifacts/TARGET/ and a non-zero status.
fuzz_run() {
    local target=$1 corpus=$2 seconds=$3 log=$4
    mkdir -p "$corpus" "$fuzz_build/artifacts/$target"
    # shellcheck disable=SC2046
    "$fuzz_build/$target" $(fuzz_options "$target") -max_total_time="$seconds" \
        -artifact_prefix="$fuzz_build/artifacts/$target/" "$corpus" >"$log" 2>&1
}

# Executions a finished fuzzer process reports in its log.
fuzz_executions() {
    local n
    n=$(sed -n 's/^stat::number_of_executed_units: *//p' "$1" 2>/dev/null | tail -1)
    echo "${n:-0}"
}

# The end of a log without the fuzzer's progress lines: the report and the input.
fuzz_report() {
    grep -v -E '^#[0-9]+[[:space:]]+(NEW|REDUCE|pulse|INITED|RELOAD|DONE)|^[[:space:]]+NEW_FUNC|^INFO:' "$1" | tail -60
}
