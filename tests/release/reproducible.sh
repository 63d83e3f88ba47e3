#!/bin/bash
# The release's archives are the same bytes whenever they are made from the
# same files: staged twice from copies of this build's programs with other
# file dates and another order on disk, packed twice, the zips are equal;
# they list exactly the files a release holds, with the fixed date; and the
# programs that ship carry no link time.  Then the release build itself
# (scripts/release_build.sh) from two copies of the sources at different
# paths, built in different folders at different times: every file that
# ships, the setup's helper, the zip and the installer are the same bytes.
#
#   reproducible.sh BIN_DIR OBJDUMP x86|x64   (run by ctest: release.reproducible)
set -euo pipefail
bin=$1 objdump=$2 arch=$3
top=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# No link time in the programs and the library that ship.
for f in "$bin"/{Moxhaven.exe,Zentra.dll,Brimlock.exe,plantsim.exe,plantc.exe}; do
  "$objdump" -p "$f" >"$work/headers.txt"
  stamp=$(awk -F'\t+' '/^Time\/Date/ { print $2; exit }' "$work/headers.txt")
  [ "$stamp" = "Thu Jan  1 00:00:00 1970" ] || fail "$(basename "$f") carries the link time \"$stamp\""
done

export SOURCE_DATE_EPOCH=1700000000
mkdir -p "$work/a" "$work/b"
cp -p "$bin"/{Moxhaven.exe,Zentra.dll,Brimlock.exe,plantsim.exe,plantc.exe,user-guide.html} "$bin"/*.plt "$work/a/"
cp -rp "$bin/guide" "$work/a/"
# The second copy: new dates, files written in the reverse order.
for f in $(ls "$work/a" | sort -r); do cp -r "$work/a/$f" "$work/b/$f"; done
find "$work/b" -exec touch -d '2001-02-03 04:05:06' {} +
bash "$top/installer/stage.sh" "$work/a" "$work/stage-a" >/dev/null
sleep 1
bash "$top/installer/stage.sh" "$work/b" "$work/stage-b" >/dev/null
python3 "$top/scripts/release_zip.py" "$work/stage-a" "$work/a.zip" Verdalux-test
python3 "$top/scripts/release_zip.py" "$work/stage-b" "$work/b.zip" Verdalux-test
cmp "$work/a.zip" "$work/b.zip" || fail "two packings of the same files differ"

python3 - "$work/a.zip" "$bin" "$top/docs/guide" <<'PY'
import pathlib, sys, time, zipfile
z = zipfile.ZipFile(sys.argv[1])
bad = z.testzip()
if bad:
    sys.exit(f"FAIL: {bad} is damaged")
names = [i.filename for i in z.infolist()]
want = ['Moxhaven.exe', 'Zentra.dll', 'Brimlock.exe', 'LICENSE.txt', 'user-guide.html',
        'Tools/plantsim.exe', 'Tools/plantc.exe', 'guide/updating.html']
want += ['Species/' + p.name for p in pathlib.Path(sys.argv[2]).glob('*.plt')]
want += ['guide/' + p.name for p in pathlib.Path(sys.argv[3]).glob('*.png')]
want = sorted('Verdalux-test/' + w for w in want)
if names != want:
    sys.exit(f"FAIL: the zip lists {names}, expected {want}")
stamp = time.gmtime(1700000000)[:6]
for i in z.infolist():
    if i.date_time != stamp:
        sys.exit(f"FAIL: {i.filename} dated {i.date_time}")
text = z.read('Verdalux-test/user-guide.html').decode('utf-8')
if not text.startswith('<!DOCTYPE html>') or '<img src="guide/' not in text or 'id="updating"' not in text:
    sys.exit('FAIL: the guide is not the HTML page with its pictures and its section on updating')
if '![' in text or '](guide/' in text:
    sys.exit('FAIL: the guide shows Markdown')
PY
echo "ok: packing ($SECONDS s)"

# --- Two checkouts at different paths, one build each, at different times.
# The sources as they are in this checkout (committed or not), without
# build output.
copy_sources() { # DEST
  mkdir -p "$1"
  if git -C "$top" rev-parse --git-dir >/dev/null 2>&1; then
    (cd "$top" && git ls-files -co --exclude-standard -z | grep -zv '^build/\|^dist/' |
      xargs -0 cp --parents -t "$1" 2>/dev/null) || true
    # Files deleted in the work tree but not yet in the index are listed too.
  else
    (cd "$top" && tar --exclude=./build --exclude=./dist -cf - .) | tar -xf - -C "$1"
  fi
}
one=$work/one/verdalux other=$work/elsewhere/a/much/longer/path/src
copy_sources "$one"
copy_sources "$other"
# SOURCE_DATE_EPOCH as the release takes it; the two differ in nothing but
# their place, their build folder's place and the clock.
SOURCE_DATE_EPOCH=1700000000 bash "$one/scripts/release_build.sh" "$one" "$one/build/release/$arch" "$arch" "$work/stage-one"
sleep 1
SOURCE_DATE_EPOCH=1700000000 bash "$other/scripts/release_build.sh" "$other" "$work/elsewhere/b/$arch" "$arch" "$work/stage-other"
echo "ok: two builds ($SECONDS s)"
(cd "$work/stage-one" && find . -type f | sort) >"$work/files-one"
(cd "$work/stage-other" && find . -type f | sort) >"$work/files-other"
cmp -s "$work/files-one" "$work/files-other" || fail "the two builds ship different files: $(diff "$work/files-one" "$work/files-other" | head -5)"
differ=()
while read -r f; do cmp -s "$work/stage-one/$f" "$work/stage-other/$f" || differ+=("$f"); done <"$work/files-one"
cmp -s "$one/build/release/$arch/setup-helper/vdxsetup.exe" "$work/elsewhere/b/$arch/setup-helper/vdxsetup.exe" ||
  differ+=(vdxsetup.exe)
[ ${#differ[@]} -eq 0 ] || fail "built in two folders, these differ: ${differ[*]}"
# No path of either checkout in anything that ships.
if grep -rl -e "$one" -e "$other" -e "$work" "$work/stage-one" "$work/stage-other" >/dev/null; then
  fail "build paths in: $(grep -rl -e "$one" -e "$other" -e "$work" "$work/stage-one" "$work/stage-other" | head -3)"
fi
SOURCE_DATE_EPOCH=1700000000 python3 "$top/scripts/release_zip.py" "$work/stage-one" "$work/one.zip" Verdalux-test
SOURCE_DATE_EPOCH=1700000000 python3 "$top/scripts/release_zip.py" "$work/stage-other" "$work/other.zip" Verdalux-test
cmp "$work/one.zip" "$work/other.zip" || fail "the zips of the two builds differ"
# The installers of the two builds (both slots hold the one build here).
if command -v makensis >/dev/null; then
  for side in one other; do
    b=$one/build/release/$arch
    [ $side = other ] && b=$work/elsewhere/b/$arch
    src=$one
    [ $side = other ] && src=$other
    VDX_NSIS_FAST=1 bash "$src/installer/make_installer.sh" "$work/stage-$side" "$work/stage-$side" \
      "$b/generated/version.nsh" "$b/setup-helper/vdxsetup.exe" "$work/setup-$side.exe" >/dev/null
  done
  cmp "$work/setup-one.exe" "$work/setup-other.exe" || fail "the installers of the two builds differ"
fi
echo "PASS reproducible ($SECONDS s)"
