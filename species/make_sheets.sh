#!/usr/bin/env bash
# Makes the contact sheets of the species guide (docs/species/*.png) from a
# native build: for every species three years of automatic care (a frame a
# month), and the plant as shipped left without water (about 24 frames up
# to its death).  It also draws the user guide's picture of plants on a
# desktop (docs/guide/desktop-plants.png): a rubber plant and an aloe
# grown under automatic care, on the desktop colour of a new Wine prefix.
#
#   species/make_sheets.sh [BUILD_DIR]     (default build/native)
set -euo pipefail
cd "$(dirname "$0")/.."
B=${1:-build/native}
out=docs/species
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# name  days-without-water
neglect=(tulip:16 rubber_plant:33 aloe:50 column_cactus:125 boston_fern:11 peace_lily:15 lemon_tree:30)

for entry in "${neglect[@]}"; do
  name=${entry%%:*}
  dry_days=${entry#*:}
  plt="$B/species/$name.plt"
  period=$("$B/bin/plantsim" info "$plt" | sed -n 's/^stepPeriod: //p')
  title=$("$B/bin/plantsim" info "$plt" | sed -n 's/^name: //p')
  month=$((1095 * 86400 / period / 36))
  "$B/bin/plantsim" grow "$plt" --days 1095 --auto-care on --every "$month" \
    --frames "$work/$name-care" --frame-screen 800x600 \
    --sheet-title "$title: three years of automatic care, a frame a month" -o "$work/$name-care.plt"
  cp "$work/$name-care/contact.png" "$out/$name-care.png"
  every=$((dry_days * 86400 / period / 24))
  "$B/bin/plantsim" grow "$plt" --days "$dry_days" --auto-care off --every "$every" \
    --frames "$work/$name-dry" --frame-screen 800x600 --sheet-columns 7 \
    --sheet-title "$title: no water for $dry_days days" -o "$work/$name-dry.plt"
  cp "$work/$name-dry/contact.png" "$out/$name-dry.png"
done
# The tulip flowers for a few weeks each spring, between the monthly
# frames: its second spring, a frame every four days.
"$B/bin/plantsim" grow "$B/species/tulip.plt" --days 395 --auto-care on -o "$work/tulip-395.plt"
"$B/bin/plantsim" grow "$work/tulip-395.plt" --days 80 --auto-care on --every 576 \
  --frames "$work/tulip-spring" --frame-screen 800x600 --sheet-columns 7 \
  --sheet-title "Tulip: its second spring (31 January to 21 April), a frame every four days" -o "$work/tulip-475.plt"
cp "$work/tulip-spring/contact.png" "$out/tulip-spring.png"
# Two plants on a desktop, drawn for a 1400 x 1050 screen, standing on a
# line near the bottom of the picture at the given centres.
args=()
for entry in rubber_plant:670:230 aloe:75:530; do
  IFS=: read -r name days centre <<<"$entry"
  "$B/bin/plantsim" grow "$B/species/$name.plt" --days "$days" --auto-care on -o "$work/$name-d.plt" >/dev/null
  rect=$("$B/bin/plantsim" render "$work/$name-d.plt" --screen 1400x1050 -o "$work/$name-d.png" | sed -n 's/^rect: //p')
  read -r left top right bottom <<<"$rect"
  args+=("$work/$name-d.png" -geometry "+$((centre - (right - left) / 2))+$((400 - (bottom - top)))" -composite)
done
convert -size 700x420 xc:'#008080' "${args[@]}" docs/guide/desktop-plants.png
echo "sheets written to $out, desktop picture to docs/guide/desktop-plants.png"
