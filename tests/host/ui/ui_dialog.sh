#!/bin/bash
# Runs a GUI test program of the care dialog beside the stand-in desktop:
#   ui_dialog.sh SHOTS_FOLDER PROGRAM.exe [ARGS...]
# PROGRAM.exe: a path, or a name of the build's programs folder.
# Environment from ctest: VDX_WINE_RUN, VDX_BIN, VDX_WINE_STATE.
set -u
shots=$1
program=$2
case $program in */*) ;; *) program=$VDX_BIN/$program ;; esac
shift 2
mkdir -p "$shots"
tmp=$(mktemp -d)
trap 'touch "$tmp/quit"; sleep 0.5; rm -rf "$tmp"' EXIT
# Without a window manager on the display, let Wine draw the caption bars
# (title, "?" and close buttons) of the test's and the host's windows, as a
# desktop would show them.
for exe in ui_dialog_test.exe ui_fit_test.exe Moxhaven.exe; do
  "$VDX_WINE_RUN" reg add "HKCU\\Software\\Wine\\AppDefaults\\$exe\\X11 Driver" /v Managed /d N /f >/dev/null 2>&1
done
"$VDX_WINE_RUN" "$VDX_BIN/standin_desktop.exe" --icons 2 --hwnd-file "Z:$tmp/handles" --quit-file "Z:$tmp/quit" \
  >/dev/null 2>&1 &
for _ in $(seq 300); do [ -s "$tmp/handles" ] && break; sleep 0.1; done
if ! [ -s "$tmp/handles" ]; then echo "ui_dialog.sh: the stand-in desktop did not start" >&2; exit 1; fi
VDX_UI_SHOTS=$shots "$VDX_WINE_RUN" "$program" "$@"
rc=$?
touch "$tmp/quit"
wait
# The later tests of the prefix get Wine's default window handling again.
for exe in ui_dialog_test.exe ui_fit_test.exe Moxhaven.exe; do
  "$VDX_WINE_RUN" reg delete "HKCU\\Software\\Wine\\AppDefaults\\$exe" /f >/dev/null 2>&1
done
exit $rc
