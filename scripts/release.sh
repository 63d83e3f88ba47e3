#!/bin/bash
# Makes the release from this checkout:
#
#   bash scripts/release.sh
#
#   dist/Verdalux-<version>-x86.zip     the 32-bit build
#   dist/Verdalux-<version>-x64.zip     the 64-bit build
#   dist/Verdalux-<version>-setup.exe   one installer for both
#
# Each zip holds the program (Moxhaven.exe, Zentra.dll, Brimlock.exe), the
# bundled plant files (Species/), plantsim.exe and plantc.exe for species
# authors (Tools/), the user guide (user-guide.html with its pictures in
# guide/) and LICENSE.txt.  The version is the one of the top-level
# CMakeLists.txt.
#
# Installs what it needs first, as scripts/setup.sh does (VDX_SKIP_SETUP=1
# skips that).  Builds in build/release/ from scratch
# (scripts/release_build.sh).  The bytes depend on the commit alone, not on
# the time nor the folder of the checkout: every date is the last commit's
# (SOURCE_DATE_EPOCH), the programs carry no link time and no build paths,
# the archives list their files in a fixed order.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
[ "${VDX_SKIP_SETUP:-0}" = 1 ] || bash scripts/setup.sh
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || echo 315532800)}
out=$top/build/release
rm -rf "$out"
mkdir -p "$out" "$top/dist"

version=
for arch in x86 x64; do
  echo "release: $arch build"
  bash "$top/scripts/release_build.sh" "$top" "$out/$arch" $arch "$out/stage-$arch"
  version=$(sed -n 's/^#define VDX_VERSION_TEXT "\(.*\)"$/\1/p' "$out/$arch/generated/verdalux_version.h")
  [ -n "$version" ] || { echo "release: no version in the generated header" >&2; exit 1; }
  python3 "$top/scripts/release_zip.py" "$out/stage-$arch" "$top/dist/Verdalux-$version-$arch.zip" "Verdalux-$version"
done

echo "release: installer"
bash "$top/installer/make_installer.sh" "$out/stage-x86" "$out/stage-x64" "$out/x86/generated/version.nsh" \
  "$out/x86/setup-helper/vdxsetup.exe" "$top/dist/Verdalux-$version-setup.exe"
touch -d "@$SOURCE_DATE_EPOCH" "$top/dist/Verdalux-$version-setup.exe"
(cd "$top/dist" && sha256sum "Verdalux-$version-x86.zip" "Verdalux-$version-x64.zip" "Verdalux-$version-setup.exe")
