#!/usr/bin/env bash
# Checks the layer rules over the #include lines of the program's code (source/, platform/, tools/). Prints each
# breach as "file:line: #include ...: rule" and exits 1 when there is one, 0 when there is none.
#
# The layers, bottom-up; each folder is one CMake target and may include only the folders named here:
#   source/base      base only: nothing else of ours.
#   source/epg       epg and base.
#   source/files     files, epg and base (never views, capture or shell).
#   source/views     views, epg and base (never files, capture or shell).
#   source/capture   capture, files, epg and base (never views or shell).
#   platform/dvbcore dvbcore, base, and of the capture folder only the capture contract DVBCore.h.
#   tools/           anything below the window (never shell).
#   source/shell     anything of the program (the window, TForm1 and every UMain*.cpp).
# Across them:
#   - Only source/shell includes Qt (<Q...>, <Qt...>) or UMain.h; everything below it does without.
#   - Test hooks and fakes live in tests/ only: no file of the program includes a header of tests/, and none is
#     named *Fake*, *Stub* or *Mock*.
#   - A folder of the program that is in no layer here fails the check until it is given one.
# "Ours" are the headers in these folders and in tests/, bench/ and fuzz/ (listed afresh each run). A quoted
# include is looked up beside the including file first, then by its file name among ours; an include that names
# none of ours (the standard library, system and generated headers) is left alone.
#
# Usage: scripts/check-layers.sh [SOURCE_ROOT]   (default: the checkout this script is in)
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

# The layer a path (relative to the root) belongs to; empty for a path in no layer.
layer_of() {
    case $1 in
    source/base/*) echo base ;;
    source/epg/*) echo epg ;;
    source/files/*) echo files ;;
    source/views/*) echo views ;;
    source/capture/*) echo capture ;;
    source/shell/*) echo shell ;;
    platform/dvbcore/*) echo dvbcore ;;
    tools/*) echo tools ;;
    tests/*) echo tests ;;
    bench/*) echo bench ;;
    fuzz/*) echo fuzz ;;
    *) echo "" ;;
    esac
}

# The layers of ours each layer may include.
declare -A allowed=(
    [base]="base"
    [epg]="epg base"
    [files]="files epg base"
    [views]="views epg base"
    [capture]="capture files epg base"
    [dvbcore]="dvbcore base"
    [tools]="tools capture files views epg base dvbcore"
    [shell]="shell capture files views epg base"
)
# Single headers a layer may include from a layer it may not include otherwise.
declare -A allowed_files=(
    [dvbcore]="source/capture/DVBCore.h"
)

# Our headers by file name: name -> the paths that carry it (one per line).
declare -A headers=()
while IFS= read -r path; do
    path=${path#./}
    name=${path##*/}
    headers[$name]+="$path"$'\n'
done < <(find source platform tools tests bench fuzz -type f \( -name '*.h' -o -name '*.hpp' \) 2>/dev/null | sort)

qt_include='<Q[A-Za-z0-9_]*(/[^>]*)?>'
named_include='["<]([^">]+)[">]'
failures=0
fail() {
    echo "$*" >&2
    failures=$((failures + 1))
}

contains() { # contains WORD LIST
    local word
    for word in $2; do [ "$word" = "$1" ] && return 0; done
    return 1
}

# Where a quoted include of `file` names one of ours: the paths, one per line (none: not ours).
resolve() {
    local file=$1 included=$2 beside
    beside=$(realpath -m --relative-to=. "$(dirname "$file")/$included")
    if [ -f "$beside" ]; then
        echo "$beside"
    elif [ -n "${headers[${included##*/}]:-}" ]; then
        printf '%s' "${headers[${included##*/}]}"
    fi
}

while IFS= read -r file; do
    file=${file#./}
    layer=$(layer_of "$file")
    if [ -z "$layer" ] || [ -z "${allowed[$layer]:-}" ]; then
        fail "$file: in no layer of scripts/check-layers.sh; give its folder a layer there"
        continue
    fi
    case ${file##*/} in
    *Fake* | *Stub* | *Mock*) fail "$file: a fake, stub or mock outside tests/ (test code lives in tests/)" ;;
    esac
    while IFS= read -r hit; do
        line=${hit%%:*}
        text=${hit#*:}
        text=${text%%//*}
        text=${text%"${text##*[![:space:]]}"}
        if [[ $text =~ $qt_include ]] && [ "$layer" != shell ]; then
            fail "$file:$line: $text: Qt below the window (only source/shell includes Qt)"
            continue
        fi
        [[ $text =~ $named_include ]] || continue
        included=${BASH_REMATCH[1]}
        if [ "${included##*/}" = UMain.h ] && [ "$layer" != shell ]; then
            fail "$file:$line: $text: UMain.h below the window (only source/shell includes it)"
            continue
        fi
        # Angle brackets: ours only when the name is one of our headers' file names.
        if [[ $text == *\<* ]] && [ -z "${headers[${included##*/}]:-}" ]; then continue; fi
        while IFS= read -r target; do
            [ -n "$target" ] || continue
            target_layer=$(layer_of "$target")
            [ -n "$target_layer" ] || continue
            if contains "$target_layer" "${allowed[$layer]}" || contains "$target" "${allowed_files[$layer]:-}"; then
                continue
            fi
            if [ "$target_layer" = tests ] || [ "$target_layer" = bench ] || [ "$target_layer" = fuzz ]; then
                fail "$file:$line: $text: includes test code ($target); test hooks and fakes live in tests/ only"
            else
                fail "$file:$line: $text: $layer may not include $target_layer ($target); $layer includes only:" \
                    "${allowed[$layer]}${allowed_files[$layer]:+ and ${allowed_files[$layer]}}"
            fi
        done < <(resolve "$file" "$included")
    done < <(grep -nE '^[[:space:]]*#[[:space:]]*include' "$file" | sed -E 's/^([0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]*/\1:#include /')
done < <(find source platform tools -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' -o -name '*.inc' \) | sort)

if [ "$failures" -gt 0 ]; then
    echo "check-layers: $failures breach(es) of the layer rules" >&2
    exit 1
fi
echo "check-layers: every include keeps to the layers"
