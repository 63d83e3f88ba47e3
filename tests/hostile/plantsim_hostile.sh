#!/bin/bash
# The hostile plant files as a user meets them: plantsim either refuses a
# file with its reason (exit 1, "cannot load plant file ... : REASON") or
# grows it, renders it to a PNG and reads it back.  No crash, no sanitizer
# report, no refusal without a reason.
#   plantsim_hostile.sh HOSTILE_TEST PLANTSIM WORKDIR
set -u
hostile=$1 plantsim=$2 work=$3
rm -rf "$work" && mkdir -p "$work/files" || exit 1
"$hostile" --write "$work/files" || { echo "cannot write the hostile files"; exit 1; }
failed=0 refused=0 grown=0
for f in "$work"/files/*.plt; do
    name=$(basename "$f" .plt)
    out=$("$plantsim" grow "$f" --steps 4 -o "$work/grown.plt" 2>&1); rc=$?
    if [ $rc -eq 1 ] && grep -q "cannot load plant file .*: .\+ (error code [0-9])" <<<"$out"; then
        refused=$((refused + 1))
        continue
    fi
    if [ $rc -ne 0 ]; then
        echo "FAIL $name: grow exit $rc: $out"; failed=$((failed + 1)); continue
    fi
    out=$("$plantsim" render "$work/grown.plt" -o "$work/grown.png" --screen 400x300 2>&1); rc=$?
    if [ $rc -ne 0 ] && ! grep -q -i "nothing to draw\|no element" <<<"$out"; then
        echo "FAIL $name: render exit $rc: $out"; failed=$((failed + 1)); continue
    fi
    out=$("$plantsim" info "$work/grown.plt" 2>&1) || { echo "FAIL $name: the grown plant does not load: $out"; failed=$((failed + 1)); continue; }
    grown=$((grown + 1))
done
echo "$refused refused with a reason, $grown grown and rendered, $failed failed"
[ $failed -eq 0 ] && [ $refused -gt 0 ] && [ $grown -gt 0 ]
