#!/usr/bin/env bash
# Installs what building, running and testing Talvir needs, from Debian's packages.
# Run as root on a Debian machine; does nothing when everything is already there.
#   install-deps.sh           everything
#   install-deps.sh windows   only what the Windows build and its tests need
set -euo pipefail
# The Windows build: cross compilers (POSIX threads variant), Wine (64-bit only: our machines
# run no 32-bit code), GoogleTest's sources, fonts and a virtual display for the editor, and
# the CLAP headers (dpf-source ships CLAP 1.1.1). ccache keeps compiled objects between builds
# (in its default place, ~/.cache/ccache).
windows_packages=(
    cmake ninja-build ccache python3
    g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix
    wine64 libgtest-dev fonts-liberation xvfb xauth
    dpf-source
)
packages=(
    build-essential cmake ninja-build pkg-config git python3
    g++-multilib
    libgtest-dev libgmock-dev libbenchmark-dev libstk-dev
    libfreetype-dev libfontconfig-dev fontconfig fonts-liberation fonts-liberation2 fonts-dejavu-core
    fonts-urw-base35
    libx11-dev libxtst-dev xvfb xauth x11-utils x11-xserver-utils
    libsndfile1-dev libpng-dev
    clang libclang-rt-14-dev
    ardour
    lv2-dev liblilv-dev lilv-utils sordi jalv jackd1 qtractor
    dpkg-dev lintian zip unzip
    "${windows_packages[@]}"
)
if [ "${1:-}" = "windows" ]; then
    packages=("${windows_packages[@]}")
fi
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
