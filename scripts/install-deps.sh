#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need, when any is missing (lynx and python3
# read the HTML and CSV exports in the tests, as a browser and a spreadsheet import would; xmltv-util validates
# the XMLTV output and the grabber; vdr with its streamdev client loads the VDR event data in the tests;
# librsvg2-bin renders the icon's bitmap sizes; dpkg-dev makes the .deb's dependencies, and lintian,
# desktop-file-utils, appstream, systemd (systemd-analyze) and file check the package).
# Idempotent and quiet when everything is there; uses sudo only when not root.
set -euo pipefail

PACKAGES=(
    g++ clang clang-format clang-tidy cmake ninja-build ccache make
    libgtest-dev libgmock-dev libbenchmark-dev libxml2-dev libhowardhinnant-date-dev tzdata libdvbpsi-dev
    qt6-base-dev
    fonts-liberation fonts-dejavu-core
    xvfb xauth
    libclang-rt-14-dev
    lynx python3 locales
    xmltv-util vdr vdr-plugin-streamdev-client
    librsvg2-bin dpkg-dev lintian desktop-file-utils appstream systemd file
)
# Locales the locale tests read (a decimal comma, a dot in times, a language collation); without them they skip.
LOCALES=(de_DE fi_FI en_US)

missing=()
for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
missing_locales=()
for l in "${LOCALES[@]}"; do
    locale -a 2>/dev/null | grep -qix "$l.utf8" || missing_locales+=("$l")
done
[ ${#missing[@]} -eq 0 ] && [ ${#missing_locales[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
if [ ${#missing[@]} -ne 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -qq
    $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
for l in "${missing_locales[@]}"; do
    echo "Making the locale $l.UTF-8"
    $SUDO localedef -i "$l" -f UTF-8 "$l.UTF-8" || echo "install-deps: the locale $l.UTF-8 could not be made; its tests skip"
done
