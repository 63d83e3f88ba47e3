#!/bin/bash
# Runs a Windows program under Wine with the build folder's private prefix
# and Xvfb display.  --setup makes both, --cleanup ends them.
set -u
STATE=${VDX_WINE_STATE:-$PWD/wine-state}
export WINEPREFIX=$STATE/prefix
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml="
case "${1:-}" in
  --setup)
    mkdir -p "$STATE"
    if [ -f "$STATE/xvfb.pid" ] && kill -0 "$(cat "$STATE/xvfb.pid")" 2>/dev/null; then :; else
      exec 3<> "$STATE/display.tmp"
      Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
      echo $! > "$STATE/xvfb.pid"
      for _ in $(seq 100); do [ -s "$STATE/display.tmp" ] && break; sleep 0.1; done
      echo ":$(head -n1 "$STATE/display.tmp")" > "$STATE/display"
    fi
    export DISPLAY=$(cat "$STATE/display")
    [ -f "$WINEPREFIX/system.reg" ] || wineboot -i >/dev/null 2>&1
    wineserver -w
    exit 0 ;;
  --cleanup)
    wineserver -k 2>/dev/null
    [ -f "$STATE/xvfb.pid" ] && kill "$(cat "$STATE/xvfb.pid")" 2>/dev/null
    rm -f "$STATE/xvfb.pid"
    exit 0 ;;
esac
export DISPLAY=$(cat "$STATE/display" 2>/dev/null || echo :99)
wine "$@"
