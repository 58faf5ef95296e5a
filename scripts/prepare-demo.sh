#!/usr/bin/env bash
# Prepares the demo program folder beside the built executable: the settings file and the capture settings
# (each only when missing, so a user's changes survive), the data folder, and recordings of the two demo
# providers' guides ("Canal Demo" in MediaHighway, "Digital+") written now, so that their week starts today.
set -euo pipefail
bin=${1:?usage: prepare-demo.sh PROGRAM_FOLDER}
here=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$bin/orbilista" "$bin/recordings"
"$bin/tsgen" --demo --passes 1 -o "$bin/recordings/canal-demo.ts"
"$bin/tsgen" --demo-dplus --passes 1 -o "$bin/recordings/digitalplus-demo.ts"
if [ ! -f "$bin/Orbilista.ini" ]; then
    cp "$here/demo/Orbilista.ini" "$bin/Orbilista.ini"
fi
if [ ! -f "$bin/DVBCore.ini" ]; then
    # One Rate paces both recordings. A MediaHighway scan reads its carousel about twice. A Digital+ scan reads
    # PID 561 until both tables are in (about half a pass: they come round six times a pass, and the receiver
    # looks 8192 bytes ahead before it takes a section), then PID 564 until the first event has come round twice
    # more (two passes), then PID 566 until the first summary comes round again (one pass): some 3.5 passes,
    # plus up to a second for the two PID changes. The rate gives the longer of the two scans about 20 seconds;
    # with the demo guides' sizes the other one takes some 15.
    mhw=$(wc -c < "$bin/recordings/canal-demo.ts")
    dplus=$(wc -c < "$bin/recordings/digitalplus-demo.ts")
    mhw_bits=$(( mhw * 8 * 2 ))
    dplus_bits=$(( dplus * 8 * 7 / 2 ))
    rate=$(( (mhw_bits > dplus_bits ? mhw_bits : dplus_bits) / 20 ))
    sed "s/^Rate=.*\r\$/Rate=$rate\r/" "$here/demo/DVBCore.ini" > "$bin/DVBCore.ini"
fi
