#!/bin/bash
# check-exports.sh OBJDUMP FORMAT Zentra.dll [PROGRAM ...]: the desktop
# library exports exactly its six names, undecorated (no stdcall @n, no
# leading underscore), in the 32-bit and the 64-bit build alike: the desktop
# process and other hosts find them by these names.  The library and every
# PROGRAM are of object FORMAT (pei-i386, pei-x86-64): a 64-bit desktop can
# load only a 64-bit library.
set -u
objdump=$1 format=$2 dll=$3
shift 3
bad=0
for f in "$dll" "$@"; do
  got=$("$objdump" -f "$f" | sed -n 's/^.*file format //p' | head -n1)
  if [ "$got" != "$format" ]; then
    echo "$(basename "$f") is $got, expected $format"
    bad=1
  fi
done
want="HookProc Zentra_Register Zentra_Rehook Zentra_SharedMem Zentra_Unregister Zentra_Update"
table=$("$objdump" -p "$dll") || { echo "cannot read $dll"; exit 1; }
got=$(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$table" |
      sed -n 's/^[[:space:]]*\[[[:space:]]*[0-9]*\][[:space:]]*//p' | sort | tr '\n' ' ' | sed 's/ $//')
echo "$(basename "$dll") ($(sed -n 's/^.*file format //p' <<<"$table" | head -n1)) exports: $got"
if [ "$got" != "$want" ]; then
  echo "expected exactly: $want"
  bad=1
fi
exit $bad
