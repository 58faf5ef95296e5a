#!/bin/sh
# Runs every fuzz target of a fuzz build (configured with -DORBILISTA_FUZZ=ON), that is every fuzz_* program in
# BUILD_DIR/fuzz but the seed maker, for SECONDS each, each from a fresh copy of its seed corpus, as many side by
# side as there are processors. Builds nothing.
# Exits non-zero when a target crashes, hangs or reports a sanitizer error; the input that did it is kept in
# BUILD_DIR/fuzz/artifacts/<target>/.
# Usage: fuzz/run.sh BUILD_DIR SECONDS
set -u

if [ $# -ne 2 ]; then
    echo "usage: $0 BUILD_DIR SECONDS" >&2
    exit 2
fi
build=$1
seconds=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/orbilista-fuzz.XXXXXX") || exit 2
trap 'rm -rf "$work"' EXIT

targets=
for program in "$build"/fuzz/fuzz_*; do
    target=$(basename "$program")
    if [ -f "$program" ] && [ -x "$program" ] && [ "$target" != fuzz_seeds ]; then
        targets="$targets $target"
    fi
done
if [ -z "$targets" ]; then
    echo "$0: no fuzz targets in $build/fuzz; build with -DORBILISTA_FUZZ=ON first" >&2
    exit 2
fi

# One target's run, its report in $work/<target>.out and its verdict in $work/<target>.failed when it failed.
run_target() {
    target=$1
    program="$build/fuzz/$target"
    corpus="$work/$target"
    artifacts="$build/fuzz/artifacts/$target"
    mkdir -p "$corpus" "$artifacts"
    cp "$build/fuzz/seeds/$target"/* "$corpus"/
    # The target's dictionary, when it has one, as the only positional argument.
    set --
    if [ -f "$build/fuzz/dicts/$target.dict" ]; then set -- "-dict=$build/fuzz/dicts/$target.dict"; fi
    {
        echo "== $target: $seconds s from $(ls "$corpus" | wc -l) seeds"
        if "$program" "$corpus" "$@" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
            -artifact_prefix="$artifacts/" -print_final_stats=1 >"$work/$target.log" 2>&1; then
            grep -E '^stat::(number_of_executed_units|average_exec_per_sec|new_units_added)|^Done' "$work/$target.log"
        else
            echo "$target: FAILED; the input is in $artifacts/"
            tail -n 60 "$work/$target.log"
            : >"$work/$target.failed"
        fi
    } >"$work/$target.out" 2>&1
}

for target in $targets; do
    if [ ! -x "$build/fuzz/$target" ] || [ ! -d "$build/fuzz/seeds/$target" ]; then
        echo "$target: $build/fuzz/$target or its seeds are missing; build with -DORBILISTA_FUZZ=ON first" >&2
        exit 2
    fi
done
# The targets run side by side, as many at a time as there are processors (JOBS overrides), each a single
# process; their reports follow in order once all are done.
jobs=${JOBS:-$(nproc 2>/dev/null || echo 1)}
running=0
for target in $targets; do
    run_target "$target" &
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then
        wait
        running=0
    fi
done
wait
status=0
for target in $targets; do
    if [ -f "$work/$target.failed" ]; then
        cat "$work/$target.out" >&2
        status=1
    else
        cat "$work/$target.out"
    fi
done
exit $status
