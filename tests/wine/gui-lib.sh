# gui-lib.sh: helpers for GUI tests of Windows programs under Wine, written
# as bash drivers.  Source it, call vdx_gui_init, then drive programs:
#
#   #!/bin/bash
#   source "$VDX_GUI_LIB"              # ctest sets VDX_GUI_LIB (vdx_wine_test)
#   vdx_gui_init                       # prefix + display of the build folder
#   vdx_start app "$VDX_BIN/Moxhaven.exe" 'C:\missing.plt'   # pid in $app
#   box=$(vdx_wait_window 'class=#32770,title=Verdalux: Error' 60) || vdx_fail "no box"
#   vdx_expect_eq "$(vdx_msgbox_text "$box")" $'...\nError Code: 1' "message"
#   vdx_screenshot box.png
#   vdx_probe click "$box" 1            # IDOK
#   vdx_wait_exit "$app" 30; vdx_expect_eq "$VDX_EXIT" 1 "exit code"
#   vdx_pass
#
# Register such a test with vdx_wine_test(name GUI COMMAND bash driver.sh)
# in a tests/<area>/CMakeLists.txt; GUI makes it the only one on the display.
#
# Functions (all fail with a message on stderr and a non-zero status):
#   vdx_gui_init                 exports WINEPREFIX, DISPLAY, ...; arms cleanup
#   vdx_wine PROG ARGS...        run a Windows program, wait, return its exit code
#   vdx_start VAR PROG ARGS...   start it in the background; its pid in $VAR
#   vdx_wait_exit PID [T]        wait up to T s (30) for it to end; its exit code
#                                in $VDX_EXIT (124, status 1: had to be killed).
#                                Not in $(...): only the starting shell can wait.
#   vdx_kill PID                 end a program started with vdx_start
#   vdx_start_desktop [ARGS...]  start the stand-in desktop (tests/support/standin;
#                                $VDX_STANDIN or $VDX_BIN/standin_desktop.exe)
#                                and wait for its windows: sets VDX_PROGMAN,
#                                VDX_LISTVIEW (0x hex handles), VDX_DESKTOP_PID
#   vdx_stop_desktop             end it (also done at exit)
#   vdx_probe ARGS...            run winprobe (see winprobe.cpp for commands)
#   vdx_wait_window SEL [T]      wait for a top-level window; prints its hwnd
#   vdx_wait_gone HWND [T]       wait until a window is gone
#   vdx_text HWND [ID]           text of a window or control (unescaped)
#   vdx_msgbox_text HWND         the message of a message box (unescaped)
#   vdx_rect HWND [ID]           "left top right bottom"
#   vdx_state HWND ID KEY        one value of `winprobe state` (check, pos, ...)
#   vdx_screenshot FILE [HWND]   screenshot of the display (cropped to HWND)
#   vdx_pixel FILE X Y           colour of one pixel, e.g. "srgb(255,0,0)"
#   vdx_xmove X Y                move the real pointer to screen X Y
#   vdx_xclick X Y [BUTTON]      real pointer click at screen X Y (xdotool)
#   vdx_xdoubleclick X Y         real double-click
#   vdx_xdrag X1 Y1 X2 Y2        press at X1 Y1, move to X2 Y2, release
#   vdx_xclick_control HWND ID   real click in the middle of a control
#   vdx_xkey KEYS...             real key presses (xdotool names: Return, Escape)
#   vdx_xtype TEXT               real typing
#   vdx_expect_eq GOT WANT WHAT  compare; on a difference fail the test
#   vdx_fail MSG                 screenshot to failure-<test>.png, exit 1
#                                (vdx_fail and vdx_expect_eq end the test only
#                                when called outside $(...))
#   vdx_pass                     print "PASS <test>" and exit 0
#   vdx_in_state PATH            true when PATH, its links followed, lies in
#                                the test state folder (VDX_WINE_STATE): the
#                                only place a test may delete what it finds
#
# Selectors: "class=NAME", "title=TEXT", "class=NAME,title=TEXT".
# Screen coordinates of Wine windows are X root coordinates of the display.

VDX_GUI_PIDS=()
VDX_TEST_NAME=${VDX_TEST_NAME:-$(basename "${0%.sh}")}

vdx__here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

vdx_gui_init() {
  : "${VDX_WINE_RUN:=$vdx__here/wine-run.sh}"
  : "${VDX_WINE_STATE:=$PWD/wine-state}"
  export VDX_WINE_RUN VDX_WINE_STATE
  local env
  env=$("$VDX_WINE_RUN" --env) || { echo "gui-lib: wine setup failed" >&2; exit 1; }
  eval "$env"
  if [ -z "${VDX_WINPROBE:-}" ] && [ -n "${VDX_BIN:-}" ]; then VDX_WINPROBE=$VDX_BIN/winprobe.exe; fi
  if [ -z "${VDX_WINPROBE:-}" ] || [ ! -f "$VDX_WINPROBE" ]; then
    echo "gui-lib: winprobe.exe not found (set VDX_WINPROBE or VDX_BIN)" >&2; exit 1
  fi
  export VDX_WINPROBE
  trap vdx__cleanup EXIT
}

vdx__cleanup() {
  vdx_stop_desktop
  local pid
  for pid in "${VDX_GUI_PIDS[@]}"; do vdx_kill "$pid"; done
}

vdx_wine() { "$VDX_WINE_RUN" "$@"; }

vdx_in_state() {
  local state path
  state=$(readlink -m "$VDX_WINE_STATE") && path=$(readlink -m "$1") || return 1
  case "$path" in "$state"/*) return 0 ;; esac
  echo "gui-lib: $1 ($path) lies outside the test state $state" >&2
  return 1
}

vdx_start() {
  local -n vdx__out=$1; shift
  # Own process group, so that vdx_kill ends the whole chain (wine-run.sh,
  # timeout, the Wine process).
  setsid "$VDX_WINE_RUN" "$@" &
  vdx__out=$!
  VDX_GUI_PIDS+=("$vdx__out")
}

vdx__descendants() {
  local c
  for c in $(pgrep -P "$1"); do vdx__descendants "$c"; echo "$c"; done
}

vdx_kill() {
  local pid=$1 tree i
  vdx__running "$pid" || { wait "$pid" 2>/dev/null; return 0; }
  tree="$(vdx__descendants "$pid") $pid"
  kill -TERM -- "-$pid" 2>/dev/null
  kill -TERM $tree 2>/dev/null
  for i in $(seq 30); do vdx__running "$pid" || break; sleep 0.1; done
  kill -KILL -- "-$pid" 2>/dev/null
  kill -KILL $tree 2>/dev/null
  wait "$pid" 2>/dev/null
  return 0
}

vdx__running() {
  # A finished child stays a zombie until it is waited for.
  local st
  st=$(sed -n 's/^[0-9]* (.*) \([A-Z]\).*/\1/p' "/proc/$1/stat" 2>/dev/null) || return 1
  [ -n "$st" ] && [ "$st" != Z ] && [ "$st" != X ]
}

vdx_wait_exit() {
  local pid=$1 limit=${2:-30} i
  VDX_EXIT=
  for ((i = 0; i < limit * 10; i++)); do
    vdx__running "$pid" || break
    sleep 0.1
  done
  if vdx__running "$pid"; then
    echo "gui-lib: process $pid still running after $limit s; killed" >&2
    vdx_kill "$pid"
    VDX_EXIT=124
    return 1
  fi
  wait "$pid"; VDX_EXIT=$?
  return 0
}

VDX_DESKTOP_DIR=
vdx_start_desktop() {
  local exe=${VDX_STANDIN:-${VDX_BIN:-}/standin_desktop.exe} line i
  [ -f "$exe" ] || { echo "gui-lib: stand-in desktop $exe not built" >&2; return 1; }
  VDX_DESKTOP_DIR=$(mktemp -d)
  # Wine maps the Unix root to drive Z:.
  vdx_start VDX_DESKTOP_PID "$exe" --hwnd-file "Z:$VDX_DESKTOP_DIR/handles.txt" \
    --quit-file "Z:$VDX_DESKTOP_DIR/quit" "$@" >/dev/null
  for ((i = 0; i < 600; i++)); do
    [ -s "$VDX_DESKTOP_DIR/handles.txt" ] && break
    vdx__running "$VDX_DESKTOP_PID" || break
    sleep 0.1
  done
  line=$(cat "$VDX_DESKTOP_DIR/handles.txt" 2>/dev/null)
  [ -n "$line" ] || { echo "gui-lib: the stand-in desktop did not come up" >&2; return 1; }
  VDX_PROGMAN=0x$(sed -n 's/.*progman=\([0-9A-Fa-f]*\).*/\1/p' <<<"$line")
  VDX_LISTVIEW=0x$(sed -n 's/.*listview=\([0-9A-Fa-f]*\).*/\1/p' <<<"$line")
  export VDX_PROGMAN VDX_LISTVIEW VDX_DESKTOP_PID
}

vdx_stop_desktop() {
  [ -n "$VDX_DESKTOP_DIR" ] || return 0
  touch "$VDX_DESKTOP_DIR/quit"
  local i
  for ((i = 0; i < 50; i++)); do vdx__running "$VDX_DESKTOP_PID" || break; sleep 0.1; done
  vdx_kill "$VDX_DESKTOP_PID"
  rm -rf "$VDX_DESKTOP_DIR"
  VDX_DESKTOP_DIR=
}

vdx_probe() { "$VDX_WINE_RUN" "$VDX_WINPROBE" "$@"; }

vdx_wait_window() { vdx_probe wait "$1" "${2:-30}"; }
vdx_wait_gone() { vdx_probe gone "$1" "${2:-30}"; }

# winprobe escapes \\ \n \r \t; printf %b undoes exactly that.
vdx__unescape() { local s; s=$(cat) || return 1; printf '%b' "$s"; }
vdx_text() { vdx_probe text "$@" | vdx__unescape; }
vdx_msgbox_text() { vdx_probe msgtext "$1" | vdx__unescape; }
vdx_rect() { vdx_probe rect "$@"; }

vdx_state() {
  vdx_probe state "$1" "$2" | sed -n "s/^$3=//p" | vdx__unescape
}

vdx_screenshot() {
  local file=$1 hwnd=${2:-}
  if [ -n "$hwnd" ]; then
    local l t r b
    read -r l t r b < <(vdx_rect "$hwnd") || return 1
    import -window root -crop "$((r - l))x$((b - t))+$l+$t" +repage "$file"
  else
    import -window root "$file"
  fi
}

vdx_pixel() { convert "$1" -format "%[pixel:p{$2,$3}]" info:; }

# `xdotool mousemove --sync` to the place where the pointer already is
# waits about 15 s for a motion that never comes, so a move to the current
# place is left out.
vdx_xmove() {
  local X= Y= SCREEN= WINDOW=
  eval "$(xdotool getmouselocation --shell 2>/dev/null)"
  [ "$X" = "$1" ] && [ "$Y" = "$2" ] && return 0
  xdotool mousemove --sync "$1" "$2"
}
vdx_xclick() { vdx_xmove "$1" "$2" && xdotool click "${3:-1}"; }
vdx_xdoubleclick() { vdx_xmove "$1" "$2" && xdotool click --repeat 2 --delay 80 1; }
vdx_xdrag() {
  vdx_xmove "$1" "$2" && xdotool mousedown 1 sleep 0.2 && vdx_xmove "$3" "$4" &&
    xdotool sleep 0.2 mouseup 1
}

vdx_xclick_control() {
  local l t r b
  read -r l t r b < <(vdx_rect "$1" "$2") || return 1
  vdx_xclick $(((l + r) / 2)) $(((t + b) / 2))
}

vdx_xkey() { xdotool key --delay 50 "$@"; }
vdx_xtype() { xdotool type --delay 30 "$1"; }

vdx_fail() {
  echo "FAIL ${VDX_TEST_NAME}: $*" >&2
  if [ -n "${DISPLAY:-}" ]; then
    import -window root "failure-${VDX_TEST_NAME}.png" 2>/dev/null &&
      echo "screenshot: $PWD/failure-${VDX_TEST_NAME}.png" >&2
    vdx_probe list >&2 2>/dev/null
  fi
  exit 1
}

vdx_expect_eq() {
  if [ "$1" != "$2" ]; then
    vdx_fail "$3: got [$1], want [$2]"
  fi
}

vdx_pass() {
  echo "PASS ${VDX_TEST_NAME}"
  exit 0
}
