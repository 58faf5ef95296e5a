#!/usr/bin/env bash
# Runs clang-tidy (settings in .clang-tidy) over every source file of source/, platform/ and tools/ that the build
# compiles, reading the build's compile_commands.json. Prints each finding, then a count per check, and exits
# non-zero on any finding. Usage: scripts/tidy.sh BUILD_DIR [FOLDER...]   (folders default to source platform tools;
# JOBS=n sets how many files are checked at once, default: every core).
set -euo pipefail

if [[ $# -lt 1 ]]; then
    echo "usage: $0 BUILD_DIR [FOLDER...]" >&2
    exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
shift
folders=("$@")
[[ ${#folders[@]} -gt 0 ]] || folders=(source platform tools)

if [[ ! -f $build/compile_commands.json ]]; then
    echo "tidy: $build/compile_commands.json is missing; configure the build with CMake first" >&2
    exit 2
fi
runner=$(command -v run-clang-tidy || command -v run-clang-tidy-14 || true)
if [[ -z $runner ]]; then
    echo "tidy: run-clang-tidy is not installed (Debian package clang-tidy)" >&2
    exit 2
fi

# run-clang-tidy takes regular expressions on the paths of the database's files: the folders' sources of this
# tree, which leaves out the build folder's generated files.
pattern="^$(python3 -c 'import re, sys; print(re.escape(sys.argv[1]))' "$root")/($(IFS='|'; echo "${folders[*]}"))/"
log=$build/tidy.log
start=$SECONDS
status=0
# -Wno-unknown-warning-option: the database holds GCC's options, some of which clang does not know.
"$runner" -p "$build" -j "${JOBS:-$(nproc)}" -quiet -extra-arg=-Wno-unknown-warning-option "$pattern" \
    >"$log" 2>&1 || status=$?

# The log without colours, the per-file command lines and clang's "N warnings generated" counts.
plain=$(sed 's/\x1b\[[0-9;]*m//g' "$log" | grep -v -E '^(clang-tidy(-[0-9]+)? .* -p=|[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$|Suppressed [0-9]+ warnings|Use -header-filter)' || true)
[[ -z $plain ]] || printf '%s\n' "$plain"
findings=$(printf '%s\n' "$plain" | grep -E '^[^ ].*:[0-9]+:[0-9]+: (warning|error): ' | sort -u || true)
count=$(printf '%s' "$findings" | grep -c . || true)
if [[ $count -gt 0 ]]; then
    echo "=== tidy: findings per check"
    printf '%s\n' "$findings" | grep -oE '\[[a-z0-9.,-]+\]$' | sed -E 's/,-warnings-as-errors//; s/[][]//g' |
        sort | uniq -c | sort -rn
fi
echo "=== tidy: $count findings in ${folders[*]} ($((SECONDS - start)) s; full output in $log)"
if [[ $count -gt 0 || $status -ne 0 ]]; then
    exit 1
fi
