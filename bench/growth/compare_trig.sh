#!/bin/bash
# Times the catch-up of every bundled species with the growth's own
# correctly rounded sin, cos and atan2 (build/native) beside the same engine
# with the C library's (a comparison build, build/bench-libm, configured
# with VDX_BENCH_LIBM_TRIG=ON), alternating the two, and prints the
# slowdown per species.
#
#   bash bench/growth/compare_trig.sh [ROUNDS]
set -euo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
rounds=${1:-3}
new=$src/build/native
old=$src/build/bench-libm
cmake --build "$new" --target growth_bench species >/dev/null
cmake -S "$src" -B "$old" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVDX_BENCH_LIBM_TRIG=ON >/dev/null
cmake --build "$old" --target growth_bench species >/dev/null
species=("$new"/species/*.plt)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for ((i = 0; i < rounds; i++)); do
  "$old/bin/growth_bench" --catch-up-only --reps 5 "${species[@]}" > "$out/old.$i" || true
  "$new/bin/growth_bench" --catch-up-only --reps 5 "${species[@]}" > "$out/new.$i"
done
# Rows: species days steps elements today_s ...: best over the rounds.
python3 - "$out" "$rounds" <<'PY'
import sys, glob
out, rounds = sys.argv[1], int(sys.argv[2])
def best(kind):
    t = {}
    for i in range(rounds):
        for line in open(f"{out}/{kind}.{i}"):
            f = line.split()
            if len(f) >= 5 and f[0].endswith(".plt") and f[1].isdigit():
                key = (f[0], int(f[1]))
                t[key] = min(t.get(key, 1e9), float(f[4]))
    return t
old, new = best("old"), best("new")
print(f"{'species':22} {'days':>5} {'libm s':>8} {'own s':>8} {'change':>8}")
for key in sorted(new):
    if key in old:
        o, n = old[key], new[key]
        print(f"{key[0]:22} {key[1]:5d} {o:8.4f} {n:8.4f} {100 * (n - o) / o:+7.1f}%")
PY
