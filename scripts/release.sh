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
# authors (Tools/), the user guide (user-guide.txt with its pictures in
# guide/) and LICENSE.txt.  The version is the one of the top-level
# CMakeLists.txt.
#
# Installs what it needs first, as scripts/setup.sh does (VDX_SKIP_SETUP=1
# skips that).  Builds in build/release/ from scratch.  Two runs on one
# commit give the same bytes: every date is the last commit's
# (SOURCE_DATE_EPOCH), the programs carry no link time and no build paths,
# the archives list their files in a fixed order.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
[ "${VDX_SKIP_SETUP:-0}" = 1 ] || bash scripts/setup.sh
jobs=${VDX_JOBS:-4}
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || echo 315532800)}
out=$top/build/release
rm -rf "$out"
mkdir -p "$out" "$top/dist"

# Build paths and dates stay out of the programs.
flags="-ffile-prefix-map=$top=. -fdebug-prefix-map=$top=."
configure() { # NAME [cmake options...]
  local name=$1; shift
  cmake -S "$top" -B "$out/$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" "$@" >"$out/$name.log"
}

# Each Windows build compiles the bundled species with a native plantc of
# its own (species/CMakeLists.txt).
targets=(Moxhaven Zentra Brimlock plantsim plantc species)
version=
for arch in x86 x64; do
  toolchain=$top/cmake/mingw-w64-i686.cmake
  [ $arch = x64 ] && toolchain=$top/cmake/mingw-w64-x86_64.cmake
  echo "release: $arch build"
  configure $arch -DCMAKE_TOOLCHAIN_FILE="$toolchain"
  version=$(sed -n 's/^#define VDX_VERSION_TEXT "\(.*\)"$/\1/p' "$out/$arch/generated/verdalux_version.h")
  [ -n "$version" ] || { echo "release: no version in the generated header" >&2; exit 1; }
  cmake --build "$out/$arch" -j "$jobs" --target "${targets[@]}" >>"$out/$arch.log"
  strip_tool=i686-w64-mingw32-strip
  [ $arch = x64 ] && strip_tool=x86_64-w64-mingw32-strip
  bash "$top/installer/stage.sh" "$out/$arch/bin" "$out/stage-$arch"
  for f in "$out/stage-$arch"/*.exe "$out/stage-$arch"/*.dll "$out/stage-$arch"/Tools/*.exe; do
    "$strip_tool" --strip-unneeded "$f"
    touch -d "@$SOURCE_DATE_EPOCH" "$f"
  done
  python3 "$top/scripts/release_zip.py" "$out/stage-$arch" "$top/dist/Verdalux-$version-$arch.zip" "Verdalux-$version"
done

echo "release: installer"
bash "$top/installer/make_installer.sh" "$out/stage-x86" "$out/stage-x64" "$out/x86/generated/version.nsh" \
  "$top/dist/Verdalux-$version-setup.exe"
touch -d "@$SOURCE_DATE_EPOCH" "$top/dist/Verdalux-$version-setup.exe"
(cd "$top/dist" && sha256sum "Verdalux-$version-x86.zip" "Verdalux-$version-x64.zip" "Verdalux-$version-setup.exe")
