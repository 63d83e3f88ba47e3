#!/bin/bash
# Installs everything the build, the tools and the tests need on a Debian 12
# machine.  Run as root (or with sudo available).  Quick when everything is
# already there: apt is only touched when a package is missing.
#
#   bash scripts/setup.sh
#
# To add a dependency, append it to PACKAGES below (one per line).
set -euo pipefail

PACKAGES=(
  cmake
  ninja-build
  g++
  clang
  libclang-rt-14-dev
  g++-mingw-w64-i686-posix
  g++-mingw-w64-x86-64-posix
  wine
  wine32:i386
  wine64
  xvfb
  xauth
  xdotool
  imagemagick
  x11-utils
  doctest-dev
  libcli11-dev
  libtomlplusplus-dev
  nlohmann-json3-dev
  libpng-dev
  libcairo2-dev
  pkg-config
  procps
  python3
  nsis
  libmpfr-dev
  python3-mpmath
  pandoc
)

SUDO=
if [ "$(id -u)" != 0 ]; then
  if command -v sudo >/dev/null 2>&1; then SUDO=sudo; else
    echo "setup.sh: run as root (or install sudo)" >&2; exit 1
  fi
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup.sh: all ${#PACKAGES[@]} packages already installed"
  exit 0
fi

echo "setup.sh: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
fi
# apt may be held by an unattended run right after boot: retry a few times.
for attempt in 1 2 3 4 5; do
  if $SUDO apt-get update -q && \
     $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"; then
    break
  fi
  if [ $attempt = 5 ]; then echo "setup.sh: apt-get failed" >&2; exit 1; fi
  echo "setup.sh: apt-get failed, retrying in 10 s" >&2
  sleep 10
done

# The MinGW compilers come in win32- and posix-thread flavours; the toolchain
# files name the -posix ones explicitly, so no alternatives need switching.
echo "setup.sh: done"
