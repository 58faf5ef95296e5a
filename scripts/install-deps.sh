#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need, when any is missing (lynx and python3
# read the HTML and CSV exports in the tests, as a browser and a spreadsheet import would).
# Idempotent and quiet when everything is there; uses sudo only when not root.
set -euo pipefail

PACKAGES=(
    g++ clang clang-format clang-tidy cmake ninja-build ccache make
    libgtest-dev libgmock-dev libbenchmark-dev libxml2-dev
    qt6-base-dev
    fonts-liberation fonts-dejavu-core
    xvfb xauth
    libclang-rt-14-dev
    lynx python3
)

missing=()
for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
