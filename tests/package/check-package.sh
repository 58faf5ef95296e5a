#!/usr/bin/env bash
# Checks the .deb that `make package` made in a build folder (default build-release): the menu entry, the AppStream
# metadata and the systemd user units validate; lintian finds no error; unpacked into a scratch root, the installed
# orbilista-grab answers --help, and an ordinary user with an empty home makes a demo recording with the installed
# tsgen, runs the command line of the installed grab service and finds the guide in the user's data folder. Last,
# the build's own program folder (a portable one: it holds Orbilista.ini) still scans into itself.
# Run as root, the user steps run as uid 65534 (nobody); otherwise as the caller. Exits non-zero on the first fault.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build-release}
id=org.orbilista.Orbilista

fail() {
    echo "check-package: $*" >&2
    exit 1
}
for tool in dpkg-deb lintian desktop-file-validate appstreamcli systemd-analyze setpriv timeout; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps.sh installs it)"
done
debs=("$build"/orbilista_*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then fail "expected one orbilista_*.deb in $build (make package)"; fi
deb=${debs[0]}

work=$(mktemp -d)
portable_scan=
cleanup() {
    if [ -n "$portable_scan" ]; then kill "$portable_scan" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT
chmod 755 "$work"
root=$work/root
home=$work/home
mkdir -p "$home"
if [ "$(id -u)" -eq 0 ]; then
    chown 65534:65534 "$home"
    as_user() { setpriv --reuid=65534 --regid=65534 --clear-groups -- "$@"; }
else
    as_user() { "$@"; }
fi
# A clean environment: no XDG_* of the caller, so the defaults below HOME apply.
user_env=(env -i "HOME=$home" "PATH=/usr/bin:/bin" "LANG=C.UTF-8")

# The build's program folder scans in the background meanwhile (its recording is paced to some 20 seconds); its
# HOME is an empty folder of its own, which must stay empty.
portable_home=$work/portable-home
mkdir -p "$portable_home"
bash scripts/prepare-demo.sh "$build/bin" >/dev/null
touch "$work/before-portable-scan"
env -i "HOME=$portable_home" "PATH=/usr/bin:/bin" "LANG=C.UTF-8" timeout 120 "$build/bin/orbilista-grab" --quiet 1 \
    >"$work/portable.log" 2>&1 &
portable_scan=$!

echo "--- contents of $(basename "$deb")"
dpkg-deb -x "$deb" "$root"
for file in usr/bin/orbilista usr/bin/orbilista-grab usr/bin/tv_grab_zz_orbilista \
    usr/libexec/orbilista/Orbilista usr/libexec/orbilista/orbilista-grab usr/libexec/orbilista/tv_grab_zz_orbilista \
    usr/libexec/orbilista/tsgen usr/libexec/orbilista/libDVBCore.so \
    usr/share/orbilista/Orbilista.ini usr/share/orbilista/DVBCore.ini \
    usr/share/applications/$id.desktop usr/share/metainfo/$id.metainfo.xml \
    usr/share/icons/hicolor/scalable/apps/$id.svg usr/share/icons/hicolor/48x48/apps/$id.png \
    usr/share/icons/hicolor/256x256/apps/$id.png \
    usr/lib/systemd/user/orbilista-grab@.service usr/lib/systemd/user/orbilista-grab@.timer \
    usr/share/doc/orbilista/copyright usr/share/doc/orbilista/changelog.Debian.gz; do
    [ -e "$root/$file" ] || fail "the package lacks /$file"
done
[ "$(readlink "$root/usr/bin/orbilista")" = ../libexec/orbilista/Orbilista ] || fail "/usr/bin/orbilista links elsewhere"
[ -z "$(find "$root" -name portable)" ] || fail "the package holds the build's \"portable\" marker"
for size in 48 256; do
    file "$root/usr/share/icons/hicolor/${size}x${size}/apps/$id.png" | grep -q "$size x $size" ||
        fail "the ${size}x${size} icon has another size"
done
# The capture library is private to the program folder: no maintainer scripts, no shlibs, no ldconfig trigger.
control=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | sed 's|^\./||' | grep -v '^$' | sort | tr '\n' ' ')
[ "$control" = "control md5sums " ] || fail "control files other than control and md5sums: $control"
dpkg-deb -f "$deb" Depends | grep -q libc6 || fail "no dependencies generated from the libraries"

echo "--- desktop-file-validate, appstreamcli"
out=$(desktop-file-validate "$root/usr/share/applications/$id.desktop" 2>&1) || fail "desktop-file-validate: $out"
[ -z "$out" ] || fail "desktop-file-validate: $out"
# The window tells the desktop the entry's name (its Wayland application id), so that the two are matched.
grep -qaF "$id" "$root/usr/libexec/orbilista/Orbilista" || fail "the window does not name its menu entry $id"
out=$(appstreamcli validate --no-net --explain "$root/usr/share/metainfo/$id.metainfo.xml" 2>&1) ||
    fail "appstreamcli: $out"
! grep -qE '^[EW]:' <<<"$out" || fail "appstreamcli: $out"

echo "--- systemd-analyze verify"
# The units are checked as user units, with the service's command mapped into the scratch root (verify checks that
# it is there and executable), a runtime folder of their own, and the documentation they name when it is packaged.
units=$work/units
mkdir -p "$units" "$work/runtime"
chmod 700 "$work/runtime"
sed "s|^ExecStart=/|ExecStart=$root/|" "$root/usr/lib/systemd/user/orbilista-grab@.service" >"$units/orbilista-grab@.service"
cp "$root/usr/lib/systemd/user/orbilista-grab@.timer" "$units/"
man=no
if [ -e "$root/usr/share/man/man1/orbilista-grab.1.gz" ] && command -v man >/dev/null; then man=yes; fi
[ $man = yes ] || echo "(the package has no man page orbilista-grab(1): its Documentation= is not checked)"
out=$(XDG_RUNTIME_DIR=$work/runtime MANPATH=$root/usr/share/man systemd-analyze --user verify --man=$man \
    "$units/orbilista-grab@.service" "$units/orbilista-grab@.timer" 2>&1) || fail "systemd-analyze: $out"
[ -z "$out" ] || fail "systemd-analyze: $out"
grep -qx "ExecStart=/usr/bin/orbilista-grab --quiet %i" "$root/usr/lib/systemd/user/orbilista-grab@.service" ||
    fail "the service does not run /usr/bin/orbilista-grab --quiet %i"
grep -qx "WantedBy=timers.target" "$root/usr/lib/systemd/user/orbilista-grab@.timer" || fail "the timer is not wanted by timers.target"

echo "--- lintian"
# lintian refuses nothing as root but says it should not run so; the user runs it on a copy it can read.
cp "$deb" "$work/"
out=$(as_user "${user_env[@]}" lintian --fail-on error "$work/$(basename "$deb")" 2>&1) || fail "lintian: $out"
[ -z "$out" ] || echo "$out"

echo "--- the installed programs, as $(as_user id -un 2>/dev/null || as_user id -u) with an empty home"
help=$(as_user "${user_env[@]}" "$root/usr/bin/orbilista-grab" --help) || fail "orbilista-grab --help failed"
grep -q "orbilista-grab" <<<"$help" || fail "orbilista-grab --help prints no usage"
recordings=$home/.config/orbilista/recordings
as_user mkdir -p "$recordings"
as_user "${user_env[@]}" "$root/usr/libexec/orbilista/tsgen" --demo --passes 1 -o "$recordings/canal-demo.ts" >/dev/null
# The timer's service for scan section 1, its executable mapped into the scratch root.
exec_start=$(sed -n 's/^ExecStart=//p' "$root/usr/lib/systemd/user/orbilista-grab@.service")
read -ra command <<<"${exec_start//%i/1}"
command[0]=$root${command[0]}
as_user "${user_env[@]}" timeout 120 "${command[@]}" || fail "the service's command failed: ${command[*]}"
[ -f "$home/.config/orbilista/Orbilista.ini" ] || fail "the first start left no settings in ~/.config/orbilista"
[ -s "$home/.local/share/orbilista/Canal Demo.xml" ] || fail "no guide file in ~/.local/share/orbilista"
echo "guide: ~/.local/share/orbilista/Canal Demo.xml, $(wc -c <"$home/.local/share/orbilista/Canal Demo.xml") bytes"

echo "--- the build's program folder $build/bin"
wait $portable_scan || fail "the scan in $build/bin failed: $(cat "$work/portable.log")"
portable_scan=
[ "$build/bin/orbilista/Canal Demo.xml" -nt "$work/before-portable-scan" ] || fail "the scan wrote no guide into $build/bin/orbilista"
[ -z "$(ls -A "$portable_home")" ] || fail "the scan of a portable folder wrote into HOME: $(ls -A "$portable_home")"
echo "package checks passed"
