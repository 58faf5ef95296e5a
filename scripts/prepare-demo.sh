#!/usr/bin/env bash
# Prepares the demo program folder beside the built executable: the settings file and the capture settings
# (each only when missing, so a user's changes survive), the data folder, and a recording of the demo
# provider's guide written now, so that its week of programmes starts today.
set -euo pipefail
bin=${1:?usage: prepare-demo.sh PROGRAM_FOLDER}
here=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$bin/orbilista" "$bin/recordings"
"$bin/tsgen" --demo --passes 1 -o "$bin/recordings/canal-demo.ts"
if [ ! -f "$bin/Orbilista.ini" ]; then
    cp "$here/demo/Orbilista.ini" "$bin/Orbilista.ini"
fi
if [ ! -f "$bin/DVBCore.ini" ]; then
    # A scan reads the title carousel about twice: pace the replay so that a demo scan takes some 20 seconds.
    size=$(wc -c < "$bin/recordings/canal-demo.ts")
    rate=$(( size * 8 * 2 / 20 ))
    sed "s/^Rate=.*\r\$/Rate=$rate\r/" "$here/demo/DVBCore.ini" > "$bin/DVBCore.ini"
fi
