#!/bin/bash
# The installer under Wine, on the files of this build (both architectures'
# slots hold this build): a silent install puts the program, the Start-menu
# shortcuts, the user's plants and "ApplicationPath" where they belong; the
# command a plant's shortcut runs starts the plant, which registers on the
# stand-in desktop (the installed manager sees it running); a second install
# over the first keeps the user's grown plants; the silent uninstall ends
# the running host (which saves), removes the program, the shortcuts, the
# settings and every "Verdalux: ..." autostart entry, and keeps the plants.
#
#   installer.sh      (run by ctest: wine.release_installer)
set -u
source "${VDX_GUI_LIB:-$(dirname "$0")/../wine/gui-lib.sh}"
vdx_gui_init
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
command -v makensis >/dev/null || { echo "SKIP: makensis not installed"; exit 77; }
version_nsh=$VDX_BIN/../generated/version.nsh
[ -f "$version_nsh" ] || vdx_fail "no $version_nsh"
shopt -s nullglob
species=("$VDX_BIN"/*.plt)
shopt -u nullglob
[ ${#species[@]} -gt 0 ] || { echo "SKIP: no bundled plant files in $VDX_BIN"; exit 77; }

work=$(mktemp -d)
plants=
# The plants the installs put into the plant folder are the test's: gone at
# the end (the uninstaller keeps them, as it must for a user).
trap 'vdx__cleanup; rm -rf "$work"; [ -n "$plants" ] && vdx_in_state "$plants" && rm -rf "$plants"' EXIT
bash "$top/installer/stage.sh" "$VDX_BIN" "$work/stage" || vdx_fail "staging failed"
VDX_NSIS_FAST=1 bash "$top/installer/make_installer.sh" "$work/stage" "$work/stage" "$version_nsh" "$work/Verdalux-setup.exe" ||
  vdx_fail "makensis failed"
echo "installer built (${SECONDS}s)"

OFF_STEP_COUNT=2312 OFF_FLAGS=2624 OFF_NAME=2712 F_CLEAN_SHUTDOWN=0x20
rd_i32() { od -An -t d4 -j "$2" -N4 "$1" | tr -d ' '; }
rd_u32() { od -An -t u4 -j "$2" -N4 "$1" | tr -d ' '; }
wr_i32() { perl -e 'print pack("l<", $ARGV[0])' "$3" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none; }
rd_name() { dd if="$1" bs=1 skip=$OFF_NAME count=32 status=none | tr -d '\0'; }
unix_path() { vdx_wine winepath -u "$1" 2>/dev/null | tr -d '\r'; }

docs=$(find "$WINEPREFIX/drive_c/users" -mindepth 2 -maxdepth 2 -name Documents ! -path '*/Public/*' | head -n1)
user=$(basename "$(dirname "$docs")")
plants=$docs/Verdalux
menu="$WINEPREFIX/drive_c/users/$user/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Verdalux"
SETTINGS='HKCU\Software\Tarnwick\Verdalux'
RUN_KEY='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
reg_value() { vdx_wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | awk -F'    ' '/REG_/ { print $4 }'; }
run_entries() { vdx_wine reg query "$RUN_KEY" 2>/dev/null | tr -d '\r' | awk -F'    ' '/REG_SZ/ { print $2 }'; }
host_windows() { vdx_probe list | tr -d '\r' | awk -F'\t' '$4 == "VerdaluxMainWnd" { print $1 }'; }

# A clean machine: no earlier install, plants, settings or entries.  The
# plant folder lies in the test state (the prefix's own home).
vdx_in_state "$plants" || vdx_fail "the prefix's Documents leads out of the test state"
rm -rf "$WINEPREFIX/drive_c/Program Files/Verdalux" "$WINEPREFIX/drive_c/Program Files (x86)/Verdalux" "$plants" "$menu"
vdx_wine reg delete "$SETTINGS" /f >/dev/null 2>&1
vdx_wine reg delete "$RUN_KEY" /f >/dev/null 2>&1

install() {
  vdx_wine "$work/Verdalux-setup.exe" /S
  vdx_expect_eq "$?" 0 "installer exit code"
}
install
echo "installed (${SECONDS}s)"

# --- Files, settings, plants, shortcuts.
app=$(reg_value "$SETTINGS" ApplicationPath)
[ -n "$app" ] || vdx_fail "no ApplicationPath"
appdir=$(unix_path "$app")
for f in Moxhaven.exe Zentra.dll Brimlock.exe user-guide.txt LICENSE.txt Uninstall.exe Tools/plantsim.exe Tools/plantc.exe; do
  [ -f "$appdir/$f" ] || vdx_fail "$app: $f not installed"
done
cmp -s "$appdir/Moxhaven.exe" "$VDX_BIN/Moxhaven.exe" || vdx_fail "installed Moxhaven.exe differs from the build's"
case "$app" in 'C:\Program Files\Verdalux' | 'C:\Program Files (x86)\Verdalux') ;; *) vdx_fail "installed in $app" ;; esac
for s in "${species[@]}"; do
  name=$(rd_name "$s")
  cmp -s "$s" "$plants/$name.plt" || vdx_fail "plant $name.plt not copied into the plant folder"
  [ -f "$menu/$name.lnk" ] || vdx_fail "no Start-menu shortcut for $name"
done
for f in "Verdalux Plants.lnk" "User guide.lnk"; do [ -f "$menu/$f" ] || vdx_fail "no Start-menu shortcut $f"; done
reg_default() { vdx_wine reg query "$1" /ve 2>/dev/null | tr -d '\r' | awk -F'    ' '/REG_/ { print $4 }'; }
vdx_expect_eq "$(reg_default 'HKCU\Software\Classes\.plt')" "Verdalux.Plant" ".plt file type"
echo "ok: program in $app, plants, shortcuts, ApplicationPath (${SECONDS}s)"

# --- What a plant's shortcut runs starts the plant; it registers.
first=$(rd_name "${species[0]}")
{ read -r target; read -r args; } < <(python3 "$here/lnk_info.py" "$menu/$first.lnk")
vdx_expect_eq "$target" "$app\\Moxhaven.exe" "shortcut target"
vdx_expect_eq "$args" "${docs_win:=C:\\users\\$user\\Documents}\\Verdalux\\$first.plt" "shortcut arguments"
vdx_start_desktop || vdx_fail "no stand-in desktop"
start_shortcut() {
  local words
  # As words: Wine joins them with single blanks into the host's command line.
  read -ra words <<<"$args"
  vdx_start HOSTPID "$(unix_path "$target")" "${words[@]}"
  for ((k = 0; k < 150; k++)); do HOST=$(host_windows | head -n1); [ -n "$HOST" ] && break; sleep 0.2; done
  [ -n "$HOST" ] || vdx_fail "the shortcut's command starts no host"
}
start_shortcut
box=$(vdx_wait_window 'class=#32770,title=Welcome to Verdalux' 30) || vdx_fail "no welcome notice"
vdx_xclick_control "$box" 1
vdx_wait_gone "$box" 10 || vdx_fail "welcome notice still open"
# The installed manager reads the registrations: the plant shows as running.
vdx_start MGRPID "$appdir/Brimlock.exe" "$args"
mgr=$(vdx_wait_window 'class=VerdaluxPlantsWnd' 30) || vdx_fail "the installed manager does not start"
for ((k = 0; k < 100; k++)); do [ "$(vdx_text "$mgr" 1002)" = "$first (running): $args" ] && break; sleep 0.1; done
vdx_expect_eq "$(vdx_text "$mgr" 1002)" "$first (running): $args" "manager status"
vdx_probe close "$mgr" >/dev/null
vdx_wait_exit "$MGRPID" 30
echo "ok: the shortcut's plant registers (${SECONDS}s)"

# --- A second install over the first keeps the grown plants.
vdx_probe close "$HOST" >/dev/null
vdx_wait_exit "$HOSTPID" 30 || vdx_fail "host does not end"
# Its last save has landed when the plant file says cleanShutdown.
for ((k = 0; k < 150; k++)); do
  [ -f "$plants/$first.plt" ] && [ $(($(rd_u32 "$plants/$first.plt" $OFF_FLAGS) & F_CLEAN_SHUTDOWN)) -ne 0 ] && break
  sleep 0.2
done
[ -f "$plants/$first.plt" ] || vdx_fail "$first.plt is gone after its host ended"
second=$(rd_name "${species[1]:-${species[0]}}")
wr_i32 "$plants/$second.plt" $OFF_STEP_COUNT 4321
before=$(md5sum <"$plants/$first.plt")
# This time as a user sees it: the window, its progress, Close.
vdx_start SETUPPID "$work/Verdalux-setup.exe"
setup=$(vdx_wait_window 'class=#32770' 30) || vdx_fail "no installer window"
for ((k = 0; k < 300; k++)); do [ "$(vdx_state "$setup" 1 enabled)" = 1 ] && break; sleep 0.1; done
vdx_screenshot "${VDX_SHOTS:-$PWD/ui-shots}/installer.png" "$setup"
vdx_xclick_control "$setup" 1 || vdx_fail "no Close button on the installer"
vdx_wait_exit "$SETUPPID" 30 || vdx_fail "the installer does not end"
vdx_expect_eq "$VDX_EXIT" 0 "installer exit code"
vdx_expect_eq "$(md5sum <"$plants/$first.plt")" "$before" "$first.plt after a second install"
vdx_expect_eq "$(rd_i32 "$plants/$second.plt" $OFF_STEP_COUNT)" 4321 "$second.plt stepCount after a second install"
echo "ok: a second install keeps the plants (${SECONDS}s)"

# --- Silent uninstall, with the plant running and three autostart entries.
vdx_wine reg add "$RUN_KEY" /v "Verdalux: $first.plt" /t REG_SZ /d "\"$app\\Moxhaven.exe\" $args" /f >/dev/null
vdx_wine reg add "$RUN_KEY" /v "Verdalux: elsewhere.plt" /t REG_SZ /d "x" /f >/dev/null
vdx_wine reg add "$RUN_KEY" /v "Another program" /t REG_SZ /d "other.exe" /f >/dev/null
start_shortcut
# The uninstaller runs a copy of itself from the temporary folder, so that
# it can delete its own file, and ends at once; the harness would end that
# copy with it.  The same, waited for: a copy run with _?=<install folder>.
cp "$appdir/Uninstall.exe" "$work/Un.exe"
read -ra words <<<"_?=$app"  # as words: the uninstaller wants it unquoted, last
vdx_wine "$work/Un.exe" /S "${words[@]}"
vdx_expect_eq "$?" 0 "uninstaller exit code"
# The desktop still holds the desktop library it loaded for the plants: that
# file (and the program folder) can only go at the next restart, for which
# the uninstaller schedules it.  Nothing else may be left.
left=$(ls -A "$appdir" 2>/dev/null | grep -vx -e Zentra.dll -e Zentra.dll.old)
[ -z "$left" ] || vdx_fail "left in the program folder: $left"
if [ -e "$appdir" ]; then
  pending=$(vdx_wine reg query 'HKLM\System\CurrentControlSet\Control\Session Manager' /v PendingFileRenameOperations 2>/dev/null | tr -d '\r')
  for f in $(ls -A "$appdir"); do
    [[ "$pending" == *"$f"* ]] || vdx_fail "$f is left and not scheduled for removal at restart"
  done
fi
vdx_wait_exit "$HOSTPID" 30 || vdx_fail "the uninstaller did not end the running host"
[ $(($(rd_u32 "$plants/$first.plt" $OFF_FLAGS) & F_CLEAN_SHUTDOWN)) -ne 0 ] || vdx_fail "the host did not save on its way out"
[ -e "$menu" ] && vdx_fail "Start-menu folder still there"
vdx_expect_eq "$(reg_value "$SETTINGS" ApplicationPath)" "" "ApplicationPath after uninstall"
vdx_expect_eq "$(run_entries | tr '\n' '|')" "Another program|" "Run entries after uninstall"
for s in "${species[@]}"; do
  [ -f "$plants/$(rd_name "$s").plt" ] || vdx_fail "plant $(rd_name "$s").plt removed by the uninstaller"
done
echo "ok: uninstalled, plants kept (${SECONDS}s)"
vdx_pass
