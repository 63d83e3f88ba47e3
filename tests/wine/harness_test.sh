#!/bin/bash
# Self-test of the GUI harness: winprobe.exe and gui-lib.sh against
# probe_target.exe, whose controls and exit code are known.
#
#   harness_test.sh                 (run by ctest: wine.harness_gui)
set -u
source "${VDX_GUI_LIB:-$(dirname "$0")/gui-lib.sh}"
vdx_gui_init
target=$VDX_BIN/probe_target.exe

vdx_start app "$target"
w=$(vdx_wait_window 'class=VdxProbeTarget,title=Probe Target' 60) || vdx_fail "no probe target window"
vdx_expect_eq "$(vdx_text "$w")" "Probe Target" "title"

# children: id, class and text of every control.
kids=$(vdx_probe children "$w" | cut -f1,3,6)
for want in $'100\tButton\tPress' $'101\tStatic\tpresses: 0' $'102\tButton\tCheck me' \
            $'103\tEdit\t' $'104\tmsctls_trackbar32\t' $'105\tStatic\tline one\\nline two'; do
  grep -qxF "$want" <<<"$kids" || vdx_fail "children: no line [$want] in:"$'\n'"$kids"
done
# Texts come back with their line breaks.
vdx_expect_eq "$(vdx_text "$w" 105)" $'line one\nline two' "two-line text"

# A button pressed by message, then by a real click.
vdx_probe click "$w" 100 || vdx_fail "click"
sleep 0.3
vdx_expect_eq "$(vdx_text "$w" 101)" "presses: 1" "after BM_CLICK"
vdx_xclick_control "$w" 100 || vdx_fail "xclick"
sleep 0.3
vdx_expect_eq "$(vdx_text "$w" 101)" "presses: 2" "after a real click"

# Control states.
vdx_expect_eq "$(vdx_state "$w" 102 check)" 0 "check box before"
vdx_probe click "$w" 102
sleep 0.3
vdx_expect_eq "$(vdx_state "$w" 102 check)" 1 "check box after a click"
vdx_probe settext "$w" 103 'C:\some path\a.plt' || vdx_fail "settext"
vdx_expect_eq "$(vdx_text "$w" 103)" 'C:\some path\a.plt' "edit text with backslashes"
vdx_expect_eq "$(vdx_state "$w" 104 pos) $(vdx_state "$w" 104 min) $(vdx_state "$w" 104 max)" "5 0 20" "trackbar"
vdx_probe key "$w" RIGHT 104 || vdx_fail "key"
sleep 0.3
vdx_expect_eq "$(vdx_state "$w" 104 pos)" 6 "trackbar after RIGHT"

# Real double-click and drag on the window's background (right of the
# controls), as on a plant on the desktop.
read -r l t r b < <(vdx_rect "$w")
vdx_xdoubleclick $((l + 270)) $((t + 60))
sleep 0.3
vdx_expect_eq "$(vdx_text "$w" 106)" "double-clicks: 1 drag: 0 0" "after a real double-click"
sleep 0.6  # so that the drag's press is not taken for a third click
vdx_xdrag $((l + 260)) $((t + 100)) $((l + 290)) $((t + 120))
sleep 0.3
vdx_expect_eq "$(vdx_text "$w" 106)" "double-clicks: 1 drag: 30 20" "after a real drag"

# A screenshot of the window has the window's size.
vdx_screenshot harness-window.png "$w" || vdx_fail "screenshot"
read -r l t r b < <(vdx_rect "$w")
vdx_expect_eq "$(identify -format '%wx%h' harness-window.png)" "$((r - l))x$((b - t))" "screenshot size"

# Unknown windows and controls are errors, not hangs.
vdx_probe text "$w" 999 2>/dev/null && vdx_fail "text of a missing control succeeded"
vdx_wait_window 'class=NoSuchClass' 1 >/dev/null 2>&1 && vdx_fail "wait for a missing window succeeded"

# Closing ends the program with its exit code.
vdx_probe close "$w"
vdx_wait_gone "$w" 15 || vdx_fail "window still there after WM_CLOSE"
vdx_wait_exit "$app" 30 || vdx_fail "program still running"
vdx_expect_eq "$VDX_EXIT" 2 "exit code"
vdx_pass
