#!/bin/bash
# Builds one Windows build of the release from a source tree and lays out
# its files as they ship (installer/stage.sh), stripped:
#
#   release_build.sh SOURCE_DIR BUILD_DIR x86|x64 STAGE_DIR
#
# The setup's helper, stripped too, lands in BUILD_DIR/setup-helper/.
# Used by scripts/release.sh and by the reproducibility test, which builds
# the same commit in two folders and compares the bytes.  The files depend
# on the sources alone: no link time (VerdaluxFlags.cmake), no build path
# (the same file, -ffile-prefix-map), no file dates (SOURCE_DATE_EPOCH, by
# default the last commit's).  VDX_JOBS sets the build's parallel jobs
# (default 4).  The build's log is BUILD_DIR.log.
set -euo pipefail
src=$(cd "$1" && pwd) build=$2 arch=$3 stage=$4
case $arch in
  x86) toolchain=$src/cmake/mingw-w64-i686.cmake strip_tool=i686-w64-mingw32-strip ;;
  x64) toolchain=$src/cmake/mingw-w64-x86_64.cmake strip_tool=x86_64-w64-mingw32-strip ;;
  *) echo "release_build.sh: architecture $arch is neither x86 nor x64" >&2; exit 2 ;;
esac
: "${SOURCE_DATE_EPOCH:=$(git -C "$src" log -1 --format=%ct 2>/dev/null || echo 315532800)}"
export SOURCE_DATE_EPOCH
rm -rf "$build"
mkdir -p "$build"
log=$build.log
cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$toolchain" >"$log" 2>&1 ||
  { echo "release_build.sh: configure failed, see $log" >&2; exit 1; }
# Each Windows build compiles the bundled species with a native plantc of
# its own (species/CMakeLists.txt); user_guide is the guide in HTML.
cmake --build "$build" -j "${VDX_JOBS:-4}" --target Moxhaven Zentra Brimlock plantsim plantc species user_guide vdxsetup \
  >>"$log" 2>&1 || { echo "release_build.sh: build failed, see $log" >&2; exit 1; }
bash "$src/installer/stage.sh" "$build/bin" "$stage"
mkdir -p "$build/setup-helper"
cp "$build/bin/vdxsetup.exe" "$build/setup-helper/"
for f in "$stage"/*.exe "$stage"/*.dll "$stage"/Tools/*.exe "$build/setup-helper/vdxsetup.exe"; do
  "$strip_tool" --strip-unneeded "$f"
  touch -d "@$SOURCE_DATE_EPOCH" "$f"
done
