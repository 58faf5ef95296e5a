#!/bin/sh
# Runs every fuzz target of a fuzz build (configured with -DORBILISTA_FUZZ=ON), that is every fuzz_* program in
# BUILD_DIR/fuzz but the seed maker, for SECONDS each, each from a fresh copy of its seed corpus. Builds nothing.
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

status=0
for target in $targets; do
    program="$build/fuzz/$target"
    seeds="$build/fuzz/seeds/$target"
    if [ ! -x "$program" ] || [ ! -d "$seeds" ]; then
        echo "$target: $program or its seeds are missing; build with -DORBILISTA_FUZZ=ON first" >&2
        exit 2
    fi
    corpus="$work/$target"
    artifacts="$build/fuzz/artifacts/$target"
    mkdir -p "$corpus" "$artifacts"
    cp "$seeds"/* "$corpus"/
    # The target's dictionary, when it has one, as the only positional argument.
    set --
    if [ -f "$build/fuzz/dicts/$target.dict" ]; then set -- "-dict=$build/fuzz/dicts/$target.dict"; fi
    echo "== $target: $seconds s from $(ls "$corpus" | wc -l) seeds"
    if "$program" "$corpus" "$@" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
        -artifact_prefix="$artifacts/" -print_final_stats=1 >"$work/$target.log" 2>&1; then
        grep -E '^stat::(number_of_executed_units|average_exec_per_sec|new_units_added)|^Done' "$work/$target.log"
    else
        echo "$target: FAILED; the input is in $artifacts/" >&2
        tail -n 60 "$work/$target.log" >&2
        status=1
    fi
done
exit $status
