#!/bin/bash
# Runs a Windows test program under Wine while the stand-in desktop runs
# (programs that link the desktop library cannot load without a desktop).
#
#   with-desktop.sh STANDIN.exe TEST.exe [ARGS...]
set -u
here=$(cd "$(dirname "$0")" && pwd)
run=${VDX_WINE_RUN:-$here/../../wine/wine-run.sh}
standin=$1
shift
tmp=$(mktemp -d)
"$run" "$standin" --hwnd-file "Z:$tmp/handles.txt" --quit-file "Z:$tmp/quit" >/dev/null 2>&1 &
desk=$!
for _ in $(seq 300); do [ -s "$tmp/handles.txt" ] && break; sleep 0.1; done
"$run" "$@"
rc=$?
touch "$tmp/quit"
for _ in $(seq 100); do kill -0 $desk 2>/dev/null || break; sleep 0.1; done
kill $desk 2>/dev/null
rm -rf "$tmp"
exit $rc
