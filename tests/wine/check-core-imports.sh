#!/bin/bash
# check-core-imports.sh NM libvdx_core.a: the platform-free core calls no
# Windows function.  Every call into a DLL goes through an __imp_ symbol, so
# the core's archive must not name one.
set -u
nm=$1 lib=$2
syms=$("$nm" -A "$lib") || { echo "cannot read $lib"; exit 1; }
imports=$(grep -E '[[:space:]]__imp_' <<<"$syms" | sed -E 's/^[^:]*:([^:]*):.*__imp_/\1: /' | sort -u)
if [ -n "$imports" ]; then
  echo "$(basename "$lib") calls into DLLs:"
  echo "$imports"
  exit 1
fi
echo "$(basename "$lib"): $(grep -c '' <<<"$(cut -d: -f2 <<<"$syms" | sort -u)") objects, no DLL import"
