#!/bin/bash
# check-imports.sh OBJDUMP BIN_DIR: fails when an .exe or .dll in BIN_DIR
# imports a MinGW runtime DLL (lib*.dll: libstdc++-6, libgcc_s_*,
# libwinpthread-1); lists every binary's imports.
set -u
objdump=$1 bin=$2
shopt -s nullglob nocaseglob
files=("$bin"/*.exe "$bin"/*.dll)
[ ${#files[@]} -gt 0 ] || { echo "no Windows binaries in $bin"; exit 1; }
bad=0
for f in "${files[@]}"; do
  dlls=$("$objdump" -p "$f" | sed -n 's/^[[:space:]]*DLL Name: //p' | sort -u | tr '\n' ' ')
  echo "$(basename "$f"): $dlls"
  if grep -qiE '(^| )lib[^ ]*\.dll' <<<"$dlls"; then
    echo "  ^ needs a MinGW runtime DLL (link it with -static)"
    bad=1
  fi
done
[ $bad = 0 ] && echo "${#files[@]} binaries, none needs a MinGW runtime DLL"
exit $bad
