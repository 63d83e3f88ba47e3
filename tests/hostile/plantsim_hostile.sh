#!/bin/bash
# The hostile plant files as a user meets them: plantsim either refuses a
# file with its reason (exit 1, "cannot load plant file ... : REASON") or
# grows it, renders it to a PNG and reads it back.  No crash, no sanitizer
# report, no refusal without a reason.  The slow-*.plt files (found by
# fuzzing) are grown and rendered on the fuzzer's small screen; whatever
# plantsim then says of them, it must not crash.
#
# Every plantsim command of every file is bounded in time: it takes
# milliseconds on any of these files, so one that runs for seconds is a
# fault (a render that walks far outside its picture, say) and fails here,
# naming the file, instead of holding the whole suite up.
#   plantsim_hostile.sh HOSTILE_TEST PLANTSIM WORKDIR
#   VDX_HOSTILE_SECONDS   the bound per command (default 5)
set -u
hostile=$1 plantsim=$2 work=$3
limit=${VDX_HOSTILE_SECONDS:-5}
rm -rf "$work" && mkdir -p "$work/files" || exit 1
"$hostile" --write "$work/files" || { echo "cannot write the hostile files"; exit 1; }
# plantsim, killed after $limit s (exit 124, and a note of the file).
bounded() { timeout -k 2 "$limit" "$plantsim" "$@"; }
failed=0 refused=0 grown=0 slow=0
for f in "$work"/files/*.plt; do
    name=$(basename "$f" .plt)
    screen=400x300
    [[ $name == slow-* ]] && screen=320x240
    out=$(bounded grow "$f" --steps 4 -o "$work/grown.plt" 2>&1); rc=$?
    if [ $rc -eq 124 ] || [ $rc -eq 137 ]; then
        echo "FAIL $name: grow still running after $limit s"; failed=$((failed + 1)); continue
    fi
    if [ $rc -eq 1 ] && grep -q "cannot load plant file .*: .\+ (error code [0-9])" <<<"$out"; then
        refused=$((refused + 1))
        continue
    fi
    if [ $rc -ne 0 ]; then
        echo "FAIL $name: grow exit $rc: $out"; failed=$((failed + 1)); continue
    fi
    out=$(bounded render "$work/grown.plt" -o "$work/grown.png" --screen $screen 2>&1); rc=$?
    if [ $rc -eq 124 ] || [ $rc -eq 137 ]; then
        echo "FAIL $name: render still running after $limit s"; failed=$((failed + 1)); continue
    fi
    if [[ $name == slow-* ]]; then
        # Only a crash is a fault of these here.
        if [ $rc -gt 1 ]; then echo "FAIL $name: render exit $rc: $out"; failed=$((failed + 1)); continue; fi
        slow=$((slow + 1))
        continue
    fi
    if [ $rc -ne 0 ] && ! grep -q -i "nothing to draw\|no element" <<<"$out"; then
        echo "FAIL $name: render exit $rc: $out"; failed=$((failed + 1)); continue
    fi
    out=$(bounded info "$work/grown.plt" 2>&1) || { echo "FAIL $name: the grown plant does not load: $out"; failed=$((failed + 1)); continue; }
    grown=$((grown + 1))
done
echo "$refused refused with a reason, $grown grown and rendered, $slow slow files rendered, $failed failed"
[ $failed -eq 0 ] && [ $refused -gt 0 ] && [ $grown -gt 0 ]
