#!/bin/bash
# Sets the machine up, builds every configuration and runs every test:
#
#   bash scripts/test-all.sh [PRESET ...]
#
# Presets (CMakePresets.json), in this order by default:
#   native  g++ build of the core, tools and native tests     build/native
#   asan    the same with AddressSanitizer + UBSan            build/asan
#   win32   MinGW-w64 i686 build; its tests run under Wine    build/win32
#   win64   MinGW-w64 x86_64 build; its tests run under 64-bit Wine
#                                                             build/win64
#
# Environment: VDX_SKIP_SETUP=1 skips scripts/setup.sh; VDX_JOBS sets the
# build's parallelism; VDX_PRUNE=1 (CI) deletes each Windows build's Wine
# prefixes once its tests are done, so that a small disk holds the whole
# run.  Logs: build/test-all/<preset>.log.
# Exits non-zero when any required configure, build or test failed.
set -u -o pipefail
cd "$(dirname "$0")/.."
root=$PWD
start=$SECONDS

if [ "${VDX_SKIP_SETUP:-0}" != 1 ]; then
  bash scripts/setup.sh || { echo "test-all: setup failed"; exit 1; }
fi

if [ $# -gt 0 ]; then presets=("$@"); else presets=(native asan win32 win64); fi
logs=$root/build/test-all
mkdir -p "$logs"
jobs=()
[ -n "${VDX_JOBS:-}" ] && jobs=(--parallel "$VDX_JOBS")

: > "$logs/failed-tails.txt"
total_pass=0
total_fail=0
status=0
summary=()

for p in "${presets[@]}"; do
  log=$logs/$p.log
  : > "$log"
  t0=$SECONDS
  echo
  echo "=================== $p: configure, build, test ==================="
  result=ok
  if ! cmake --preset "$p" >>"$log" 2>&1; then
    result="configure failed"
    tail -n 30 "$log"
  else
    # -k 0: build everything that can be built, so that one broken target
    # does not hide the results of all other tests.
    if cmake --build --preset "$p" "${jobs[@]}" -- -k 0 >>"$log" 2>&1; then
      echo "build ok ($((SECONDS - t0)) s)"
    else
      result="build failed"
      grep -E -A15 '^FAILED:' "$log" | head -n 200
    fi
    ctest_out=$(mktemp)
    ctest --preset "$p" 2>&1 | tee -a "$log" | tee "$ctest_out"
    ctest_rc=${PIPESTATUS[0]}
    line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$ctest_out" | tail -n 1)
    rm -f "$ctest_out"
    if [ -n "$line" ]; then
      failed=$(sed -E 's/.* ([0-9]+) tests? failed out of.*/\1/' <<<"$line")
      all=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$line")
      passed=$((all - failed))
    else
      failed=1 passed=0
      [ "$result" = ok ] && result="ctest did not run"
    fi
    if [ "$ctest_rc" != 0 ] && [ "$result" = ok ]; then result="tests failed"; fi
    # The end of each failed test's output, repeated below the summary
    # (where a shortened log of the run still shows it).
    if [ "$ctest_rc" != 0 ]; then
      failed_log=build/$p/Testing/Temporary/LastTest.log
      for t in $(sed -nE 's/^[0-9]+:(.*)$/\1/p' "build/$p/Testing/Temporary/LastTestsFailed.log" 2>/dev/null | head -n 5); do
        echo "--- $p: $t (end of its output)" >> "$logs/failed-tails.txt"
        awk -v t="$t" '$0 ~ "^[0-9]+/[0-9]+ Test: " t "$" {on = 1; next}
                       on && /^<end of output>$/ {on = 0}
                       on' "$failed_log" 2>/dev/null | tail -n 40 >> "$logs/failed-tails.txt"
      done
    fi
  fi
  if [ "${VDX_PRUNE:-0}" = 1 ]; then
    for state in "build/$p"/wine-state*/; do
      [ -d "$state" ] || continue
      VDX_WINE_STATE=$state bash tests/wine/wine-run.sh --cleanup >/dev/null 2>&1
      rm -rf "$state"
    done
  fi
  [ -n "${passed:-}" ] || { passed=0 failed=1; }
  dt=$((SECONDS - t0))
  total_pass=$((total_pass + passed))
  total_fail=$((total_fail + failed))
  [ "$result" = ok ] || status=1
  summary+=("$(printf '%-7s %-18s %4d passed %3d failed  %4d s' "$p" "$result" "$passed" "$failed" "$dt")")
  unset passed failed
done

echo
echo "=================== summary ($((SECONDS - start)) s) ==================="
for s in "${summary[@]}"; do echo "$s"; done
if [ -s "$logs/failed-tails.txt" ]; then
  echo "=================== failed tests ==================="
  cat "$logs/failed-tails.txt"
  echo "=================== summary again ==================="
  for s in "${summary[@]}"; do echo "$s"; done
fi
echo "logs: $logs/"
echo "test-all: $total_pass passed, $total_fail failed"
exit $status
