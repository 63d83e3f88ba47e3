#!/bin/bash
# Builds the setup program from two staged builds (see stage.sh):
#
#   make_installer.sh STAGE_X86 STAGE_X64 VERSION_NSH HELPER.exe OUT.exe
#
# VERSION_NSH is the build's generated version.nsh, HELPER.exe the setup's
# helper (vdxsetup.exe of the 32-bit build, so that it runs everywhere).
# The plant list, the icon and the last page's picture are made in a work
# folder that is removed afterwards.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/.." && pwd)
x86=$(cd "$1" && pwd) x64=$(cd "$2" && pwd) version=$3 helper=$4 out=$5
[ -f "$helper" ] || { echo "make_installer.sh: no helper $helper" >&2; exit 1; }
helper=$(cd "$(dirname "$helper")" && pwd)/$(basename "$helper")
command -v makensis >/dev/null || { echo "make_installer.sh: makensis not found (Debian package nsis)" >&2; exit 1; }
gen=$(mktemp -d)
trap 'rm -rf "$gen"' EXIT
cp "$version" "$gen/version.nsh"
python3 "$here/plant_list.py" "$x86/Species" "$gen/plants.nsh"
python3 "$top/brimlock/make_icon.py" "$top/brimlock/art/brimlock_icon.txt" "$gen/verdalux.ico"
python3 "$here/side_picture.py" "$top/host/resources/art/moxhaven_icon.txt" "$gen/side.bmp"
# The guide's and the plants' files by name, one File line each: a
# wildcard would take them in the order of the folder on disk, which
# differs between two checkouts.
sorted_files() { # MACRO STAGE
  local f
  echo "!macro $1"
  for sub in guide Species; do
    echo "  SetOutPath \"\$INSTDIR\\$sub\""
    while IFS= read -r f; do echo "  File \"$2/$sub/$f\""; done < <(cd "$2/$sub" && find . -maxdepth 1 -type f -printf '%P\n' | LC_ALL=C sort)
  done
  echo "!macroend"
}
{ sorted_files VDX_SORTED_FILES_X86 "$x86"; sorted_files VDX_SORTED_FILES_X64 "$x64"; } >"$gen/files.nsh"
# The installer keeps the date of every file it carries (the last page's
# picture too): the generated ones get the release's date.
top_epoch=$(git -C "$top" log -1 --format=%ct 2>/dev/null || echo 315532800)
find "$gen" -type f -exec touch -d "@${SOURCE_DATE_EPOCH:-$top_epoch}" {} +
mkdir -p "$(dirname "$out")"
out=$(cd "$(dirname "$out")" && pwd)/$(basename "$out")
# makensis takes Windows-style defines; its own paths may use slashes.
# VDX_NSIS_FAST=1 (tests): quick compression instead of the smallest.
fast=()
[ "${VDX_NSIS_FAST:-0}" = 1 ] && fast=(-DFAST_COMPRESSION)
makensis -V2 -INPUTCHARSET UTF8 "${fast[@]}" -DSTAGE_X86="$x86" -DSTAGE_X64="$x64" -DGENERATED="$gen" -DHELPER="$helper" -DOUTFILE="$out" \
  "$here/verdalux.nsi"
