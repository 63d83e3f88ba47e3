#!/bin/bash
# Lays out one build's files as they ship, in the zips and the installer:
#
#   stage.sh BIN_DIR OUT_DIR
#
#   OUT_DIR/Moxhaven.exe Zentra.dll Brimlock.exe     the program
#   OUT_DIR/Species/*.plt                            the bundled plants
#   OUT_DIR/Tools/plantsim.exe plantc.exe            for species authors
#   OUT_DIR/user-guide.html, OUT_DIR/guide/*         the user guide, made by
#                                                    the build (make_guide.py)
#   OUT_DIR/LICENSE.txt                              the licence
#
# Text files get Windows line ends.  Every file gets the date of
# $SOURCE_DATE_EPOCH (default: the last commit's), so that archives made
# from two stagings of one commit are the same bytes.
set -euo pipefail
bin=$1 out=$2
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/.." && pwd)
: "${SOURCE_DATE_EPOCH:=$(git -C "$top" log -1 --format=%ct 2>/dev/null || echo 0)}"

rm -rf "$out"
mkdir -p "$out/Species" "$out/Tools" "$out/guide"
for f in Moxhaven.exe Zentra.dll Brimlock.exe; do
  [ -f "$bin/$f" ] || { echo "stage.sh: $bin/$f is missing" >&2; exit 1; }
  cp "$bin/$f" "$out/"
done
for f in plantsim.exe plantc.exe; do
  [ -f "$bin/$f" ] || { echo "stage.sh: $bin/$f is missing" >&2; exit 1; }
  cp "$bin/$f" "$out/Tools/"
done
shopt -s nullglob
plants=("$bin"/*.plt)
[ ${#plants[@]} -gt 0 ] || { echo "stage.sh: no bundled plant files in $bin" >&2; exit 1; }
cp "${plants[@]}" "$out/Species/"
# The guide: the page with its pictures beside it in guide/.
[ -f "$bin/user-guide.html" ] && [ -f "$bin/guide/updating.html" ] ||
  { echo "stage.sh: no user guide in $bin (build the target user_guide)" >&2; exit 1; }
cp "$bin/user-guide.html" "$out/"
cp "$bin"/guide/* "$out/guide/"
sed 's/$/\r/' "$top/LICENSE" > "$out/LICENSE.txt"
find "$out" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
