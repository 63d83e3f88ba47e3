#!/bin/bash
# How plants.tar.xz and grown.txt were made (run by hand; needs a native
# build of the earlier commit f5f2343, made with
#   git worktree add /tmp/old f5f2343 && cd /tmp/old &&
#   cmake --preset native && cmake --build --preset native --target plantsim plantc
# and never committed).
#
#   make_corpus.sh OLD_BIN NEW_BIN OUT_DIR
#
# OLD_BIN holds the earlier plantsim and plantc, NEW_BIN this tree's.  The
# plants: the seven bundled species as this tree's plantc compiles them,
# grown by the earlier plantsim with automatic care for 1 and 730 days; the
# aloe, rubber plant and tulip as the earlier tree's own sources compiled
# (in OLD_SRC, default /tmp/old/species), grown for 90 days; generated
# species (tests/crosscheck/gen_species.py) with their patches, among them
# the ones whose child rule limit is above 127, grown for 30 or 1 days.
# grown.txt: each file's FNV-1a 64 digest after 300 more steps with seed 11
# (two of them since regrown by today's build: see plant_corpus_test.cpp)
# by the earlier plantsim, all in UTC.
set -eu
OLD=$1 NEW=$2 OUT=$3 OLD_SRC=${OLD_SRC:-/tmp/old/species}
HERE=$(cd "$(dirname "$0")" && pwd) SRC=$(cd "$HERE/../../.." && pwd)
export TZ=UTC
work=$(mktemp -d)
mkdir -p "$OUT"
for n in aloe boston_fern column_cactus lemon_tree peace_lily rubber_plant tulip; do
  "$NEW/plantc" "$SRC/species/$n.toml" -o "$work/$n.plt"
  for d in 1 730; do "$OLD/plantsim" grow "$work/$n.plt" --days $d --seed 3 --auto-care on -o "$OUT/$n-${d}d.plt"; done
done
for n in aloe rubber_plant tulip; do
  "$OLD/plantc" "$OLD_SRC/$n.toml" -o "$work/early-$n.plt"
  "$OLD/plantsim" grow "$work/early-$n.plt" --days 90 --seed 3 --auto-care on -o "$OUT/early-$n-90d.plt"
done
for seed_days in 2:30 6:30 11:30 20:30 26:30 7:1 14:1 29:1; do
  i=${seed_days%:*} d=${seed_days#*:}
  python3 - "$SRC/tests/crosscheck" "$i" "$work/gen$i" <<'PY'
import json, sys
sys.path.insert(0, sys.argv[1])
import gen_species
g = gen_species.Gen(int(sys.argv[2]))
open(sys.argv[3] + '.toml', 'w').write(g.species(600))
json.dump(g.patches, open(sys.argv[3] + '.json', 'w'))
PY
  "$NEW/plantc" "$work/gen$i.toml" -o "$work/gen$i.raw" --no-icon
  python3 - "$SRC/tests/crosscheck" "$work/gen$i" <<'PY'
import json, sys
sys.path.insert(0, sys.argv[1])
import gen_species
data = open(sys.argv[2] + '.raw', 'rb').read()
open(sys.argv[2] + '.plt', 'wb').write(gen_species.patch_plant(data, json.load(open(sys.argv[2] + '.json'))))
PY
  "$OLD/plantsim" grow "$work/gen$i.plt" --days $d --seed 3 -o "$OUT/generated$i-${d}d.plt"
done
(cd "$OUT" && tar cJf "$HERE/plants.tar.xz" --sort=name --owner=0 --group=0 --numeric-owner --mtime=2027-01-01 *.plt)
: > "$HERE/grown.txt"
for f in "$OUT"/*.plt; do
  "$OLD/plantsim" grow "$f" --steps 300 --seed 11 -o "$work/grown.plt"
  python3 -c '
import sys
h = 0xcbf29ce484222325
for b in open(sys.argv[1], "rb").read():
    h = ((h ^ b) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
print("%s %016x" % (sys.argv[2], h))' "$work/grown.plt" "$(basename "$f")" >> "$HERE/grown.txt"
done
rm -rf "$work"
