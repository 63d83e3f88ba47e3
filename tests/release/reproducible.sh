#!/bin/bash
# The release's archives are the same bytes whenever they are made from the
# same files: staged twice from copies of this build's programs with other
# file dates and another order on disk, packed twice, the zips are equal;
# they list exactly the files a release holds, with the fixed date; and the
# programs of the build carry no link time.
#
#   reproducible.sh BIN_DIR OBJDUMP      (run by ctest: release.reproducible)
set -euo pipefail
bin=$1 objdump=$2
top=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# No link time in any program or library of the build.
for f in "$bin"/*.exe "$bin"/*.dll; do
  "$objdump" -p "$f" >"$work/headers.txt"
  stamp=$(awk -F'\t+' '/^Time\/Date/ { print $2; exit }' "$work/headers.txt")
  [ "$stamp" = "Thu Jan  1 00:00:00 1970" ] || fail "$(basename "$f") carries the link time \"$stamp\""
done

export SOURCE_DATE_EPOCH=1700000000
mkdir -p "$work/a" "$work/b"
cp -p "$bin"/{Moxhaven.exe,Zentra.dll,Brimlock.exe,plantsim.exe,plantc.exe} "$bin"/*.plt "$work/a/"
# The second copy: new dates, files written in the reverse order.
for f in $(ls "$work/a" | sort -r); do cp "$work/a/$f" "$work/b/$f"; done
touch -d '2001-02-03 04:05:06' "$work/b"/*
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
want = ['Moxhaven.exe', 'Zentra.dll', 'Brimlock.exe', 'LICENSE.txt', 'user-guide.txt',
        'Tools/plantsim.exe', 'Tools/plantc.exe']
want += ['Species/' + p.name for p in pathlib.Path(sys.argv[2]).glob('*.plt')]
want += ['guide/' + p.name for p in pathlib.Path(sys.argv[3]).glob('*.png')]
want = sorted('Verdalux-test/' + w for w in want)
if names != want:
    sys.exit(f"FAIL: the zip lists {names}, expected {want}")
stamp = time.gmtime(1700000000)[:6]
for i in z.infolist():
    if i.date_time != stamp:
        sys.exit(f"FAIL: {i.filename} dated {i.date_time}")
text = z.read('Verdalux-test/user-guide.txt')
if b'\r\n' not in text or b'\n' in text.replace(b'\r\n', b''):
    sys.exit('FAIL: the guide does not have Windows line ends')
PY
echo "PASS reproducible"
