#!/bin/bash
# The plant manager as a user drives it under Wine, against the stand-in
# desktop, with real keys and pointer clicks: a new plant of every bundled
# species lands in the plant folder with its name and registers on the
# desktop; names that are taken or not valid are refused with a message; a
# file that does not load is refused with the loader's reason and not
# copied, a good one is added; "Start with Windows" writes and deletes the
# plant's Run-key entry (and its "Auto start" option); Stop ends the host,
# which saves with cleanShutdown; Move to Recycle Bin leaves neither plant
# file nor image cache; a second start of the manager hands its plant to
# the first; a plant whose host holds it but does not answer shows as "Not
# responding", and every command refuses to act on it; Start with Windows
# goes on from a newer complete save left beside the plant file; Add plant
# file opens in Documents, then in the folder used last, gives the copy the
# current file time and proposes a free name on a clash; plants that share
# a name show their file names; an empty plant folder is offered the
# bundled plants; the Info page's "Plants..." button of a running host
# opens the manager with that plant selected.  Screenshots go to ui-shots/
# of the build.
#
# The programs run with a home folder of their own inside the Wine state
# (the Recycle Bin lies there), and the prefix's Documents is made a folder
# of the prefix when Wine linked it to a home folder.
#
#   manager.sh        (run by ctest: wine.brimlock_manager)
set -u
export HOME="${VDX_WINE_STATE:-$PWD/wine-state}/home"
export XDG_DATA_HOME=$HOME/.local/share
mkdir -p "$XDG_DATA_HOME"  # where Wine keeps the Recycle Bin (it makes only Trash/ itself)
source "${VDX_GUI_LIB:-$(dirname "$0")/../wine/gui-lib.sh}"
vdx_gui_init
hung_exe=$VDX_BIN/hung_host.exe
[ -f "$hung_exe" ] || vdx_fail "$hung_exe not built"
mgr_exe=$VDX_BIN/Brimlock.exe
host_exe=$VDX_BIN/Moxhaven.exe
[ -f "$mgr_exe" ] || vdx_fail "$mgr_exe not built"
shopt -s nullglob
species=("$VDX_BIN"/*.plt)
shopt -u nullglob
[ ${#species[@]} -gt 0 ] || { echo "SKIP: no bundled plant files in $VDX_BIN"; exit 77; }

work=$(mktemp -d)
shots=${VDX_SHOTS:-$PWD/ui-shots}
mkdir -p "$shots"
folder=
# The plant folder is the test's own (it empties it first): gone at the end.
trap 'vdx__cleanup; rm -rf "$work"; [ -n "$folder" ] && vdx_in_state "$folder" && rm -rf "$folder"' EXIT

OFF_STEP_PERIOD=2304 OFF_STEP_COUNT=2312 OFF_FLAGS=2624 OFF_NAME=2712
F_AUTOSTART=0x01 F_CLEAN_SHUTDOWN=0x20
rd_u32() { od -An -t u4 -j "$2" -N4 "$1" | tr -d ' '; }
wr_i32() { perl -e 'print pack("l<", $ARGV[0])' "$3" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none; }
rd_name() { dd if="$1" bs=1 skip=$OFF_NAME count=32 status=none | tr -d '\0'; }
win_path() { echo "Z:${1//\//\\}"; }

# The user's plant folder of the prefix (Documents\Verdalux), emptied: it
# lies in the test state (the prefix's own home), never in a real home.
docs=$(find "$WINEPREFIX/drive_c/users" -mindepth 2 -maxdepth 2 -name Documents ! -path '*/Public/*' | head -n1)
[ -n "$docs" ] || vdx_fail "no Documents folder in the prefix"
vdx_in_state "$docs/Verdalux" || vdx_fail "the prefix's Documents leads out of the test state"
folder=$docs/Verdalux
rm -rf -- "$folder"
vdx_wine reg delete 'HKCU\Software\Tarnwick\Verdalux' /v AddPlantFolder /f >/dev/null 2>&1
user=$(basename "$(dirname "$docs")")
win_folder="C:\\users\\$user\\Documents\\Verdalux"
RUN_KEY='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
vdx_wine reg delete "$RUN_KEY" /f >/dev/null 2>&1
run_entry() { vdx_wine reg query "$RUN_KEY" /v "Verdalux: $1" 2>/dev/null | tr -d '\r' | awk -F'    ' '/REG_SZ/ { print $4 }'; }

host_windows() { vdx_probe list | tr -d '\r' | awk -F'\t' '$4 == "VerdaluxMainWnd" { print $1 }'; }
managers() { vdx_probe list | tr -d '\r' | awk -F'\t' '$4 == "VerdaluxPlantsWnd" { print $1 }'; }
status() { vdx_text "$MGR" 1002; }
# Waits until the status bar says $1 (with a trailing "*": begins with it).
wait_status() {
  local want=$1 i s
  for ((i = 0; i < 100; i++)); do
    s=$(status)
    if [ "${want: -1}" = '*' ]; then [[ "$s" == "${want%\*}"* ]] && return 0; else [ "$s" = "$want" ] && return 0; fi
    sleep 0.1
  done
  echo "status: $(status) (waited for: $want)" >&2
  return 1
}
wait_file() { local i; for ((i = 0; i < 100; i++)); do [ -e "$1" ] && return 0; sleep 0.1; done; return 1; }
wait_no_file() { local i; for ((i = 0; i < 100; i++)); do [ -e "$1" ] || return 0; sleep 0.1; done; return 1; }
# A message box of the manager: waits for it, checks its text contains $1,
# closes it with a real click on OK.
expect_box() {
  local box text
  box=$(vdx_wait_window "class=#32770,title=${2:-Verdalux Plants}" 15) || vdx_fail "no message box for: $1"
  text=$(vdx_msgbox_text "$box")
  [[ "$text" == *"$1"* ]] || vdx_fail "message box says \"$text\", expected \"$1\""
  [ -n "${3:-}" ] && vdx_screenshot "$shots/$3" "$box"
  vdx_xclick_control "$box" 1 || vdx_fail "no OK on the message box"
  vdx_wait_gone "$box" 10 || vdx_fail "message box still open"
}
# Selects row $1 (0-based) of the list: a real click on the first row (just
# below the column headers), then Home and Down.
select_row() {
  local l t r b k
  read -r l t r b < <(vdx_probe children "$MGR" | tr -d '\r' | awk -F'\t' '$3 == "SysHeader32" { print $7 }')
  focus_manager
  vdx_xclick $((l + 60)) $((b + 8))
  vdx_xkey Home
  for ((k = 0; k < $1; k++)); do vdx_xkey Down; done
}
# The new plant's welcome notice: closed with a real click on OK.
close_welcome() {
  local box
  box=$(vdx_wait_window 'class=#32770,title=Welcome to Verdalux' 30) || vdx_fail "$1: no welcome notice"
  vdx_xclick_control "$box" 1 || vdx_fail "no OK on the welcome notice"
  vdx_wait_gone "$box" 10 || vdx_fail "welcome notice still open"
}
# Keyboard focus to the manager: a real click on its status bar.
focus_manager() { vdx_probe foreground "$MGR" >/dev/null; vdx_xclick_control "$MGR" 1002 || vdx_fail "no status bar"; }
start_manager() {
  vdx_start MGRPID "$mgr_exe" "$@"
  MGR=$(vdx_wait_window 'class=VerdaluxPlantsWnd' 30) || vdx_fail "no manager window"
}

# The offer of the bundled plants to an empty plant folder: answered No
# (the box's button 7) here, Yes at the end.
answer_offer() {
  local box text
  box=$(vdx_wait_window 'class=#32770,title=Verdalux Plants' 15) || vdx_fail "no offer of the bundled plants"
  text=$(vdx_msgbox_text "$box")
  [[ "$text" == *"Your plant folder is empty."*"Put the ${#species[@]} plants that come with Verdalux there"* ]] ||
    vdx_fail "the offer says \"$text\""
  [ -n "${2:-}" ] && vdx_screenshot "$shots/$2" "$box"
  vdx_xclick_control "$box" "$1" || vdx_fail "no button $1 on the offer"
  vdx_wait_gone "$box" 10 || vdx_fail "the offer stays open"
}

vdx_start_desktop || vdx_fail "no stand-in desktop"
vdx_screenshot "$shots/desktop-empty.png"
start_manager
answer_offer 7 manager-offer.png
[ -z "$(ls -A "$folder")" ] || vdx_fail "No put files into the plant folder: $(ls "$folder")"
wait_status "Plant folder: $win_folder" || vdx_fail "the status bar does not name the plant folder"
[ -d "$folder" ] || vdx_fail "the manager did not make the plant folder $folder"
vdx_screenshot "$shots/manager-empty.png" "$MGR"
echo "ok: manager up, plant folder $win_folder (${SECONDS}s)"

# --- New plant of every species, by the keyboard: Ctrl+N, the species'
# name typed into the list, Tab to the name, type it, Enter.
n=${#species[@]}
for ((i = 0; i < n; i++)); do
  NAME[$i]="Plant $i of $(rd_name "${species[$i]}")"
  FILE[$i]=$folder/${NAME[$i]}.plt
  before=$(host_windows)
  focus_manager
  vdx_xkey ctrl+n
  dlg=$(vdx_wait_window 'class=#32770,title=New plant' 15) || vdx_fail "Ctrl+N opens no New plant dialog"
  # Typing a species' name in the list selects it.
  vdx_xtype "$(rd_name "${species[$i]}")"
  # The proposed name follows the species.
  for ((k = 0; k < 50; k++)); do [ "$(vdx_text "$dlg" 1102)" = "$(rd_name "${species[$i]}")" ] && break; sleep 0.1; done
  vdx_expect_eq "$(vdx_text "$dlg" 1102)" "$(rd_name "${species[$i]}")" "proposed name for species $i"
  [ "$i" = 1 ] && vdx_screenshot "$shots/manager-new-plant.png" "$dlg"
  vdx_xkey Tab
  vdx_xtype "${NAME[$i]}"
  vdx_xkey Return
  vdx_wait_gone "$dlg" 15 || vdx_fail "New plant dialog still open"
  wait_file "${FILE[$i]}" || vdx_fail "no plant file ${FILE[$i]}"
  vdx_expect_eq "$(rd_name "${FILE[$i]}")" "${NAME[$i]}" "name in the new plant file"
  close_welcome "${NAME[$i]}"
  for ((k = 0; k < 100; k++)); do
    HOST[$i]=$(host_windows | grep -vxF -e "${before:-none}" | head -n1)
    [ -n "${HOST[$i]}" ] && break
    sleep 0.1
  done
  [ -n "${HOST[$i]}" ] || vdx_fail "${NAME[$i]}: no host started"
  # The manager saw it register (the shared block's registrations).
  wait_status "${NAME[$i]} (running): $win_folder\\${NAME[$i]}.plt" || vdx_fail "${NAME[$i]}: not selected as running"
  echo "ok: new plant ${NAME[$i]} made, started, registered (${SECONDS}s)"
done
vdx_screenshot "$shots/manager.png" "$MGR"

# --- Names that cannot be used: a message, no new file, the dialog stays.
count_files() { find "$folder" -maxdepth 1 -type f | wc -l; }
files_before=$(count_files)
while IFS='|' read -r typed says; do
  focus_manager
  vdx_xkey ctrl+n
  dlg=$(vdx_wait_window 'class=#32770,title=New plant' 15) || vdx_fail "no New plant dialog"
  vdx_xkey Tab
  vdx_xtype "$typed"
  vdx_xkey Return
  expect_box "$says"
  vdx_probe list | grep -q "New plant" || vdx_fail "the dialog closed after \"$typed\""
  vdx_xkey Escape
  vdx_wait_gone "$dlg" 10 || vdx_fail "Escape does not close the New plant dialog"
  # The running hosts replace their plant files as they save; give a
  # replacement under way a moment before counting.
  for ((k = 0; k < 50; k++)); do [ "$(count_files)" = "$files_before" ] && break; sleep 0.1; done
  vdx_expect_eq "$(count_files)" "$files_before" "files after the name \"$typed\""
done <<EOF2
${NAME[0]}|already a plant file named "${NAME[0]}.plt"
plant?|cannot contain any of these characters
con|reserves this name
EOF2
echo "ok: taken and invalid names refused (${SECONDS}s)"

# --- Add plant file: a file that does not load is refused with the loader's
# reason and not copied; a good one is copied.
cp "${species[0]}" "$work/broken.plt"
wr_i32 "$work/broken.plt" $OFF_STEP_PERIOD 0
reason=$(vdx_wine "$VDX_BIN/plantsim.exe" info "$(win_path "$work/broken.plt")" 2>&1 | tr -d '\r' |
  sed -n "s/.*cannot load plant file '[^']*': \(.*\) (error code [0-9]*)$/\1/p")
[ -n "$reason" ] || vdx_fail "plantsim gives no reason for the broken file"
add_file() {
  local dlg
  focus_manager
  vdx_xkey ctrl+o
  dlg=$(vdx_wait_window 'class=#32770,title=Add plant file' 15) || vdx_fail "Ctrl+O opens no file dialog"
  sleep 0.5
  # A bare file name is typed as it is: the dialog looks in its own folder.
  if [[ "$1" == */* ]]; then vdx_xtype "$(win_path "$1")"; else vdx_xtype "$1"; fi
  vdx_xkey Return
  vdx_wait_gone "$dlg" 15 || vdx_fail "file dialog still open"
}
# The first Add plant file opens in Documents: a bare file name finds a
# plant there.
cp "${species[0]}" "$docs/In documents.plt"
add_file "In documents.plt"
wait_file "$folder/In documents.plt" || vdx_fail "Add plant file did not open in Documents"
rm -f -- "$folder/In documents.plt" "$docs/In documents.plt"
add_file "$work/broken.plt"
expect_box "$reason" "Verdalux Plants" manager-refused.png
[ -e "$folder/broken.plt" ] && vdx_fail "the broken file was copied"
cp "${species[0]}" "$work/From a friend.plt"
touch -d '2020-01-01 12:00' "$work/From a friend.plt"
# Then it opens where the last file came from: a bare name again.
add_file "From a friend.plt"
wait_file "$folder/From a friend.plt" || vdx_fail "the good file was not added (from the folder used last)"
cmp -s "$work/From a friend.plt" "$folder/From a friend.plt" || vdx_fail "the added file differs"
# The copy's file time is now, not the source's 2020.
age=$(($(date +%s) - $(stat -c %Y "$folder/From a friend.plt")))
[ "$age" -ge -5 ] && [ "$age" -lt 120 ] || vdx_fail "the added file is ${age}s old: it kept the source's file time"
echo "ok: a broken file is refused with \"$reason\", a good one added (${SECONDS}s)"

# Rows are sorted by file name: "From a friend", "Plant 0 ...", "Plant 1 ...", ...
row_of() { echo $(($1 + 1)); }

# --- Start with Windows: on writes the entry and the plant's option, off
# deletes both.  Plant 1 runs: it is stopped for the change and started again.
select_row "$(row_of 1)"
wait_status "${NAME[1]} (running): *" || vdx_fail "row of ${NAME[1]} not selected by a click"
read -r _ l t r b < <(vdx_probe children "$MGR" | tr -d '\r' | awk -F'\t' '$1 == 2005 { print $2, $7 }')
vdx_xclick $(((l + r) / 2)) $(((t + b) / 2))
for ((k = 0; k < 150; k++)); do [ -n "$(run_entry "${NAME[1]}.plt")" ] && break; sleep 0.2; done
vdx_expect_eq "$(run_entry "${NAME[1]}.plt")" "\"$(win_path "$VDX_BIN")\\Moxhaven.exe\" $win_folder\\${NAME[1]}.plt" "Run entry"
[ $(($(rd_u32 "${FILE[1]}" $OFF_FLAGS) & F_AUTOSTART)) -ne 0 ] || vdx_fail "Auto start option not set in the plant"
wait_status "${NAME[1]} (running): *" || vdx_fail "${NAME[1]} not running again after the switch"
vdx_expect_eq "$(vdx_state "$MGR" 2005 check)" 1 "Start with Windows button checked"
vdx_screenshot "$shots/manager-autostart.png" "$MGR"
vdx_xkey ctrl+w
for ((k = 0; k < 150; k++)); do [ -z "$(run_entry "${NAME[1]}.plt")" ] && break; sleep 0.2; done
vdx_expect_eq "$(run_entry "${NAME[1]}.plt")" "" "Run entry after switching off"
[ $(($(rd_u32 "${FILE[1]}" $OFF_FLAGS) & F_AUTOSTART)) -eq 0 ] || vdx_fail "Auto start option still set"
wait_status "${NAME[1]} (running): *" || vdx_fail "${NAME[1]} not running after switching off"
HOST[1]=$(vdx_probe list | tr -d '\r' | awk -F'\t' '$4 == "VerdaluxMainWnd" { print $1 }' |
  grep -vxF -e "${HOST[0]}" -e "${HOST[2]:-none}" | head -n1)
echo "ok: autostart entry written and deleted (${SECONDS}s)"

# --- Stop: a real click on Stop ends the host, which saves with cleanShutdown.
select_row "$(row_of 0)"
wait_status "${NAME[0]} (running): *" || vdx_fail "row of ${NAME[0]} not selected"
vdx_xclick_control "$MGR" 2004 || vdx_fail "no Stop button"
vdx_wait_gone "${HOST[0]}" 30 || vdx_fail "${NAME[0]}: host still there after Stop"
wait_status "${NAME[0]} (not running): *" || vdx_fail "${NAME[0]} still shown running"
[ $(($(rd_u32 "${FILE[0]}" $OFF_FLAGS) & F_CLEAN_SHUTDOWN)) -ne 0 ] || vdx_fail "no cleanShutdown after Stop"
echo "ok: Stop ends the host with cleanShutdown (${SECONDS}s)"

# --- Remove: the stopped plant 0, then the running last plant; Delete, Yes.
remove_row() {
  local box
  select_row "$1"
  wait_status "$2 (*" || vdx_fail "row of $2 not selected"
  vdx_xkey Delete
  box=$(vdx_wait_window 'class=#32770,title=Move to Recycle Bin' 15) || vdx_fail "Delete asks nothing"
  [ "${3:-}" ] && vdx_screenshot "$shots/manager-remove.png" "$box"
  vdx_xclick_control "$box" 6 || vdx_fail "no Yes button"
  vdx_wait_gone "$box" 10 || vdx_fail "confirmation still open"
}
remove_row "$(row_of 0)" "${NAME[0]}" shot
wait_no_file "${FILE[0]}" || vdx_fail "${FILE[0]} still there after Remove"
# Rows now: "From a friend", plants 1 .. n-1; the last one runs.
last=$((n - 1))
remove_row "$last" "${NAME[$last]}"
wait_no_file "${FILE[$last]}" || vdx_fail "${FILE[$last]} still there after Remove"
vdx_wait_gone "${HOST[$last]}" 30 || vdx_fail "the removed running plant's host still runs"
ls "$folder" | grep -qi "^plant $last of .*\.pim$" && vdx_fail "image cache of the removed plant left behind"
vdx_expect_eq "$(vdx_text "$MGR" 2006)" "Move to Recycle &Bin..." "the button's text"
echo "ok: Move to Recycle Bin leaves no plant file (${SECONDS}s)"

# --- A second manager start hands its plant to the first and ends.
vdx_start second "$mgr_exe" "$win_folder\\From a friend.plt"
vdx_wait_exit "$second" 30 || vdx_fail "the second manager does not end"
vdx_expect_eq "$VDX_EXIT" 0 "second manager's exit code"
vdx_expect_eq "$(managers | wc -l)" 1 "manager windows"
wait_status "$(rd_name "${species[0]}") (not running): $win_folder\\From a friend.plt" ||
  vdx_fail "the first manager did not select the plant of the second start"
echo "ok: a second start reuses the first manager (${SECONDS}s)"

# --- A plant whose host holds it but answers nothing: "Not responding",
# and every command says why it cannot act, and changes nothing.
friend="$folder/From a friend.plt"
friend_win="$win_folder\\From a friend.plt"
friend_name=$(rd_name "$friend")
vdx_start HUNG "$hung_exe" "$friend_win"
select_row 0
wait_status "$friend_name (not responding): $friend_win" || vdx_fail "a hung plant is not shown as not responding"
vdx_screenshot "$shots/manager-not-responding.png" "$MGR"
before=$(md5sum <"$friend")
hosts_before=$(host_windows | sort | tr '\n' ' ')
for action in 2003:start 2004:stop 2005:autostart 2006:recycle; do
  id=${action%%:*}
  vdx_expect_eq "$(vdx_state "$MGR" "$id" enabled)" 1 "button $id on a hung plant"
  focus_manager
  vdx_xclick_control "$MGR" "$id" || vdx_fail "no button $id"
  expect_box "\"$friend_name\" is running, but it is not responding, so it cannot be" "Verdalux Plants" \
    "$([ "$id" = 2003 ] && echo manager-refused-hung.png)"
  vdx_expect_eq "$(md5sum <"$friend")" "$before" "the hung plant's file after ${action#*:}"
  vdx_expect_eq "$(run_entry "From a friend.plt")" "" "Run entry after ${action#*:}"
  vdx_expect_eq "$(host_windows | sort | tr '\n' ' ')" "$hosts_before" "host windows after ${action#*:}"
  [ -e "$friend" ] || vdx_fail "the hung plant's file is gone after ${action#*:}"
  wait_status "$friend_name (not responding): *" || vdx_fail "the row changed after ${action#*:}"
done
# Enter and Delete from the keyboard refuse as the buttons do.
select_row 0
vdx_xkey Delete
expect_box "is running, but it is not responding"
vdx_kill "$HUNG"
wait_status "$friend_name (not running): $friend_win" || vdx_fail "not back to not running when the host is gone"
echo "ok: a hung plant shows as not responding; Start, Stop, Start with Windows, Move to Recycle Bin refuse (${SECONDS}s)"

# --- Start with Windows on a stopped plant goes on from the newer complete
# save beside it (what its host would take over), and keeps it.
cp "$friend" "$friend.new"
wr_i32 "$friend.new" $OFF_STEP_COUNT 5000
touch -d '2020-01-01 12:00' "$friend"
newer=$(md5sum <"$friend.new")
select_row 0
wait_status "$friend_name (not running): *" || vdx_fail "row of $friend_name not selected"
vdx_xkey ctrl+w
for ((k = 0; k < 100; k++)); do [ -n "$(run_entry "From a friend.plt")" ] && break; sleep 0.1; done
[ -n "$(run_entry "From a friend.plt")" ] || vdx_fail "Start with Windows wrote no Run entry"
vdx_expect_eq "$(rd_u32 "$friend" $OFF_STEP_COUNT)" 5000 "stepCount after Start with Windows (the newer save's)"
[ $(($(rd_u32 "$friend" $OFF_FLAGS) & F_AUTOSTART)) -ne 0 ] || vdx_fail "Auto start option not set"
[ -e "$friend.new" ] && vdx_fail "the save beside the plant is still there: it was not taken over"
vdx_xkey ctrl+w
for ((k = 0; k < 100; k++)); do [ -z "$(run_entry "From a friend.plt")" ] && break; sleep 0.1; done
vdx_expect_eq "$(rd_u32 "$friend" $OFF_STEP_COUNT)" 5000 "stepCount after switching off"
[ $(($(rd_u32 "$friend" $OFF_FLAGS) & F_AUTOSTART)) -eq 0 ] || vdx_fail "Auto start option still set"
echo "ok: Start with Windows keeps the newer save beside the plant (${SECONDS}s)"

# --- Add on a name clash proposes a free name; the two plants of one name
# show their file names; Move to Recycle Bin takes the save beside it too.
add_file "From a friend.plt"
box=$(vdx_wait_window 'class=#32770,title=Add plant file' 15) || vdx_fail "a clash asks nothing"
text=$(vdx_msgbox_text "$box")
[[ "$text" == *'Add this plant as "From a friend 2.plt"?'* ]] || vdx_fail "the clash says \"$text\""
vdx_screenshot "$shots/manager-add-clash.png" "$box"
vdx_xclick_control "$box" 6 || vdx_fail "no Yes on the clash question"
vdx_wait_gone "$box" 10 || vdx_fail "the clash question stays open"
wait_file "$folder/From a friend 2.plt" || vdx_fail "no copy under the free name"
cmp -s "$work/From a friend.plt" "$folder/From a friend 2.plt" || vdx_fail "the copy under the free name differs"
wait_status "$friend_name (From a friend 2.plt) (not running): $win_folder\\From a friend 2.plt" ||
  vdx_fail "the added plant of the same name does not show its file name"
# "From a friend 2.plt" sorts first (a blank before the dot).
select_row 1
wait_status "$friend_name (From a friend.plt) (not running): $friend_win" ||
  vdx_fail "the first plant of the same name does not show its file name"
vdx_screenshot "$shots/manager-same-names.png" "$MGR"
second_copy="$folder/From a friend 2.plt"
cp "$second_copy" "$second_copy.new"
trash=$HOME/.local/share/Trash/files
select_row 0
wait_status "$friend_name (From a friend 2.plt) (*" || vdx_fail "row of the second copy not selected"
vdx_xkey Delete
box=$(vdx_wait_window 'class=#32770,title=Move to Recycle Bin' 15) || vdx_fail "Delete asks nothing"
vdx_xclick_control "$box" 6 || vdx_fail "no Yes button"
vdx_wait_gone "$box" 10 || vdx_fail "confirmation still open"
wait_no_file "$second_copy" || vdx_fail "the second copy is still there"
wait_no_file "$second_copy.new" || vdx_fail "the save beside the second copy stayed behind"
[ -e "$trash/From a friend 2.plt" ] && [ -e "$trash/From a friend 2.plt.new" ] ||
  vdx_fail "the plant and its save are not in the Recycle Bin ($trash: $(ls "$trash" 2>&1 | tr '\n' ' '))"
wait_status "Moved $friend_name (From a friend 2.plt) to the Recycle Bin." || vdx_fail "no word of the move"
select_row 0
wait_status "$friend_name (not running): $friend_win" || vdx_fail "the remaining plant still shows its file name"
echo "ok: a clash proposes a free name, same names show file names, the save goes to the Recycle Bin too (${SECONDS}s)"

# --- The Info page's "Plants..." button of a running host opens the manager
# with that plant selected.  The host is started here, not by the manager
# (the Wine harness ends what a program started when the program ends):
# stopped from the manager by the keyboard first.  Rows now: "From a
# friend", plant 1.
select_row 1
wait_status "${NAME[1]} (running): *" || vdx_fail "row of ${NAME[1]} not selected"
vdx_xkey ctrl+t
vdx_wait_gone "${HOST[1]}" 30 || vdx_fail "${NAME[1]}: Ctrl+T does not stop it"
vdx_probe close "$MGR" >/dev/null
vdx_wait_gone "$MGR" 10 || vdx_fail "the manager does not close"
# The host finds the manager through its setting "ApplicationPath", read
# at its start.
vdx_wine reg add 'HKCU\Software\Tarnwick\Verdalux' /v ApplicationPath /t REG_SZ /d "$(win_path "$VDX_BIN")" /f >/dev/null
# The path goes as words, which Wine joins with single blanks: the host's
# command line is then the bare path (an argument with blanks would reach
# it quoted).
read -ra words <<<"$win_folder\\${NAME[1]}.plt"
vdx_start hostpid "$host_exe" "${words[@]}"
for ((k = 0; k < 100; k++)); do HOST[1]=$(host_windows | head -n1); [ -n "${HOST[1]}" ] && break; sleep 0.1; done
[ -n "${HOST[1]}" ] || vdx_fail "${NAME[1]}: no host"
vdx_probe send "${HOST[1]}" Zentra_Message 33 0 >/dev/null   # what a double-click on the plant does
care=$(vdx_wait_window "class=#32770,title=Verdalux - ${NAME[1]}" 15) || vdx_fail "no care dialog"
read -r _ l t _ _ < <(vdx_probe children "$care" | tr -d '\r' | awk -F'\t' '$1 == 1039 { print $2, $7 }')
vdx_xclick $((l + 20)) $((t + 10))
vdx_xkey Right
for ((k = 0; k < 50; k++)); do
  btn=$(vdx_probe children "$care" | tr -d '\r' | awk -F'\t' '$1 == 1054 && $4 == 1 { print $7 }')
  [ -n "$btn" ] && break
  sleep 0.1
done
[ -n "$btn" ] || vdx_fail "no Info page with its Plants... button"
read -r l t r b <<<"$btn"
vdx_xclick $(((l + r) / 2)) $(((t + b) / 2))
MGR=$(vdx_wait_window 'class=VerdaluxPlantsWnd' 30) || vdx_fail "Plants... opens no manager"
wait_status "${NAME[1]} (running): $win_folder\\${NAME[1]}.plt" || vdx_fail "the manager does not select ${NAME[1]}"
echo "ok: Plants... opens the manager on that plant (${SECONDS}s)"
vdx_probe close "$care" >/dev/null
vdx_probe close "${HOST[1]}" >/dev/null
vdx_wait_gone "${HOST[1]}" 30
vdx_probe close "$MGR" >/dev/null
vdx_wait_gone "$MGR" 10 || vdx_fail "the manager does not close"

# --- An empty plant folder (as after unpacking a zip): Yes puts the
# bundled plants there, named after their plants, with the current time.
for h in $(host_windows); do vdx_probe close "$h" >/dev/null; done
for h in $(host_windows); do vdx_wait_gone "$h" 30 || vdx_fail "a host does not end"; done
rm -f -- "$folder"/*
start_manager
answer_offer 6
for s in "${species[@]}"; do
  f="$folder/$(rd_name "$s").plt"
  wait_file "$f" || vdx_fail "the bundled plant $(rd_name "$s") was not put into the plant folder"
  cmp -s "$s" "$f" || vdx_fail "$f differs from the bundled plant"
  age=$(($(date +%s) - $(stat -c %Y "$f")))
  [ "$age" -lt 120 ] || vdx_fail "$f kept an old file time"
done
wait_status "Put ${#species[@]} plants into your plant folder." || vdx_fail "no word of the plants put there"
vdx_screenshot "$shots/manager-bundled.png" "$MGR"
echo "ok: an empty plant folder gets the bundled plants (${SECONDS}s)"
vdx_probe close "$MGR" >/dev/null
vdx_pass
