#!/bin/bash
# Moxhaven.exe started with a plant file that does not exist shows a
# sentence for the user, then
#   "Corrupt or missing plant file: <path>\nError Code: 1\n<the loader's reason>"
# in a message box captioned "Verdalux: Error" and, once OK is pressed, ends
# with exit code 1.  OK is pressed once with a real mouse click and once with
# BM_CLICK.
#
#   missing_plant.sh [Moxhaven.exe]      (run by ctest: wine.app_missing_plant)
set -u
source "${VDX_GUI_LIB:-$(dirname "$0")/../../wine/gui-lib.sh}"
vdx_gui_init
exe=${1:-$VDX_BIN/Moxhaven.exe}
[ -f "$exe" ] || vdx_fail "$exe not built"

vdx_start_desktop || vdx_fail "no stand-in desktop"

sentence="The plant file is missing, or another program keeps it open: check that the file is there, close any program that may be using it and start the plant again."

# One run: start the host with $1 as its command line, check the box, press
# OK the way $2 says (mouse or bm_click), check the exit code.
missing_plant_case() {
  local path=$1 how=$2 host box
  vdx_start host "$exe" "$path"
  # Opening is tried 20 times 500 ms apart before the host gives up.
  box=$(vdx_wait_window 'class=#32770,title=Verdalux: Error' 90) ||
    vdx_fail "$how: no \"Verdalux: Error\" message box"
  vdx_expect_eq "$(vdx_msgbox_text "$box")" \
    "$sentence"$'\n\n'"Corrupt or missing plant file: $path"$'\n'"Error Code: 1"$'\n'"the file does not exist" \
    "$how: message"
  vdx_screenshot "missing_plant-$how.png" "$box"
  case $how in
    mouse) vdx_xclick_control "$box" 1 || vdx_fail "$how: no OK button" ;;
    bm_click) vdx_probe click "$box" 1 || vdx_fail "$how: no OK button" ;;
  esac
  vdx_wait_gone "$box" 15 || vdx_fail "$how: message box still open after OK"
  vdx_wait_exit "$host" 30 || vdx_fail "$how: host still running after OK"
  vdx_expect_eq "$VDX_EXIT" 1 "$how: exit code"
  echo "ok: $how: $path"
}

missing_plant_case 'C:\verdalux-test\no-such-plant.plt' mouse
missing_plant_case 'Z:\nonexistent\folder\Fern.PLT' bm_click
vdx_pass
