#!/bin/bash
# Grows every species in $VDX_BIN with the native plantsim and with
# plantsim.exe under Wine (seed 1, automatic care) for 30, 365 and 1095
# days from the shipped file, and compares the plant files byte for byte.
#
#   same_plants.sh NATIVE_PLANTSIM WORK_FOLDER
set -euo pipefail
native=$1
work=$2
exe=$VDX_BIN/plantsim.exe
[ -x "$native" ] || { echo "no native plantsim at $native"; exit 1; }
[ -f "$exe" ] || { echo "no $exe"; exit 1; }
species=("$VDX_BIN"/*.plt)
[ -f "${species[0]}" ] || { echo "no species in $VDX_BIN"; exit 1; }
rm -rf "$work"
mkdir -p "$work/native" "$work/windows"
win_path() { echo "Z:${1//\//\\}"; }
start=$SECONDS
differ=0
compared=0
for plt in "${species[@]}"; do
  name=$(basename "$plt" .plt)
  for days in 30 365 1095; do
    a=$work/native/$name-$days.plt
    b=$work/windows/$name-$days.plt
    "$native" grow --days "$days" --auto-care on --seed 1 "$plt" -o "$a" >/dev/null
    "$VDX_WINE_RUN" "$exe" grow --days "$days" --auto-care on --seed 1 "$(win_path "$plt")" -o "$(win_path "$b")" \
      >/dev/null
    compared=$((compared + 1))
    if ! cmp -s "$a" "$b"; then
      echo "$name, $days days: the Windows plant file differs from the native one"
      cmp "$a" "$b" | head -1 || true
      differ=$((differ + 1))
    fi
  done
done
echo "$compared plant files compared, $differ differ ($((SECONDS - start)) s)"
[ "$differ" -eq 0 ]
