#!/bin/bash
# Moxhaven.exe on the desktops people have: the three window trees of the
# desktop icon view, a desktop that comes up after the host, no desktop at
# all, a desktop process of the other bitness, hidden desktop icons, and a
# virtual screen whose top-left lies left of and above the primary monitor.
# Each case starts the stand-in desktop with the matching options and a
# real host on a bundled plant, and checks what the user would see.
#
#   desktop_cases.sh [CASE...]   (run by ctest as wine.e2e_desktop_*)
# Cases: layouts late origin bitness hidden nodesktop (default: all but
# nodesktop, which waits its minute).
set -u
source "${VDX_GUI_LIB:-$(dirname "$0")/../wine/gui-lib.sh}"
vdx_gui_init
exe=$VDX_BIN/Moxhaven.exe
[ -f "$exe" ] || vdx_fail "$exe not built"
shopt -s nullglob
species=("$VDX_BIN"/*.plt)
shopt -u nullglob
[ ${#species[@]} -gt 0 ] || vdx_fail "no plant files in $VDX_BIN (the build's species target makes them)"
# The stand-in desktop of the other bitness (built beside this build's).
other=$(ls "$VDX_BIN"/standin_desktop32.exe "$VDX_BIN"/standin_desktop64.exe 2>/dev/null | head -n1)
own_bits=64
[ "${other##*/}" = standin_desktop64.exe ] && own_bits=32
other_bits=$((96 - own_bits))

work=$(mktemp -d)
shots=$PWD/e2e-shots
mkdir -p "$shots"
trap 'vdx__cleanup; rm -rf "$work"' EXIT

OFF_STEP_PERIOD=2304 OFF_FLAGS=2624 OFF_RECT=2648
F_WELCOME_SHOWN=0x40
SW=1024 SH=768
rd_u32() { od -An -t u4 -j "$2" -N4 "$1" | tr -d ' '; }
rd_f64() { od -An -t f8 -j "$2" -N8 "$1" | tr -d ' '; }
wr_i32() { perl -e 'print pack("l<", $ARGV[0])' "$3" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none; }
wr_u32() { perl -e 'print pack("L<", $ARGV[0])' "$3" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none; }
win_path() { echo "Z:${1//\//\\}"; }
# The stored rectangle in screen pixels: "left top right bottom".
rd_rect() {
  local f=$1 v=() i
  for i in 0 1 2 3; do v+=("$(rd_f64 "$f" $((OFF_RECT + 8 * i)))"); done
  awk -v l="${v[0]}" -v t="${v[1]}" -v r="${v[2]}" -v b="${v[3]}" -v w="$SW" -v h="$SH" \
    'BEGIN { printf "%d %d %d %d\n", int(l * w), int(t * h), int(r * w), int(b * h) }'
}

# A fresh copy of the first bundled plant that shows no welcome notice.
new_plant() {
  local p=$work/$1.plt
  cp "${species[0]}" "$p"
  wr_u32 "$p" $OFF_FLAGS $(( $(rd_u32 "$p" $OFF_FLAGS) | F_WELCOME_SHOWN ))
  echo "$p"
}

host_window() {
  local i w
  for ((i = 0; i < ${2:-150}; i++)); do
    w=$(vdx_probe list | tr -d '\r' | awk -F'\t' '$4 == "VerdaluxMainWnd" { print $1; exit }')
    [ -n "$w" ] && { echo "$w"; return 0; }
    sleep 0.2
  done
  return 1
}
query() { vdx_probe send "$VDX_PROGMAN" StandinDesktopQuery "$1" 0 | tr -d '\r'; }
# Waits until the desktop's list view runs the library's procedure.
wait_subclassed() {
  local i
  for ((i = 0; i < ${1:-100}; i++)); do
    [ "$(query 1)" = 0 ] && return 0
    sleep 0.2
  done
  return 1
}
hit() { vdx_probe send "$1" Zentra_Message 4 $((($3 << 16) | $2)) | tr -d '\r'; }
# Hits of the host's plant on a 6 x 6 grid over "l t r b" shifted by dx dy;
# with a fifth argument "any", stops at the first (each probe starts a
# program under Wine).
hits() {
  local w=$1 l t r b dx=$3 dy=$4 any=${5:-} x y n=0
  read -r l t r b <<<"$2"
  for ((y = t + 2; y < b; y += (b - t) / 6 + 1)); do
    for ((x = l + 2; x < r; x += (r - l) / 6 + 1)); do
      if [ "$(hit "$w" $((x + dx)) $((y + dy)))" = 1 ]; then
        n=$((n + 1))
        [ -n "$any" ] && { echo $n; return; }
      fi
    done
  done
  echo $n
}
# Waits until the stored rectangle is that of a rendered plant (each pass
# saves the rectangle of the render before it): the same for two seconds
# and at least 20 pixels wide.  Prints it.
wait_rendered() {
  local r prev= same=0 i l t rr b
  for ((i = 0; i < 60; i++)); do
    r=$(rd_rect "$1")
    read -r l t rr b <<<"$r"
    if [ "$r" = "$prev" ] && [ $((rr - l)) -ge 20 ]; then
      same=$((same + 1))
      [ $same -ge 4 ] && { echo "$r"; return 0; }
    else
      same=0
    fi
    prev=$r
    sleep 0.5
  done
  return 1
}
close_host() {
  local pid=$1 w=$2
  vdx_probe close "$w" >/dev/null
  vdx_wait_exit "$pid" 60 || vdx_fail "$3: host did not end after WM_CLOSE"
  vdx_expect_eq "$VDX_EXIT" 0 "$3: exit code after WM_CLOSE"
}
# Waits for the host's "Verdalux: Error" box; prints its text.
error_box() {
  local box
  box=$(vdx_wait_window 'class=#32770,title=Verdalux: Error' "$1") || return 1
  vdx_msgbox_text "$box"
  vdx_screenshot "$shots/$2.png" "$box"
  vdx_xclick_control "$box" 1 || vdx_probe click "$box" 1
  vdx_wait_gone "$box" 15 >/dev/null
}

case_layouts() {
  local layout plant host w
  for layout in progman defview workerw; do
    vdx_start_desktop --layout "$layout" || vdx_fail "$layout: no stand-in desktop"
    plant=$(new_plant "$layout")
    vdx_start host "$exe" "$(win_path "$plant")"
    w=$(host_window) || vdx_fail "$layout: no plant window"
    wait_subclassed || vdx_fail "$layout: the library never reached the desktop's icon view"
    vdx_expect_eq "$(vdx_probe send "$VDX_LISTVIEW" Zentra_Message 22 0 | tr -d '\r')" 10 "$layout: list view answer"
    close_host "$host" "$w" "$layout"
    vdx_expect_eq "$(query 1)" 1 "$layout: the list view has its own procedure back"
    vdx_stop_desktop
    echo "ok: layout $layout"
  done
}

case_late() {
  local plant host w i
  plant=$(new_plant late)
  vdx_start host "$exe" "$(win_path "$plant")"
  w=$(host_window) || vdx_fail "late: no plant window"
  sleep 3
  vdx__running "$host" || vdx_fail "late: the host ended while waiting for the desktop"
  vdx_probe wait 'class=#32770,title=Verdalux: Error' 0 >/dev/null 2>&1 && vdx_fail "late: an error box while waiting"
  # The desktop process comes up; its icon view 2 s later.
  vdx_start_desktop --late 2 --layout defview || vdx_fail "late: no stand-in desktop"
  wait_subclassed 50 || vdx_fail "late: the host did not register once the icon view appeared"
  close_host "$host" "$w" late
  vdx_stop_desktop
  echo "ok: late desktop"
}

case_nodesktop() {
  local plant host text
  plant=$(new_plant none)
  vdx_start host "$exe" "$(win_path "$plant")"
  host_window >/dev/null || vdx_fail "nodesktop: no plant window"
  local start=$SECONDS
  text=$(error_box 90 no-desktop) || vdx_fail "nodesktop: no \"Verdalux: Error\" box"
  [ $((SECONDS - start)) -ge 50 ] || vdx_fail "nodesktop: gave up after $((SECONDS - start)) s, not a minute"
  grep -q "cannot find the Windows desktop" <<<"$text" || vdx_fail "nodesktop: message [$text]"
  vdx_wait_exit "$host" 30 || vdx_fail "nodesktop: host still running after OK"
  vdx_expect_eq "$VDX_EXIT" 1 "nodesktop: exit code"
  echo "ok: no desktop"
}

case_bitness() {
  local plant host text
  [ -n "$other" ] || vdx_fail "bitness: no stand-in desktop of the other bitness built"
  VDX_STANDIN=$other vdx_start_desktop || vdx_fail "bitness: no $other_bits-bit stand-in desktop"
  plant=$(new_plant bits)
  vdx_start host "$exe" "$(win_path "$plant")"
  text=$(error_box 30 wrong-bitness) || vdx_fail "bitness: no \"Verdalux: Error\" box"
  grep -q "This is the $own_bits-bit Verdalux" <<<"$text" || vdx_fail "bitness: message [$text]"
  grep -q "start the $other_bits-bit Verdalux" <<<"$text" || vdx_fail "bitness: message [$text]"
  vdx_wait_exit "$host" 30 || vdx_fail "bitness: host still running after OK"
  vdx_expect_eq "$VDX_EXIT" 1 "bitness: exit code"
  vdx_expect_eq "$(query 1)" 1 "bitness: the desktop was left alone"
  vdx_stop_desktop
  echo "ok: $own_bits-bit host on a $other_bits-bit desktop"
}

case_hidden() {
  local plant host w box text
  vdx_start_desktop --hidden-icons || vdx_fail "hidden: no stand-in desktop"
  plant=$(new_plant hidden)
  vdx_start host "$exe" "$(win_path "$plant")"
  w=$(host_window) || vdx_fail "hidden: no plant window"
  box=$(vdx_wait_window 'class=#32770,title=Verdalux' 30) || vdx_fail "hidden: no notice"
  text=$(vdx_msgbox_text "$box")
  vdx_screenshot "$shots/icons-hidden.png" "$box"
  grep -q "behind the desktop icons" <<<"$text" || vdx_fail "hidden: notice [$text]"
  grep -q "hidden" <<<"$text" || vdx_fail "hidden: notice [$text]"
  vdx_xclick_control "$box" 1 || vdx_probe click "$box" 1
  vdx_wait_gone "$box" 15 >/dev/null || vdx_fail "hidden: notice still open"
  vdx__running "$host" || vdx_fail "hidden: the host ended"
  wait_subclassed || vdx_fail "hidden: not registered"
  # Shown, hidden again: no second notice in this run.
  vdx_expect_eq "$(query 3)" 1 "hidden: show icons"
  sleep 1.5
  vdx_expect_eq "$(query 4)" 1 "hidden: hide icons"
  sleep 2.5
  vdx_probe wait 'class=#32770,title=Verdalux' 0 >/dev/null 2>&1 && vdx_fail "hidden: a second notice"
  close_host "$host" "$w" hidden
  vdx_stop_desktop
  echo "ok: hidden icons"
}

case_origin() {
  local plant host w before after rect n0 n1 run
  # The view starts 300 pixels left of and 200 above the primary screen.
  vdx_start_desktop --origin -300,-200 || vdx_fail "origin: no stand-in desktop"
  plant=$(new_plant origin)
  wr_i32 "$plant" $OFF_STEP_PERIOD 1
  before=$(rd_rect "$plant")
  for run in 1 2; do
    vdx_start host "$exe" "$(win_path "$plant")"
    w=$(host_window) || vdx_fail "origin: no plant window"
    wait_subclassed || vdx_fail "origin: not registered"
    rect=$(wait_rendered "$plant") || vdx_fail "origin run $run: the plant's rectangle does not settle"
    # The plant (the placard at first) lies at its screen place, which in
    # the view's coordinates is 300 to the right and 200 further down.
    n1=$(hits "$w" "$rect" 300 200 any)
    n0=$(hits "$w" "$rect" 0 0)
    [ "$n1" -gt 0 ] || vdx_fail "origin run $run: no opaque pixel at the plant's place in view coordinates ($rect)"
    vdx_expect_eq "$n0" 0 "origin run $run: opaque pixels at the unshifted place"
    if [ $run = 2 ]; then
      # The monitor left of and above the primary goes: the view now starts
      # at the screen origin, and the plant stays where it was on the screen.
      vdx_expect_eq "$(query 6)" 1 "origin: move the view"
      local i
      for ((i = 0; i < 20; i++)); do
        [ "$(hits "$w" "$rect" 0 0 any)" -gt 0 ] && break
        sleep 0.5
      done
      [ "$(hits "$w" "$rect" 0 0 any)" -gt 0 ] || vdx_fail "origin: the plant did not follow the view"
      vdx_expect_eq "$(hits "$w" "$rect" 300 200)" 0 "origin: opaque pixels at the old view place"
    fi
    close_host "$host" "$w" "origin run $run"
    after=$(rd_rect "$plant")
    read -r l t r b <<<"$after"
    [ "$l" -ge 0 ] && [ "$t" -ge 0 ] && [ "$r" -le $SW ] && [ "$b" -le $SH ] ||
      vdx_fail "origin run $run: stored rectangle $after is off the primary screen"
    echo "ok: origin run $run: stored $after (first $before), $n1 hits"
  done
  vdx_stop_desktop
}

cases=("$@")
[ ${#cases[@]} -gt 0 ] || cases=(layouts late origin bitness hidden)
for c in "${cases[@]}"; do "case_$c"; done
vdx_pass
