#!/usr/bin/env python3
"""Compares the draw lists of `plantsim render --drawlist` with the reference
model in render_ref.py: the bundled species as compiled, the species grown
for several days, several screen sizes, and random renderer fixtures from
render_gen.py.

    render_check.py --plantsim PATH --species DIR [--fixtures N] [--seed S]
                    [--invalid N] [--work DIR] [--jobs J] [--keep] [--stats]

Prints one line per difference (and the first differing face) and a summary;
exit code 0 when every case agrees, 1 otherwise.
"""

import argparse
import concurrent.futures
import json
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True  # no __pycache__ in the source tree

import render_gen  # noqa: E402
import render_ref  # noqa: E402

SCREENS = ["1024x768", "800x600", "1920x1080", "640x480"]
SPECIES = ["tulip", "rubber_plant", "aloe"]
# (days, extra grow options)
GROWTH = [
    (2, []),
    (10, ["--auto-care", "on"]),
    (45, ["--auto-care", "on"]),
    (150, ["--auto-care", "on"]),
    (20, ["--water", "0.9", "--fertilizer", "0.2", "--light", "0.3", "--temperature", "30"]),
    (60, []),  # left without care: wilting and dying parts
]


def run(cmd):
    return subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)


def describe_difference(cpp, ref):
    lines = []
    for key in ("plantScale", "rect"):
        if cpp.get(key) != ref.get(key):
            lines.append("  %s: plantsim %r, reference %r" % (key, cpp.get(key), ref.get(key)))
    cf, rf = cpp.get("faces", []), ref.get("faces", [])
    if len(cf) != len(rf):
        lines.append("  faces: plantsim %d, reference %d" % (len(cf), len(rf)))
    for i, (a, b) in enumerate(zip(cf, rf)):
        if a != b:
            lines.append("  first differing face %d:\n    plantsim  %s\n    reference %s" %
                         (i, json.dumps(a), json.dumps(b)))
            break
    return "\n".join(lines)


def compare(plantsim, plt, screen, work, tag):
    """Returns (ok, message)."""
    png = os.path.join(work, tag + ".png")
    out = os.path.join(work, tag + ".json")
    res = run([plantsim, "render", plt, "-o", png, "--drawlist", out, "--screen", screen])
    if res.returncode != 0 and "cannot load" in res.stderr:
        return False, "%s: %s" % (tag, res.stderr.strip())
    w, h = (int(x) for x in screen.split("x"))
    try:
        ref = render_ref.draw_list(plt, w, h)
    except Exception as e:  # a reference failure is a failed case, not a crash of the driver
        return False, "%s: reference failed: %s" % (tag, e)
    if res.returncode != 0:
        if ref is None:
            return True, None
        return False, "%s: plantsim gave no image (%s) but the reference did" % (tag, res.stderr.strip())
    if ref is None:
        return False, "%s: the reference gives no image but plantsim drew one" % tag
    with open(out) as f:
        cpp = json.load(f)
    # Compare as parsed JSON: ints and doubles exactly.
    if cpp == ref:
        return True, None
    return False, "%s: draw lists differ\n%s" % (tag, describe_difference(cpp, ref))


def compare_case(c):
    """compare() in a worker process; also returns the paths the reference took."""
    render_ref.STATS.clear()
    ok, message = compare(*c)
    return ok, message, dict(render_ref.STATS)


def reference_self_test():
    """The reference against the documented values of its helpers; a list of
    failures."""
    bad = []

    def check(what, got, want):
        if got != want:
            bad.append("reference self-test %s: got %r, want %r" % (what, got, want))

    r = render_ref
    check("RgbToHls grey", r.rgb_to_hls(51, 51, 51), (0.0, 0.0, 51 * r.K255))
    check("RgbToHls red", r.rgb_to_hls(255, 0, 0), (0.0, 1.0, 0.5))
    check("RgbToHls yellow hue", r.rgb_to_hls(255, 255, 0)[0], 1.0 / 6.0)
    check("RgbToHls blue hue", r.rgb_to_hls(0, 0, 255)[0], 4 * (1.0 / 6.0))
    check("RgbToHls magenta hue", r.rgb_to_hls(255, 0, 255)[0], -1 * (1.0 / 6.0) + 1)
    check("HlsToRgb grey", r.hls_to_rgb(0.3, 0.0, 0.4), (0.4 * 255, 0.4 * 255, 0.4 * 255))
    check("HueToChannel 0.25", r.hue_to_channel(0.2, 0.7, 0.25), 0.7)
    check("HueToChannel 0.5", r.hue_to_channel(0.2, 0.7, 0.5), 0.2 + (0.7 - 0.2) * (2.0 / 3.0 - 0.5) * 6)
    check("HueToChannel 1.25", r.hue_to_channel(0.2, 0.7, 1.25), 0.7)
    recs = [[3.0, "a"], [1.0, "b"]]
    r.sort_by_key(recs, 1, 1)
    r.sort_by_key(recs, 1, 0)
    check("SortByKey hi <= lo", recs, [[3.0, "a"], [1.0, "b"]])
    recs = [[2.0, k] for k in range(5)] + [[1.0, 5], [3.0, 6], [2.0, 7]]
    r.sort_by_key(recs, 0, len(recs) - 1)
    check("SortByKey ascending", [k for k, _ in recs], sorted(k for k, _ in recs))
    check("ClampValue lo > hi", r.clamp_value(5.0, 3.0, 1.0), 3.0)

    # Curves (points (0, 0), (10, 1), factor 2; a jump; a repeating stretch).
    b = render_gen.Builder()
    line = b.curve([(0.0, 0.0), (10.0, 1.0)])
    jump = b.curve([(0.0, 0.0), (5.0, 1.0), (5.0, 3.0), (10.0, 3.0)])
    rep = b.curve([(0.0, 0.0), (4.0, 4.0), (10.0, 10.0)], repeat=2.0, start=0.0, end=4.0)
    # Colours: a ramp of red -> blue, the pot colour, white and black.
    red = b.words([render_gen.colour_word(255, 0, 0, 0)])
    blue = b.words([render_gen.colour_word(0, 0, 255, 100)])
    pot = b.words([128])
    grey = b.words([render_gen.colour_word(128, 128, 128, 0)])
    zero = b.curve([(0.0, 0.0)])
    ramp2 = b.words([2, line, 1, 1, red, blue])
    ramp_pot = b.words([1, zero, 1, 1, pot])
    ramp_grey = b.words([1, zero, 1, 1, grey])
    ramp_blue = b.words([1, zero, 1, 1, blue])
    b.put("<I", 3324, render_gen.colour_word(10, 20, 30, 77))
    b.put("<i", 2240, len(b.rec))
    b.put("<ii", 2244, 312, 0)
    p = r.Plant(bytes(b.rec))
    for x, want in ((5, 1.0), (-3, 0.0), (12, 2.0), (10, 2.0)):
        check("EvalCurve line at %g" % x, r.eval_curve(p, line, 1.0, 2.0, x), want)
    check("EvalCurve divisor", r.eval_curve(p, line, 10.0, 1.0, 50.0), 0.5)
    check("EvalCurve jump at 5", r.eval_curve(p, jump, 1.0, 1.0, 5.0), 1.0)
    check("EvalCurve past the jump", r.eval_curve(p, jump, 1.0, 1.0, 5.5), 3.0)
    for x, want in ((1, 1.0), (5, 1.0), (9, 1.0), (13, 5.0)):
        check("EvalCurve repeat at %g" % x, r.eval_curve(p, rep, 1.0, 1.0, x), want)
    check("ramp at the last entry", r.eval_colour_ramp(p, 10.0, ramp2), (0, 0, 255, 100))
    check("ramp halfway", r.eval_colour_ramp(p, 5.0, ramp2), (127, 0, 127, 50))
    check("ramp of the pot colour", r.eval_colour_ramp(p, 3.0, ramp_pot), (10, 20, 30, 77))
    check("mix: weight byte 100 takes all", r.mix_face_colour(p, 10.0, ramp2, 40, ramp_grey, 100, ramp_grey, 0.0),
          10 | 10 << 8 | 255 << 16)
    check("mix: lightness above 1 is white", r.mix_face_colour(p, 0.0, ramp_grey, 0, ramp_grey, 0, ramp_grey, 2.0),
          0xFFFFFF)
    check("mix: lightness below 0 is (10, 10, 10)",
          r.mix_face_colour(p, 0.0, ramp_grey, 0, ramp_grey, 0, ramp_grey, -2.0), 10 | 10 << 8 | 10 << 16)
    # shares 60, 20, 20 of red, grey, blue -> red 153 + 25.6 + 0, ...
    want = r.hls_to_rgb(*r.rgb_to_hls(60 * 255 * 0.01 + 20 * 128 * 0.01 + 0.0, 0.0 + 20 * 128 * 0.01 + 0.0,
                                      0.0 + 20 * 128 * 0.01 + 20 * 255 * 0.01))
    want = [max(10, int(max(10.0, v))) for v in want]
    check("mix: shares 60, 20, 20",
          r.mix_face_colour(p, 0.0, ramp2, 60, ramp_grey, 50, ramp_blue, 0.0),
          want[0] | want[1] << 8 | want[2] << 16)
    return bad


def species_cases(args, work):
    """(plant file, screen, tag) for the bundled species, as compiled and grown."""
    cases = []
    grow_failures = []
    for name in SPECIES:
        src = os.path.join(args.species, name + ".plt")
        if not os.path.exists(src):
            grow_failures.append("%s: missing species file %s" % (name, src))
            continue
        for screen in SCREENS:
            cases.append((src, screen, "%s-%s" % (name, screen)))
        for k, (days, opts) in enumerate(GROWTH):
            grown = os.path.join(work, "%s-grown%d.plt" % (name, k))
            res = run([args.plantsim, "grow", src, "--days", str(days), "--seed", str(17 + k), "-o", grown] + opts)
            if res.returncode != 0:
                grow_failures.append("%s: plantsim grow failed: %s" % (name, res.stderr.strip()))
                continue
            for screen in SCREENS[k % 2::2]:  # two screens per grown plant
                cases.append((grown, screen, "%s-grown%d-%s" % (name, k, screen)))
    return cases, grow_failures


def fixture_cases(args, work):
    cases = []
    for invalid, count in ((False, args.fixtures), (True, args.invalid)):
        name = "invalid" if invalid else "fixture"
        for k in range(count):
            seed = args.seed + k
            plt = os.path.join(work, "%s%d.plt" % (name, seed))
            with open(plt, "wb") as f:
                f.write(render_gen.make_fixture(seed, invalid))
            cases.append((plt, SCREENS[seed % len(SCREENS)], "%s%d" % (name, seed)))
    return cases


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--plantsim", required=True)
    ap.add_argument("--species", required=True, help="folder of the compiled species (.plt)")
    ap.add_argument("--fixtures", type=int, default=300, help="random valid renderer fixtures")
    ap.add_argument("--invalid", type=int, default=0,
                    help="random fixtures with data that species never hold (the renderer's own choices)")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--work", help="folder for the files (default: a temporary one)")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    ap.add_argument("--keep", action="store_true", help="keep the temporary folder")
    ap.add_argument("--stats", action="store_true", help="list how often each path of the render was taken")
    args = ap.parse_args(argv[1:])

    work = args.work or tempfile.mkdtemp(prefix="render_check.")
    os.makedirs(work, exist_ok=True)
    try:
        failures = reference_self_test()
        cases, grow_failures = species_cases(args, work)
        failures += grow_failures
        cases += fixture_cases(args, work)
        with concurrent.futures.ProcessPoolExecutor(max_workers=max(1, args.jobs)) as pool:
            results = list(pool.map(compare_case, [(args.plantsim, c[0], c[1], work, c[2]) for c in cases]))
        stats = {}
        for ok, message, taken in results:
            if not ok:
                failures.append(message)
            for name, n in taken.items():
                stats[name] = stats.get(name, 0) + n
        if args.stats:
            for name in sorted(stats):
                print("%10d  %s" % (stats[name], name))
        for message in failures:
            print(message)
        print("render cross-check: %d cases, %d differences" % (len(cases), len(failures)))
        return 0 if not failures else 1
    finally:
        if not args.work and not args.keep:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
