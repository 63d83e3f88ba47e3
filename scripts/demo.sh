#!/bin/bash
# Sets the machine up, builds the native configuration and grows one of the
# bundled species for a while:
#
#   bash scripts/demo.sh [SPECIES] [DAYS]
#
# SPECIES is a name of species/*.toml (default rubber_plant, else the first
# one there); DAYS of growth (default 60).  Prints what the plant holds before
# and after growing and renders it to build/demo/<species>.png.  Parts that
# are not built yet are skipped with a note.
set -u -o pipefail
cd "$(dirname "$0")/.."
root=$PWD

bash scripts/setup.sh || exit 1

echo "== building the native configuration (build/native)"
mkdir -p build
cmake --preset native >build/demo-configure.log 2>&1 ||
  { tail -n 30 build/demo-configure.log; exit 1; }
# Build what the demo needs first, then everything else that builds.
cmake --build --preset native --target plantsim species 2>&1 | tail -n 3 ||
  cmake --build --preset native -- -k 0 2>&1 | tail -n 5

bin=$root/build/native/bin
plants=$root/build/native/species
out=$root/build/demo
mkdir -p "$out"

species=${1:-}
if [ -z "$species" ]; then
  if [ -f "$plants/rubber_plant.plt" ]; then species=rubber_plant
  else species=$(ls "$plants"/*.plt 2>/dev/null | head -n 1 | xargs -r basename -s .plt); fi
fi
days=${2:-60}
plant=$plants/$species.plt
if [ -z "$species" ] || [ ! -f "$plant" ]; then
  echo "demo: no compiled species ${species:+'$species' }in $plants (species/*.toml: $(ls species/*.toml 2>/dev/null | xargs -r -n1 basename | tr '\n' ' '))" >&2
  exit 1
fi

if [ ! -x "$bin/plantsim" ]; then
  echo "demo: plantsim is not built yet; the plant file $plant holds:"
  ls -l "$plant"
  od -A d -t x1 "$plant" | head -n 20
  exit 0
fi

echo
echo "== $species as it ships ($plant)"
"$bin/plantsim" info "$plant" || exit 1

grown=$out/$species-${days}d.plt
echo
echo "== growing $days days with the automatic care system -> $grown"
"$bin/plantsim" grow "$plant" --days "$days" --auto-care on -o "$grown" || exit 1
"$bin/plantsim" info "$grown" || exit 1

if "$bin/plantsim" --help 2>/dev/null | grep -q '^ *render'; then
  echo
  echo "== rendering -> $out/$species.png"
  "$bin/plantsim" render "$grown" -o "$out/$species.png" || exit 1
  ls -l "$out/$species.png"
else
  echo
  echo "demo: this build of plantsim has no renderer yet; no picture made."
fi
