#!/bin/bash
# The installer under Wine, on the files of this build (both architectures'
# slots hold this build): a silent install puts the program into the user's
# own programs folder, the Start-menu shortcuts, the user's plants,
# "ApplicationPath" and the per-user uninstall entry (with its size) where
# they belong; the command a plant's shortcut runs starts the plant, which
# registers on the stand-in desktop (the installed manager sees it running);
# an update through the wizard over the running install keeps the user's
# grown plants, starts the plant it ended again, leaves a plant of a zip's
# folder running, and its last page starts Verdalux Plants; the silent
# uninstall ends the running host (which saves), removes the program, the
# shortcuts, the settings and every "Verdalux: ..." autostart entry, keeps
# the plants and queues for the restart nothing of the program folder; a
# reinstall before the restart starts the remembered plant, and after the
# restart (wineboot -r carries out the queue) every file is there and a
# plant starts.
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
VDX_NSIS_FAST=1 bash "$top/installer/make_installer.sh" "$work/stage" "$work/stage" "$version_nsh" "$VDX_BIN/vdxsetup.exe" \
  "$work/Verdalux-setup.exe" || vdx_fail "makensis failed"
version=$(sed -n 's/^!define VDX_VERSION "\(.*\)"$/\1/p' "$version_nsh")
python3 "$here/check_version_info.py" "${VDX_WINDRES:-i686-w64-mingw32-windres}" "$version" "$work/Verdalux-setup.exe" ||
  vdx_fail "the installer's version resource"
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
programs="$WINEPREFIX/drive_c/users/$user/AppData/Local/Programs/Verdalux"
SETTINGS='HKCU\Software\Tarnwick\Verdalux'
SETUP_KEY='HKCU\Software\Tarnwick\Verdalux Setup'
RUN_KEY='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
UNINSTALL_KEY='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Verdalux'
SESSION_KEY='HKLM\System\CurrentControlSet\Control\Session Manager'
reg_value() { vdx_wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | awk -F'    ' '/REG_/ { print $4 }'; }
run_entries() { vdx_wine reg query "$RUN_KEY" 2>/dev/null | tr -d '\r' | awk -F'    ' '/REG_SZ/ { print $2 }'; }
host_windows() { vdx_probe list | tr -d '\r' | awk -F'\t' '$4 == "VerdaluxMainWnd" { print $1 }'; }
host_pids() { vdx_probe list | tr -d '\r' | awk -F'\t' '$4 == "VerdaluxMainWnd" { print $2 }' | sort; }
pending() { vdx_wine reg query "$SESSION_KEY" /v PendingFileRenameOperations 2>/dev/null | tr -d '\r' | grep REG_MULTI_SZ; }

# A clean machine: no earlier install, plants, settings or entries.  The
# plant folder lies in the test state (the prefix's own home).
vdx_in_state "$plants" || vdx_fail "the prefix's Documents leads out of the test state"
rm -rf "$WINEPREFIX/drive_c/Program Files/Verdalux" "$WINEPREFIX/drive_c/Program Files (x86)/Verdalux" "$plants" "$menu" "$programs"
vdx_wine reg delete "$SETTINGS" /f >/dev/null 2>&1
vdx_wine reg delete "$SETUP_KEY" /f >/dev/null 2>&1
vdx_wine reg delete "$RUN_KEY" /f >/dev/null 2>&1
vdx_wine reg delete "$UNINSTALL_KEY" /f >/dev/null 2>&1
vdx_wine reg delete "$SESSION_KEY" /v PendingFileRenameOperations /f >/dev/null 2>&1

# The setup runs outside the harness's runner: the plants it starts again
# must outlive it (the runner ends what a program leaves running).  Ended
# at the end by the test's cleanup.
setup_log=$work/setup.log
run_setup() { # PIDVAR ARGS...
  local -n run_setup_pid=$1; shift
  setsid timeout 240 wine "$@" </dev/null >>"$setup_log" 2>&1 &
  run_setup_pid=$!
  VDX_GUI_PIDS+=("$run_setup_pid")
}
install() {
  local pid
  run_setup pid "$work/Verdalux-setup.exe" /S
  vdx_wait_exit "$pid" 240 || vdx_fail "the silent install does not end"
  vdx_expect_eq "$VDX_EXIT" 0 "installer exit code"
}
# An earlier version installed for all users under Program Files (it has the
# same uninstall entry): the setup asks for its removal first and installs
# nothing.
old_dir="$WINEPREFIX/drive_c/Program Files/Verdalux"
mkdir -p "$old_dir" && touch "$old_dir/Uninstall.exe"
vdx_wine reg add "$UNINSTALL_KEY" /v InstallLocation /d 'C:\Program Files\Verdalux' /f >/dev/null
run_setup OLDPID "$work/Verdalux-setup.exe" /S
vdx_wait_exit "$OLDPID" 60 || vdx_fail "the setup over an old install does not end"
vdx_expect_eq "$VDX_EXIT" 2 "setup's exit code over an install under Program Files"
[ -e "$programs" ] && vdx_fail "installed beside an install under Program Files"
rm -rf "$old_dir"
vdx_wine reg delete "$UNINSTALL_KEY" /f >/dev/null 2>&1

install
echo "installed (${SECONDS}s)"

# --- Files, settings, plants, shortcuts.
app=$(reg_value "$SETTINGS" ApplicationPath)
[ -n "$app" ] || vdx_fail "no ApplicationPath"
appdir=$(unix_path "$app")
shipped=(Moxhaven.exe Zentra.dll Brimlock.exe user-guide.html guide/updating.html LICENSE.txt Uninstall.exe
         Tools/plantsim.exe Tools/plantc.exe)
for png in "$top"/docs/guide/*.png; do shipped+=("guide/$(basename "$png")"); done
all_installed() { # WHEN
  local f
  for f in "${shipped[@]}"; do [ -f "$appdir/$f" ] || vdx_fail "$1: $app\\$f is missing"; done
  for f in Moxhaven.exe Zentra.dll Brimlock.exe; do
    cmp -s "$appdir/$f" "$VDX_BIN/$f" || vdx_fail "$1: installed $f differs from the build's"
  done
}
all_installed "after the install"
vdx_expect_eq "$app" "C:\\users\\$user\\AppData\\Local\\Programs\\Verdalux" "install folder (ApplicationPath)"
vdx_expect_eq "$(reg_value "$UNINSTALL_KEY" InstallLocation)" "$app" "uninstall entry's InstallLocation"
vdx_expect_eq "$(reg_value "$UNINSTALL_KEY" UninstallString)" "\"$app\\Uninstall.exe\"" "uninstall entry's command"
size=$(reg_value "$UNINSTALL_KEY" EstimatedSize)
kb=$(du -sk "$appdir" | cut -f1)
[ -n "$size" ] && [ $((size)) -ge $((kb * 9 / 10)) ] && [ $((size)) -le $((kb * 11 / 10 + 4)) ] ||
  vdx_fail "EstimatedSize '$size' KB for a folder of $kb KB"
# Nothing for all users: no machine-wide entry, nothing under Program Files.
vdx_wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Verdalux' >/dev/null 2>&1 &&
  vdx_fail "an uninstall entry for all users"
ls -d "$WINEPREFIX/drive_c/Program Files"*/Verdalux 2>/dev/null && vdx_fail "files under Program Files"
grep -q '<img src="guide/' "$appdir/user-guide.html" || vdx_fail "the installed guide is not the HTML page with its pictures"
for s in "${species[@]}"; do
  name=$(rd_name "$s")
  cmp -s "$s" "$plants/$name.plt" || vdx_fail "plant $name.plt not copied into the plant folder"
  [ -f "$menu/$name.lnk" ] || vdx_fail "no Start-menu shortcut for $name"
done
for f in "Verdalux Plants.lnk" "User guide.lnk"; do [ -f "$menu/$f" ] || vdx_fail "no Start-menu shortcut $f"; done
vdx_expect_eq "$(python3 "$here/lnk_info.py" "$menu/User guide.lnk" | head -n1)" "$app\\user-guide.html" "the guide's shortcut"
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

# --- An update through the wizard over the running install.  A plant of a
# zip's folder runs beside it; the installed plant has grown meanwhile.
zipdir=$work/zip/Verdalux
mkdir -p "$zipdir"
cp -r "$work/stage/." "$zipdir/"
second=$(rd_name "${species[1]:-${species[0]}}")
third=$(rd_name "${species[2]:-${species[0]}}")
zip_plant="${docs_win}\\Verdalux\\$third.plt"
vdx_start ZIPPID "$zipdir/Moxhaven.exe" "$zip_plant"
for ((k = 0; k < 150; k++)); do [ "$(host_windows | wc -l)" -ge 2 ] && break; sleep 0.2; done
[ "$(host_windows | wc -l)" -ge 2 ] || vdx_fail "the zip's host does not start"
box=$(vdx_wait_window 'class=#32770,title=Welcome to Verdalux' 30) && vdx_xclick_control "$box" 1
wr_i32 "$plants/$second.plt" $OFF_STEP_COUNT 4321
pids_before=$(host_pids)
run_setup SETUPPID "$work/Verdalux-setup.exe"
setup=$(vdx_wait_window 'class=#32770' 30) || vdx_fail "no installer window"
# NOAUTOCLOSE: the progress page waits with Next (1) enabled when done.
for ((k = 0; k < 600; k++)); do [ "$(vdx_state "$setup" 1 enabled)" = 1 ] && break; sleep 0.1; done
vdx_expect_eq "$(vdx_state "$setup" 1 enabled)" 1 "the installer's Next button when it is done"
vdx_wait_exit "$HOSTPID" 5 || vdx_fail "the update did not end the installed plant"
vdx__running "$ZIPPID" || vdx_fail "the update ended the zip's plant"
# The installed plant runs again, in a new host; the zip's is the same.
for ((k = 0; k < 150; k++)); do [ "$(host_windows | wc -l)" -ge 2 ] && break; sleep 0.2; done
pids_after=$(host_pids)
vdx_expect_eq "$(wc -l <<<"$pids_after")" 2 "hosts after the update"
vdx_expect_eq "$(comm -12 <(echo "$pids_before") <(echo "$pids_after") | wc -l)" 1 "hosts that ran on through the update"
vdx_xclick_control "$setup" 1 || vdx_fail "no Next button on the installer"
# The last page is a dialog inside the wizard's; its box "Start Verdalux
# Plants" is control 1203 there.
for ((k = 0; k < 100; k++)); do
  page=$(vdx_probe children "$setup" | tr -d '\r' | awk -F'\t' '$3 == "#32770" { print $2; exit }')
  [ -n "$page" ] && [ "$(vdx_state "$page" 1203 class 2>/dev/null)" = Button ] && break
  sleep 0.1
done
vdx_expect_eq "$(vdx_text "$page" 1203)" "Start Verdalux Plants" "the last page's offer"
vdx_expect_eq "$(vdx_state "$page" 1203 check)" 1 "Start Verdalux Plants ticked"
mkdir -p "${VDX_SHOTS:-$PWD/ui-shots}"
vdx_screenshot "${VDX_SHOTS:-$PWD/ui-shots}/installer.png" "$setup"
vdx_xclick_control "$setup" 1 || vdx_fail "no Finish button on the installer"
vdx_wait_exit "$SETUPPID" 30 || vdx_fail "the installer does not end"
vdx_expect_eq "$VDX_EXIT" 0 "installer exit code"
mgr=$(vdx_wait_window 'class=VerdaluxPlantsWnd' 30) || vdx_fail "Finish with the box ticked starts no Verdalux Plants"
vdx_probe close "$mgr" >/dev/null
vdx_wait_gone "$mgr" 30 || vdx_fail "the manager does not close"
# The plant that runs again is the one the update ended.
vdx_start MGRPID "$appdir/Brimlock.exe" "$args"
mgr=$(vdx_wait_window 'class=VerdaluxPlantsWnd' 30) || vdx_fail "the installed manager does not start"
for ((k = 0; k < 100; k++)); do [ "$(vdx_text "$mgr" 1002)" = "$first (running): $args" ] && break; sleep 0.1; done
vdx_expect_eq "$(vdx_text "$mgr" 1002)" "$first (running): $args" "manager status after the update"
# F1 opens the installed guide with whatever opens .html files: here a
# command that notes what it was given.
opened_note='C:\users\Public\vdx-opened.txt'
rm -f "$(unix_path "$opened_note")"
html_before=$(reg_default 'HKLM\Software\Classes\.html')
vdx_wine reg add 'HKLM\Software\Classes\.html' /ve /d VerdaluxTestPage /f >/dev/null
vdx_wine reg add 'HKLM\Software\Classes\VerdaluxTestPage\shell\open\command' /ve \
  /d "C:\\windows\\system32\\cmd.exe /c echo %1> $opened_note" /f >/dev/null
vdx_probe key "$mgr" 0x70 >/dev/null
for ((k = 0; k < 100; k++)); do [ -s "$(unix_path "$opened_note")" ] && break; sleep 0.1; done
vdx_expect_eq "$(tr -d '\r\n"' <"$(unix_path "$opened_note")" 2>/dev/null | sed 's/ *$//')" "$app\\user-guide.html" "what F1 opens"
vdx_wine reg delete 'HKLM\Software\Classes\VerdaluxTestPage' /f >/dev/null 2>&1
if [ -n "$html_before" ]; then
  vdx_wine reg add 'HKLM\Software\Classes\.html' /ve /d "$html_before" /f >/dev/null
else
  vdx_wine reg delete 'HKLM\Software\Classes\.html' /f >/dev/null 2>&1
fi
vdx_probe close "$mgr" >/dev/null
vdx_wait_exit "$MGRPID" 30
vdx_expect_eq "$(rd_i32 "$plants/$second.plt" $OFF_STEP_COUNT)" 4321 "$second.plt stepCount after the update"
all_installed "after the update"
vdx_kill "$ZIPPID"
echo "ok: an update restarts the installed plant, keeps the zip's and the plants (${SECONDS}s)"

# --- Silent uninstall, with the plant running and three autostart entries.
vdx_wine reg add "$RUN_KEY" /v "Verdalux: $first.plt" /t REG_SZ /d "\"$app\\Moxhaven.exe\" $args" /f >/dev/null
vdx_wine reg add "$RUN_KEY" /v "Verdalux: elsewhere.plt" /t REG_SZ /d "x" /f >/dev/null
vdx_wine reg add "$RUN_KEY" /v "Another program" /t REG_SZ /d "other.exe" /f >/dev/null
HOST=$(host_windows | head -n1)
[ -n "$HOST" ] && [ "$(host_windows | wc -l)" = 1 ] || vdx_fail "not just the restarted plant runs: $(host_windows | tr '\n' ' ')"
# The uninstaller runs a copy of itself from the temporary folder, so that
# it can delete its own file, and ends at once; the harness would end that
# copy with it.  The same, waited for: a copy run with _?=<install folder>.
cp "$appdir/Uninstall.exe" "$work/Un.exe"
read -ra words <<<"_?=$app"  # as words: the uninstaller wants it unquoted, last
host_pid=$(host_pids | head -n1)
run_setup UNPID "$work/Un.exe" /S "${words[@]}"
vdx_wait_exit "$UNPID" 120 || vdx_fail "the uninstaller does not end"
vdx_expect_eq "$VDX_EXIT" 0 "uninstaller exit code"
# A file the desktop still holds is moved out of the program folder and only
# its temporary name waits for the restart: nothing of the program folder
# is queued, and nothing is left in it.
[ -e "$appdir" ] && vdx_fail "left in the program folder: $(ls -A "$appdir" | tr '\n' ' ')"
queue=$(pending)
[[ "${queue,,}" == *"${app,,}"* ]] && vdx_fail "the restart queue names the program folder: $queue"
for ((k = 0; k < 100; k++)); do [ -z "$(host_windows)" ] && break; sleep 0.1; done
[ -z "$(host_windows)" ] || vdx_fail "the uninstaller did not end the running host"
[ $(($(rd_u32 "$plants/$first.plt" $OFF_FLAGS) & F_CLEAN_SHUTDOWN)) -ne 0 ] || vdx_fail "the host did not save on its way out"
[ -e "$menu" ] && vdx_fail "Start-menu folder still there"
vdx_expect_eq "$(reg_value "$SETTINGS" ApplicationPath)" "" "ApplicationPath after uninstall"
vdx_expect_eq "$(run_entries | tr '\n' '|')" "Another program|" "Run entries after uninstall"
for s in "${species[@]}"; do
  [ -f "$plants/$(rd_name "$s").plt" ] || vdx_fail "plant $(rd_name "$s").plt removed by the uninstaller"
done
echo "ok: uninstalled, plants kept (${SECONDS}s)"

# --- Reinstall before the restart: the plant that ran comes back.  Then the
# restart carries out the queue, and nothing of the new install goes.
if [ -n "$queue" ]; then echo "waiting for the restart: $queue"; else echo "nothing waits for the restart"; fi
# An earlier version's uninstaller queued the library and the folder
# themselves; another program has an entry of its own in the queue.
python3 - "$app" "$work/queue.reg" <<'PY'
import sys
app, out = sys.argv[1], sys.argv[2]
texts = ['\\??\\' + app + '\\Zentra.dll', '', '\\??\\' + app, '', '\\??\\C:\\other\\old.tmp', '']
data = ''.join(t + '\0' for t in texts) + '\0'
hexes = ','.join(f'{b:02x}' for b in data.encode('utf-16-le'))
open(out, 'w', encoding='utf-16').write(
    'Windows Registry Editor Version 5.00\r\n\r\n'
    '[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Control\\Session Manager]\r\n'
    f'"PendingFileRenameOperations"=hex(7):{hexes}\r\n')
PY
vdx_wine regedit /s "$(vdx_wine winepath -w "$work/queue.reg" 2>/dev/null | tr -d '\r')" >/dev/null 2>&1
[[ "$(pending)" == *"Zentra.dll"* ]] || vdx_fail "could not queue the library for the test"
install
queue=$(pending)
[[ "${queue,,}" == *"${app,,}"* ]] && vdx_fail "the reinstall left its files in the restart queue: $queue"
[[ "$queue" == *'C:\other\old.tmp'* ]] || vdx_fail "the reinstall dropped another program's entry of the restart queue: $queue"
all_installed "after the reinstall"
for ((k = 0; k < 150; k++)); do [ -n "$(host_windows)" ] && break; sleep 0.2; done
[ "$(host_windows | wc -l)" = 1 ] || vdx_fail "the reinstall does not start the plant that ran at the uninstall"
vdx_wine reg query "$SETUP_KEY" >/dev/null 2>&1 && vdx_fail "the remembered plants are kept after they were started"
# A restart ends every program first.
for w in $(host_windows); do vdx_probe close "$w" >/dev/null; done
for ((k = 0; k < 150; k++)); do [ -z "$(host_windows)" ] && break; sleep 0.2; done
vdx_stop_desktop
vdx_wine wineboot -r >/dev/null 2>&1
vdx_expect_eq "$(pending)" "" "the restart queue after the restart"
all_installed "after the restart"
vdx_start_desktop || vdx_fail "no stand-in desktop after the restart"
start_shortcut
echo "ok: reinstalled, restarted, every file there, the plant starts (${SECONDS}s)"

# --- Leave the machine clean: the last uninstall.
cp "$appdir/Uninstall.exe" "$work/Un.exe"
run_setup UNPID "$work/Un.exe" /S "${words[@]}"
vdx_wait_exit "$UNPID" 120 || vdx_fail "the last uninstall does not end"
vdx_wait_exit "$HOSTPID" 30 || vdx_fail "the last uninstall did not end the plant"
vdx_wine reg delete "$SETUP_KEY" /f >/dev/null 2>&1
vdx_pass
