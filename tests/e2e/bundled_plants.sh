#!/bin/bash
# Every plant that ships with the program, as a user meets it under Wine with
# the stand-in desktop: the three hosts share the desktop, each plant grows
# (its file's stepCount rises with a short test stepPeriod), a real
# double-click on an opaque pixel of it opens its care dialog, the pages
# switch, watering and OK reach the plant file, the desktop is restarted in
# the middle of the run and the plants grow on and still answer the mouse,
# WM_CLOSE saves each with cleanShutdown and its image cache, and a second
# start comes back and grows on.  The placard is checked on the running
# host (message 1025 with the worker held).
#
#   bundled_plants.sh        (run by ctest: wine.e2e_bundled_plants)
#
# The plant files are the ones the Windows build compiles beside the
# binaries; a build without them fails the test.
set -u
source "${VDX_GUI_LIB:-$(dirname "$0")/../wine/gui-lib.sh}"
vdx_gui_init
exe=$VDX_BIN/Moxhaven.exe
[ -f "$exe" ] || vdx_fail "$exe not built"
shopt -s nullglob
species=("$VDX_BIN"/*.plt)
shopt -u nullglob
[ ${#species[@]} -gt 0 ] || vdx_fail "no plant files in $VDX_BIN (the build's species target makes them)"

work=$(mktemp -d)
shots=$PWD/e2e-shots
mkdir -p "$shots"
trap 'vdx__cleanup; rm -rf "$work"' EXIT

# Plant record fields (little-endian, offsets of the fixed record).
OFF_STEP_PERIOD=2304 OFF_STEP_COUNT=2312 OFF_ANCHOR_X=2280 OFF_WATER=2520 OFF_FLAGS=2624
OFF_RECT=2648 OFF_NAME=2712
F_CLEAN_SHUTDOWN=0x20

rd_i32() { od -An -t d4 -j "$2" -N4 "$1" | tr -d ' '; }
rd_u32() { od -An -t u4 -j "$2" -N4 "$1" | tr -d ' '; }
rd_f64() { od -An -t f8 -j "$2" -N8 "$1" | tr -d ' '; }
wr_i32() { perl -e 'print pack("l<", $ARGV[0])' "$3" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none; }
wr_f64() { perl -e 'print pack("d<", $ARGV[0])' "$3" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none; }
rd_name() { dd if="$1" bs=1 skip=$OFF_NAME count=32 status=none | tr -d '\0'; }
# The plant's rectangle in screen pixels: "left top right bottom".
rd_rect() {
  local f=$1 v=() i
  for i in 0 1 2 3; do v+=("$(rd_f64 "$f" $((OFF_RECT + 8 * i)))"); done
  awk -v l="${v[0]}" -v t="${v[1]}" -v r="${v[2]}" -v b="${v[3]}" -v w="$SW" -v h="$SH" \
    'BEGIN { printf "%d %d %d %d\n", int(l * w), int(t * h), int(r * w), int(b * h) }'
}
win_path() { echo "Z:${1//\//\\}"; }

# Waits until the plant file's stepCount exceeds $2; 1 on timeout.
wait_steps() {
  local f=$1 above=$2 limit=${3:-30} i n
  for ((i = 0; i < limit * 5; i++)); do
    n=$(rd_i32 "$f" $OFF_STEP_COUNT 2>/dev/null)
    [ -n "$n" ] && [ "$n" -gt "$above" ] && return 0
    sleep 0.2
  done
  return 1
}

# The host's answer to the desktop's hit test (code 4) at screen x y.
hit() { vdx_probe send "$1" Zentra_Message 4 $((($3 << 16) | $2)) | tr -d '\r'; }

# An opaque pixel of the plant of host $1 with the rectangle "$2": scans the
# middle column upward from the bottom, as the pot sits there; prints "x y".
opaque_point() {
  local w=$1 l t r b x y
  read -r l t r b <<<"$2"
  x=$(((l + r) / 2))
  for ((y = b - 4; y > t; y -= 3)); do
    [ "$(hit "$w" "$x" "$y")" = 1 ] && { echo "$x $y"; return 0; }
  done
  return 1
}

# A visible control of a dialog (any depth) by id: "hwnd l t r b".
control() {
  vdx_probe children "$1" | tr -d '\r' |
    awk -F'\t' -v id="$2" '$1 == id && $4 == 1 { print $2, $7; exit }'
}
wait_control() {
  local i
  for ((i = 0; i < 50; i++)); do
    [ -n "$(control "$1" "$2")" ] && return 0
    sleep 0.1
  done
  return 1
}

host_windows() { vdx_probe list | tr -d '\r' | awk -F'\t' '$4 == "VerdaluxMainWnd" { print $1 }'; }

# Starts the host on plant $1 and waits for its window; sets HOSTPID[$1] and
# HOSTWND[$1].  A new plant shows the welcome notice, which is closed with
# a real click on its OK button.
start_host() {
  local i=$1 before w box n
  before=$(host_windows)
  vdx_start HOSTPID[$i] "$exe" "$(win_path "${PLANT[$i]}")"
  for ((n = 0; n < 150; n++)); do
    w=$(host_windows | grep -vxF -e "${before:-none}" | head -n1)
    [ -n "$w" ] && break
    sleep 0.2
  done
  [ -n "$w" ] || vdx_fail "${NAME[$i]}: no plant window"
  HOSTWND[$i]=$w
  if [ "${2:-}" = welcome ]; then
    box=$(vdx_wait_window 'class=#32770,title=Welcome to Verdalux' 30) || vdx_fail "${NAME[$i]}: no welcome notice"
    vdx_expect_eq "$(vdx_text "$box" 1038)" "${NAME[$i]}" "${NAME[$i]}: welcome title"
    [ "$i" = 0 ] && vdx_screenshot "$shots/welcome.png"
    vdx_xclick_control "$box" 1 || vdx_fail "${NAME[$i]}: no OK on the welcome notice"
    vdx_wait_gone "$box" 10 || vdx_fail "${NAME[$i]}: welcome notice still open"
  fi
}

# Double-clicks plant $1 at an opaque pixel; prints the care dialog's hwnd.
open_care() {
  local i=$1 pt dlg k
  for ((k = 0; k < 3; k++)); do
    pt=$(opaque_point "${HOSTWND[$i]}" "$(rd_rect "${PLANT[$i]}")") || { sleep 1; continue; }
    vdx_xdoubleclick $pt
    dlg=$(vdx_wait_window "class=#32770,title=Verdalux - ${NAME[$i]}" 5) && { echo "$dlg"; return 0; }
  done
  return 1
}

vdx_start_desktop || vdx_fail "no stand-in desktop"
echo "desktop up (${SECONDS}s)"
read -r _ _ SW SH < <(vdx_rect "$VDX_PROGMAN")

# --- Each plant in its own folder, side by side, one growth step a second.
n=${#species[@]}
for ((i = 0; i < n; i++)); do
  base=$(basename "${species[$i]}")
  mkdir -p "$work/p$i"
  PLANT[$i]=$work/p$i/$base
  cp "${species[$i]}" "${PLANT[$i]}"
  wr_i32 "${PLANT[$i]}" $OFF_STEP_PERIOD 1
  wr_f64 "${PLANT[$i]}" $OFF_ANCHOR_X "$(awk -v i=$i -v n=$n 'BEGIN { print (i + 0.5) / n }')"
  NAME[$i]=$(rd_name "${PLANT[$i]}")
  [ -n "${NAME[$i]}" ] || vdx_fail "$base: no plant name"
done
for ((i = 0; i < n; i++)); do start_host $i welcome; echo "started ${NAME[$i]} (${SECONDS}s)"; done

# --- They grow, and sit where their anchors put them, apart.
for ((i = 0; i < n; i++)); do
  wait_steps "${PLANT[$i]}" 2 30 || vdx_fail "${NAME[$i]}: stepCount does not rise"
  read -r l t r b < <(rd_rect "${PLANT[$i]}")
  [ "$r" -gt "$l" ] && [ "$b" -gt "$t" ] || vdx_fail "${NAME[$i]}: empty rectangle $l $t $r $b"
  echo "ok: ${NAME[$i]} grows at $l $t $r $b (${SECONDS}s)"
done

# --- Care: double-click, every page, water twice, OK; the file has it.
for ((i = 0; i < n; i++)); do
  dlg=$(open_care $i) || vdx_fail "${NAME[$i]}: a double-click does not open the care dialog"
  wait_control "$dlg" 1050 || vdx_fail "${NAME[$i]}: no Care page"
  if [ "$i" = 0 ]; then
    # Tabs by the keyboard, after a click on the first tab gives it the
    # focus; the pages are the same for every plant.
    read -r _ l t _ _ < <(control "$dlg" 1039)
    vdx_xclick $((l + 20)) $((t + 10))
    for id in 1054 1013 1035; do
      vdx_xkey Right
      wait_control "$dlg" $id || vdx_fail "${NAME[$i]}: the page with control $id does not show"
      vdx_screenshot "$shots/page-$id.png" "$dlg"
    done
    vdx_expect_eq "$(vdx_text "$(control "$dlg" 1035 | cut -d' ' -f1)")" "Verdalux V1.30" "About page"
    vdx_xclick $((l + 20)) $((t + 10))
    wait_control "$dlg" 1050 || vdx_fail "${NAME[$i]}: back on the Care page"
  fi
  # A one-second hold on the water button adds about 0.1; the plant drinks
  # far less while the dialog is open.
  before=$(rd_f64 "${PLANT[$i]}" $OFF_WATER)
  read -r _ l t r b < <(control "$dlg" 1050)
  [ -n "${b:-}" ] || vdx_fail "${NAME[$i]}: no water button"
  vdx_xmove $(((l + r) / 2)) $(((t + b) / 2)) && xdotool mousedown 1 sleep 1 mouseup 1
  [ "$i" = 0 ] && vdx_screenshot "$shots/care-watered.png" "$dlg"
  vdx_xclick_control "$dlg" 1 || vdx_fail "${NAME[$i]}: no OK"
  vdx_wait_gone "$dlg" 10 || vdx_fail "${NAME[$i]}: care dialog still open after OK"
  # Saved by the next pass; a step consumes far less than the 0.02 given.
  steps=$(rd_i32 "${PLANT[$i]}" $OFF_STEP_COUNT)
  wait_steps "${PLANT[$i]}" "$steps" 10 || vdx_fail "${NAME[$i]}: no save after OK"
  after=$(rd_f64 "${PLANT[$i]}" $OFF_WATER)
  awk -v a="$after" -v b="$before" 'BEGIN { exit !(a > b + 0.04) }' ||
    vdx_fail "${NAME[$i]}: water $before -> $after after a hold on the water button and OK"
  echo "ok: ${NAME[$i]}: care dialog, water $before -> $after (${SECONDS}s)"
done
vdx_screenshot "$shots/desktop.png"

# --- The "Drawing Plant..." placard while a new image is drawn: with the
# worker held as during a drag (codes 12 and 13), new colours (message 1025,
# change level 2) put the placard over the plant, and the image grows to
# its 112 pixels' width, so a point beside the plant turns opaque until the
# held render arrives.  (The host's paint of the desktop does not show under
# Wine; its hit test answers from the same mask.)
for ((i = 0; i < n; i++)); do
  w=${HOSTWND[$i]}
  read -r l t r b < <(rd_rect "${PLANT[$i]}")
  x=$(((l + r) / 2 + 45)) y=$(((t + b) / 2))
  [ $((r - l)) -lt 88 ] || vdx_fail "${NAME[$i]}: $((r - l)) pixels wide, too wide for this check"
  vdx_expect_eq "$(hit "$w" $x $y)" 0 "${NAME[$i]}: beside the plant before the placard"
  vdx_probe send "$w" Zentra_Message 12 0 >/dev/null
  vdx_probe post "$w" 1025 2 0 || vdx_fail "${NAME[$i]}: message 1025 not posted"
  for ((k = 0; k < 50; k++)); do [ "$(hit "$w" $x $y)" = 1 ] && break; sleep 0.1; done
  vdx_expect_eq "$(hit "$w" $x $y)" 1 "${NAME[$i]}: the placard beside the plant"
  vdx_probe send "$w" Zentra_Message 13 0 >/dev/null
  for ((k = 0; k < 50; k++)); do [ "$(hit "$w" $x $y)" = 0 ] && break; sleep 0.1; done
  vdx_expect_eq "$(hit "$w" $x $y)" 0 "${NAME[$i]}: the new render replaces the placard"
done
echo "ok: placard (${SECONDS}s)"

# --- The desktop ends and comes back; every plant grows on and still
# answers a double-click.
vdx_stop_desktop
sleep 2
vdx_start_desktop || vdx_fail "the stand-in desktop does not start again"
for ((i = 0; i < n; i++)); do
  steps=$(rd_i32 "${PLANT[$i]}" $OFF_STEP_COUNT)
  wait_steps "${PLANT[$i]}" $((steps + 1)) 30 || vdx_fail "${NAME[$i]}: no growth after the desktop restart"
  kill -0 "${HOSTPID[$i]}" 2>/dev/null || vdx_fail "${NAME[$i]}: host ended with the desktop"
done
dlg=$(open_care $((n - 1))) || vdx_fail "${NAME[n - 1]}: no care dialog after the desktop restart"
vdx_xclick_control "$dlg" 2 || vdx_fail "no Cancel"
vdx_wait_gone "$dlg" 10 || vdx_fail "care dialog still open after Cancel"
echo "ok: desktop restart survived (${SECONDS}s)"

# --- WM_CLOSE: exit code 0, cleanShutdown, the image cache of the plant's size.
close_all() {
  local i
  for ((i = 0; i < n; i++)); do vdx_probe close "${HOSTWND[$i]}" >/dev/null; done
  for ((i = 0; i < n; i++)); do
    vdx_wait_exit "${HOSTPID[$i]}" 30 || vdx_fail "${NAME[$i]}: host does not end on WM_CLOSE"
    vdx_expect_eq "$VDX_EXIT" 0 "${NAME[$i]}: exit code"
    flags=$(rd_u32 "${PLANT[$i]}" $OFF_FLAGS)
    [ $((flags & F_CLEAN_SHUTDOWN)) -ne 0 ] || vdx_fail "${NAME[$i]}: no cleanShutdown (flags $flags)"
  done
}
close_all
for ((i = 0; i < n; i++)); do
  up=$(echo "${PLANT[$i]}" | tr a-z A-Z)
  pim=$(dirname "${PLANT[$i]}")/$(basename "${up%%.PLT*}").PIM
  [ -f "$pim" ] || vdx_fail "${NAME[$i]}: no image cache $pim"
  read -r l t r b < <(rd_rect "${PLANT[$i]}")
  vdx_expect_eq "$(rd_i32 "$pim" 8)x$(rd_i32 "$pim" 12)" "$((r - l))x$((b - t))" "${NAME[$i]}: cache size"
  STEPS[$i]=$(rd_i32 "${PLANT[$i]}" $OFF_STEP_COUNT)
done
echo "ok: clean shutdown and image caches (${SECONDS}s)"

# --- Second start: no welcome, the plants come back and grow on.
for ((i = 0; i < n; i++)); do start_host $i; done
vdx_probe list | grep -q 'Welcome to Verdalux' && vdx_fail "welcome notice shown again"
for ((i = 0; i < n; i++)); do
  wait_steps "${PLANT[$i]}" "${STEPS[$i]}" 30 || vdx_fail "${NAME[$i]}: no growth after the second start"
done
close_all
echo "ok: second start"
vdx_pass
