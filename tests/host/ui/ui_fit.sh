#!/bin/bash
# Runs ui_fit_test.exe once at each DPI (the prefix's LogPixels), with
# pictures at 96 and 144 DPI:
#   ui_fit.sh SHOTS_FOLDER SPECIES_SOURCE_FOLDER PROGRAM.exe
# The DPI runs use a Wine prefix of their own (<state>-dpi), so that no
# other test ever starts at a DPI set here; it is a clone of the main one,
# which shares its system folders rather than holding a second copy.
set -u
shots=$1
species=$2
program=$3
here=$(cd "$(dirname "$0")" && pwd)
export VDX_WINE_CLONE_FROM=$VDX_WINE_STATE
export VDX_WINE_STATE=${VDX_WINE_STATE}-dpi
trap '"$VDX_WINE_RUN" --cleanup >/dev/null 2>&1' EXIT
rc=0
for dpi in 96 120 144 192; do
  "$VDX_WINE_RUN" reg add "HKCU\\Control Panel\\Desktop" /v LogPixels /t REG_DWORD /d $dpi /f >/dev/null 2>&1
  out=""
  case $dpi in 96|144) out=$shots ;; esac
  echo "== $dpi DPI"
  VDX_UI_DPI=$dpi VDX_SPECIES_SRC="Z:${species//\//\\}" VDX_FIT_SHOTS=$out \
    bash "$here/ui_dialog.sh" "$shots" "$program" || rc=1
done
exit $rc
