#!/bin/bash
# wine-run.sh: runs Windows programs under Wine for the tests, with one
# private prefix and one Xvfb display per build folder.
#
#   wine-run.sh --setup          start Xvfb, create and boot the prefix (once)
#   wine-run.sh --cleanup        kill every Wine process of the prefix, end Xvfb
#   wine-run.sh --env            print `export ...` lines for the prefix and
#                                display (eval "$(wine-run.sh --env)")
#   wine-run.sh PROG.exe ARGS..  run PROG under Wine; exits with its exit code
#                                (124: killed after VDX_WINE_TIMEOUT s, 127: no
#                                such program); programs it started and left
#                                running are ended when it exits
#
# State lives in $VDX_WINE_STATE (ctest sets it to <build>/wine-state):
#   prefix/        the WINEPREFIX
#   home/          the HOME of every Wine program run here: a new prefix links
#                  its user folders (Documents, Desktop, ...) to $HOME, so
#                  they lie here and never in the home of whoever runs the
#                  tests
#   display        the X display of the Xvfb, e.g. ":3"
#   xvfb.pid       its process id
#   booted         written once wineboot has finished
#   pristine.tar   the booted prefix without its system folders, as a
#                  template for clones (below)
#
# Environment:
#   VDX_WINE_STATE     state folder (default ./wine-state)
#   VDX_WINE_TIMEOUT   seconds one program may run before it is killed
#                      (default 600; exit code 124 then)
#   WINEDEBUG          passed on (default -all)
#   VDX_WINE_CLONE_FROM  another state folder: a prefix made here is cloned
#                      from that one's fresh boot instead of booted anew.
#                      Its system folders (over 1 GB, never written after
#                      the boot) are shared as hard links; all else is a
#                      copy of the prefix as it was just after its boot.
#
# A program run without --setup first sets the state up itself, so a single
# test can be run by hand.  Runs as root with no DISPLAY (CI) as well.
set -u

STATE=${VDX_WINE_STATE:-$PWD/wine-state}
# Nothing to end where nothing was set up.
[ "${1:-}" = --cleanup ] && ! [ -d "$STATE" ] && exit 0
mkdir -p "$STATE"
STATE=$(cd "$STATE" && pwd)

export WINEPREFIX=$STATE/prefix
export WINEDEBUG=${WINEDEBUG:--all}
# No .NET or HTML runtime is installed; do not let Wine offer to fetch them,
# and keep it from writing menu entries and file associations into $HOME.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-"mscoree,mshtml=;winemenubuilder.exe=d"}
# A home of the prefix's own, and the folders Wine derives from a home with
# it (a caller's XDG settings would lead Wine to the caller's folders).
export HOME=$STATE/home
export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share XDG_CACHE_HOME=$HOME/.cache
unset XDG_DESKTOP_DIR XDG_DOCUMENTS_DIR XDG_DOWNLOAD_DIR XDG_MUSIC_DIR XDG_PICTURES_DIR XDG_VIDEOS_DIR
unset XDG_TEMPLATES_DIR XDG_PUBLICSHARE_DIR
mkdir -p "$HOME"
unset WINESERVER WINELOADER

log() { echo "wine-run.sh: $*" >&2; }

# User folders of the prefix that lead out of the state folder: a prefix
# made before it had a home of its own links them to the caller's home.
# Each such link is pointed at the prefix's home instead; only the link is
# replaced, never what it led to.
own_user_folders() {
  local link target
  [ -d "$WINEPREFIX/drive_c/users" ] || return 0
  while IFS= read -r -d '' link; do
    target=$(readlink -m "$link")
    case "$target" in
      "$STATE"|"$STATE"/*) continue ;;
    esac
    rm -f -- "$link" && ln -s "$HOME" "$link" || { log "cannot re-point $link"; return 1; }
    log "re-pointed $(basename "$link") from $target to $HOME"
  done < <(find "$WINEPREFIX/drive_c/users" -maxdepth 6 -type l -print0)
}

xvfb_alive() {
  local pid
  pid=$(cat "$STATE/xvfb.pid" 2>/dev/null) || return 1
  [ -n "$pid" ] && [ "$(cat /proc/"$pid"/comm 2>/dev/null)" = Xvfb ]
}

start_xvfb() {
  command -v Xvfb >/dev/null || { log "Xvfb not installed (bash scripts/setup.sh)"; return 1; }
  rm -f "$STATE/display" "$STATE/display.tmp"
  : > "$STATE/display.tmp"
  # -displayfd picks a free display and writes its number.  The Xvfb must not
  # keep ctest's output pipes open, or the setup test never ends.
  setsid Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset \
      3>"$STATE/display.tmp" 9>&- </dev/null >"$STATE/xvfb.log" 2>&1 &
  echo $! > "$STATE/xvfb.pid"
  local i
  for i in $(seq 200); do
    [ -s "$STATE/display.tmp" ] && break
    kill -0 "$(cat "$STATE/xvfb.pid")" 2>/dev/null || break
    sleep 0.05
  done
  if ! [ -s "$STATE/display.tmp" ]; then
    log "Xvfb did not start:"; cat "$STATE/xvfb.log" >&2
    return 1
  fi
  echo ":$(head -n1 "$STATE/display.tmp" | tr -d '[:space:]')" > "$STATE/display"
  rm -f "$STATE/display.tmp"
}

# The wineserver, and the service processes the first program of a session
# starts, are started here with no terminal and no pipes of the caller (ctest
# waits for every holder of a test's output pipe).  The server lingers for 5
# minutes after the last program, which saves a second of start-up per test.
start_session() {
  export DISPLAY=$(cat "$STATE/display")
  wineserver -p300 </dev/null >/dev/null 2>&1 9>&-
  if [ -f "$STATE/booted" ]; then
    # rundll32 makes a window, which brings up the desktop process.
    wine rundll32.exe user32.dll,GetDesktopWindow </dev/null >/dev/null 2>&1 9>&-
  fi
}

boot_prefix() {
  local start=$SECONDS
  export DISPLAY=$(cat "$STATE/display")
  start_session
  if ! wineboot -i </dev/null >"$STATE/wineboot.log" 2>&1 9>&-; then
    log "wineboot failed:"; tail -n 20 "$STATE/wineboot.log" >&2
    return 1
  fi
  wineserver -w
  [ -f "$WINEPREFIX/system.reg" ] || { log "wineboot made no prefix"; return 1; }
  # The template for clones: everything but the system folders, as booted.
  tar -C "$WINEPREFIX" "${system_folders[@]/#/--exclude=./}" -cf "$STATE/pristine.tar.tmp" . &&
    mv "$STATE/pristine.tar.tmp" "$STATE/pristine.tar" || { log "cannot write pristine.tar"; return 1; }
  touch "$STATE/booted"
  log "prefix booted in $((SECONDS - start)) s"
}

# The prefix folders that hold Wine's own programs and libraries.
system_folders=(drive_c/windows/system32 drive_c/windows/syswow64 drive_c/windows/winsxs)

# A new prefix from another state's fresh boot (VDX_WINE_CLONE_FROM).
clone_prefix() {
  local from=$1 d start=$SECONDS
  mkdir -p "$WINEPREFIX" &&
    tar -C "$WINEPREFIX" -xf "$from/pristine.tar" || { log "cannot unpack $from/pristine.tar"; return 1; }
  for d in "${system_folders[@]}"; do
    [ -d "$from/prefix/$d" ] || continue
    cp -al "$from/prefix/$d" "$WINEPREFIX/$d" || { log "cannot link $d from $from"; return 1; }
  done
  [ -f "$WINEPREFIX/system.reg" ] || { log "the clone has no registry"; return 1; }
  start_session
  touch "$STATE/booted"
  log "prefix cloned from $from in $((SECONDS - start)) s"
}

# Brings up whatever is missing: Xvfb and the booted prefix.  Serialised by a
# lock so that parallel tests (or a hand run beside ctest) boot it once.
ensure_setup() {
  local fresh=${1:-}
  exec 9>"$STATE/lock"
  flock -w 600 9 || { log "cannot take $STATE/lock"; return 1; }
  if ! xvfb_alive || ! [ -s "$STATE/display" ]; then
    # Wine processes left from an earlier display would draw into nothing.
    [ -d "$WINEPREFIX" ] && wineserver -k 2>/dev/null
    start_xvfb || return 1
    fresh=1
  fi
  if ! [ -f "$STATE/booted" ] || ! [ -f "$WINEPREFIX/system.reg" ]; then
    rm -f "$STATE/booted"
    # A prefix left by an interrupted boot is started again from scratch.
    if [ -d "$WINEPREFIX" ]; then wineserver -k 2>/dev/null; rm -rf "$WINEPREFIX"; fi
    local from=${VDX_WINE_CLONE_FROM:-}
    if [ -n "$from" ] && [ -f "$from/booted" ] && [ -f "$from/pristine.tar" ]; then
      clone_prefix "$from" || return 1
    else
      boot_prefix || return 1
    fi
  elif [ -n "$fresh" ]; then
    start_session
  fi
  own_user_folders || return 1
  flock -u 9
  exec 9>&-
  export DISPLAY=$(cat "$STATE/display")
}

cleanup() {
  # Every process of the prefix, then the wineserver itself.
  if [ -d "$WINEPREFIX" ]; then
    wineserver -k 2>/dev/null
    wineserver -w 2>/dev/null
  fi
  if xvfb_alive; then
    local pid; pid=$(cat "$STATE/xvfb.pid")
    kill "$pid" 2>/dev/null
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null
  fi
  rm -f "$STATE/xvfb.pid" "$STATE/display" "$STATE/display.tmp"
}

case "${1:-}" in
  --setup)
    ensure_setup fresh || exit 1
    echo "wine-run.sh: prefix $WINEPREFIX on display $DISPLAY ($(wine --version 2>/dev/null))"
    exit 0 ;;
  --cleanup)
    cleanup
    exit 0 ;;
  --env)
    ensure_setup >&2 || exit 1
    printf 'export WINEPREFIX=%q\nexport DISPLAY=%q\nexport WINEDEBUG=%q\nexport WINEDLLOVERRIDES=%q\nexport VDX_WINE_STATE=%q\n' \
      "$WINEPREFIX" "$DISPLAY" "$WINEDEBUG" "$WINEDLLOVERRIDES" "$STATE"
    printf 'export HOME=%q\nexport XDG_CONFIG_HOME=%q\nexport XDG_DATA_HOME=%q\nexport XDG_CACHE_HOME=%q\n' \
      "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
    exit 0 ;;
  ""|-h|--help)
    sed -n '2,38p' "$0" | sed 's/^# \{0,1\}//'
    [ -n "${1:-}" ]; exit $? ;;
esac

case "$1" in
  */*) [ -f "$1" ] || { log "$1: no such program (not built?)"; exit 127; } ;;
esac
ensure_setup || exit 1
limit=${VDX_WINE_TIMEOUT:-600}

# The program writes into pipes of our own that copy to our output, not into
# our output itself: processes it leaves behind (a program it started, or a
# Wine service started on demand) would otherwise hold the caller's pipe
# open, and ctest waits for every holder of a test's output.
exec {out}> >(exec cat)
out_pid=$!
exec {err}> >(exec cat >&2)
err_pid=$!
out_pipe=$(readlink /proc/self/fd/$out)
err_pipe=$(readlink /proc/self/fd/$err)

# --foreground keeps wine in our process group, so that whoever started us
# can end the whole chain by signalling the group.
# In the background and waited for, so that a TERM for us (ctest, a test
# driver) is passed on at once.
timeout --foreground -k 10 "$limit" wine "$@" </dev/null >&$out 2>&$err &
child=$!
trap 'kill -TERM $child 2>/dev/null' TERM INT HUP
wait $child
rc=$?
while kill -0 $child 2>/dev/null; do wait $child; rc=$?; done
trap - TERM INT HUP
exec {out}>&- {err}>&-
if [ $rc = 124 ] || [ $rc = 137 ]; then
  log "$(basename "$1") killed after ${limit} s"
fi

# Programs of this run still holding its pipes are its leftovers: end them.
# Wine's own service processes are shared by every test and stay.
leftovers=()
pat_out=$(sed 's/[][]/\\&/g' <<<"$out_pipe")
pat_err=$(sed 's/[][]/\\&/g' <<<"$err_pipe")
for fd in $(find /proc/[0-9]*/fd -maxdepth 1 \( -name 1 -o -name 2 \) \
              \( -lname "$pat_out" -o -lname "$pat_err" \) 2>/dev/null); do
  pid=${fd#/proc/}; pid=${pid%%/*}
  [ "$pid" = "$out_pid" ] || [ "$pid" = "$err_pid" ] && continue
  case "$(tr '\0' ' ' < /proc/"$pid"/cmdline 2>/dev/null)" in
    *wineserver*|*\\system32\\*) continue ;;
  esac
  leftovers+=("$pid")
done
if [ ${#leftovers[@]} -gt 0 ]; then
  mapfile -t leftovers < <(printf '%s\n' "${leftovers[@]}" | sort -u)
  names=$(for p in "${leftovers[@]}"; do
            printf '[%s] ' "$(tr '\0' ' ' < /proc/"$p"/cmdline 2>/dev/null | cut -c1-80 | sed 's/ *$//')"
          done)
  log "ending what $(basename "$1") left running: $names"
  kill "${leftovers[@]}" 2>/dev/null
  sleep 0.5
  kill -9 "${leftovers[@]}" 2>/dev/null
fi

# Let the copies drain, then stop them: a service process holding the pipes
# must not keep us running.
for _ in $(seq 20); do
  kill -0 $out_pid 2>/dev/null || kill -0 $err_pid 2>/dev/null || break
  sleep 0.05
done
kill $out_pid $err_pid 2>/dev/null
exit $rc
