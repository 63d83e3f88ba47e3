#!/usr/bin/env python3
"""Grows plant files with the native `plantsim grow` and with the reference
model in growth_ref.py and compares the resulting files byte for byte.

    crosscheck.py --plantsim BIN [--plantc BIN] [--species DIR] [--random N]
                  [--steps N] [--seeds S,S,..] [--work DIR] [FILE.plt ...]

Plant files: the given files, every *.plt in --species (0 steps, and the
species steps both as shipped and with the automatic care system switched
on, so that the bundled species grow for the whole run), and --random N species drawn by gen_species.py and compiled with
--plantc.  On a difference the first step at which the two disagree is found
(the reference keeps a digest of every step; plantsim is rerun to bisect),
and the first differing fields are named.  Exit status 0 when all agree.
"""

import argparse
import hashlib
import os
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True      # keep the source folder clean
sys.path.insert(0, HERE)
import growth_ref  # noqa: E402
import gen_species  # noqa: E402

# Names of the PlantRecord fixed fields the growth model touches or reads.
RECORD_FIELDS = [
    (2240, 4, 'headerSize'), (2244, 4, 'elementSize'), (2248, 4, 'faceCapacity'), (2252, 4, 'vertexCapacity'),
    (2256, 4, 'capacity'), (2260, 4, 'capacityStep'), (2264, 8, 'unitHeight'), (2272, 8, 'plantScale'),
    (2280, 8, 'anchorX'), (2288, 8, 'anchorY'), (2296, 4, 'elementCount'), (2300, 4, 'clock'),
    (2304, 4, 'stepPeriod'), (2308, 4, 'dayOfYear'), (2312, 4, 'stepCount'), (2320, 8, 'waterEffect'),
    (2376, 8, 'fertilizerEffect'), (2432, 8, 'temperature'), (2464, 8, 'lightLevel'),
    (2520, 8, 'waterLevel'), (2528, 8, 'fertilizerLevel'), (2624, 4, 'flags'),
    (2648, 32, 'rect fractions'),
]


def record_field(off):
    for o, n, name in RECORD_FIELDS:
        if o <= off < o + n:
            return name, o, n
    if off < 2240:
        return 'icon', off, 1
    if off >= 3568:
        return 'species area', off, 1
    return 'fixed field at %d' % off, off, 1


def element_field(off):
    sizes = {'i': 4, 'B': 1, 'b': 1, 'd': 8, 'v': 24}
    for name, o, kind in growth_ref.ELEMENT_FIELDS:
        n = sizes[kind]
        if o <= off < o + n:
            if kind == 'v':
                comp = 'xyz'[(off - o) // 8]
                return '%s.%s' % (name, comp), o + 8 * ((off - o) // 8), 8, 'd'
            return name, o, n, kind
    if off >= growth_ref.RULE_CHILD_COUNTS:
        return 'ruleChildCounts[%d]' % (off - growth_ref.RULE_CHILD_COUNTS), off, 1, 'B'
    return 'unused byte %d' % off, off, 1, 'B'


def value(buf, off, n, kind):
    if off + n > len(buf):
        return '(missing)'
    if kind == 'd':
        v = struct.unpack_from('<d', buf, off)[0]
        return '%r (%s)' % (v, buf[off:off + 8][::-1].hex())
    if kind == 'i':
        return str(struct.unpack_from('<i', buf, off)[0])
    if kind == 'b':
        return str(struct.unpack_from('<b', buf, off)[0])
    return str(buf[off])


def describe_difference(native, ref, limit=6):
    """Names the first differing fields of two plant files."""
    lines = []
    if len(native) != len(ref):
        lines.append('file sizes differ: plantsim %d bytes, reference %d bytes' % (len(native), len(ref)))
    header = struct.unpack_from('<i', ref, 2240)[0]
    esize = struct.unpack_from('<i', ref, 2244)[0]
    seen = set()
    for off in range(min(len(native), len(ref))):
        if native[off] == ref[off]:
            continue
        if off < header:
            name, o, n = record_field(off)
            key = ('r', o)
            kind = {4: 'i', 8: 'd'}.get(n, 'B')
            text = 'record %s (offset %d): plantsim %s, reference %s' % (
                name, o, value(native, o, n, kind), value(ref, o, n, kind))
        else:
            idx, eoff = divmod(off - header, esize)
            name, o, n, kind = element_field(eoff)
            key = ('e', idx, o)
            base = header + idx * esize
            text = 'element %d %s (offset %d): plantsim %s, reference %s' % (
                idx, name, o, value(native, base + o, n, kind), value(ref, base + o, n, kind))
        if key in seen:
            continue
        seen.add(key)
        lines.append(text)
        if len(seen) >= limit:
            lines.append('...')
            break
    return lines


class Runner:
    def __init__(self, plantsim, work):
        self.plantsim = plantsim
        self.work = work
        self.runs = 0

    def native(self, path, steps, seed):
        out = os.path.join(self.work, 'native.plt')
        self.runs += 1
        p = subprocess.run([self.plantsim, 'grow', path, '--steps', str(steps), '--seed', str(seed), '-o', out],
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        if p.returncode != 0:
            raise RuntimeError('plantsim grow failed (%d): %s' % (p.returncode, p.stderr.decode(errors='replace')))
        with open(out, 'rb') as fh:
            return fh.read()


def reference_digests(data, steps, seed):
    """Digest of the file after every step 0..steps (geometry refreshed)."""
    digests = []
    plant = growth_ref.Plant(data)
    snap = growth_ref.Plant(data)
    snap.update_geometry()
    digests.append(hashlib.sha1(snap.to_bytes()).digest())

    def per_step(p):
        p.update_geometry()
        digests.append(hashlib.sha1(p.to_bytes()).digest())
    plant.growth_step(steps, growth_ref.Random(seed), per_step)
    return digests, plant.to_bytes()


def locate(runner, path, data, steps, seed):
    """Finds the first step after which plantsim and the reference differ."""
    digests, _ = reference_digests(data, steps, seed)
    lo, hi = -1, steps          # lo agrees (or is before the start), hi differs
    if hashlib.sha1(runner.native(path, 0, seed)).digest() != digests[0]:
        hi = 0
    else:
        lo = 0
        while hi - lo > 1:
            mid = (lo + hi) // 2
            if hashlib.sha1(runner.native(path, mid, seed)).digest() == digests[mid]:
                lo = mid
            else:
                hi = mid
    native = runner.native(path, hi, seed)
    ref = growth_ref.grow_bytes(data, hi, seed)
    return hi, describe_difference(native, ref)


def check(runner, label, path, steps, seed, verbose):
    with open(path, 'rb') as fh:
        data = fh.read()
    t0 = time.time()
    native = runner.native(path, steps, seed)
    t1 = time.time()
    ref = growth_ref.grow_bytes(data, steps, seed)
    t2 = time.time()
    count = struct.unpack_from('<i', ref, 2296)[0]
    if native == ref:
        if verbose:
            print('ok   %-34s steps %5d seed %5d: %4d elements (reference %.2f s)' % (label, steps, seed, count, t2 - t1))
        return True
    step, lines = locate(runner, path, data, steps, seed)
    print('DIFF %-34s steps %5d seed %5d: first differs after step %d' % (label, steps, seed, step))
    for line in lines:
        print('       ' + line)
    return False


def set_auto_care(src, dst, capacity_step=0):
    with open(src, 'rb') as fh:
        d = bytearray(fh.read())
    flags = struct.unpack_from('<I', d, 2624)[0] | growth_ref.FLAG_AUTO_CARE
    struct.pack_into('<I', d, 2624, flags)
    if capacity_step:
        struct.pack_into('<i', d, growth_ref.CAPACITY_STEP, capacity_step)
    with open(dst, 'wb') as fh:
        fh.write(d)


def edge_cases(src, work):
    """Plants cut down from a bundled species: no elements at all, and the
    root alone (both must load and grow)."""
    with open(src, 'rb') as fh:
        d = bytearray(fh.read())
    header = struct.unpack_from('<i', d, growth_ref.HEADER_SIZE)[0]
    esize = struct.unpack_from('<i', d, growth_ref.ELEMENT_SIZE)[0]
    out = []
    empty = bytearray(d[:header])
    struct.pack_into('<i', empty, growth_ref.ELEMENT_COUNT, 0)
    root = bytearray(d[:header + esize])
    struct.pack_into('<i', root, growth_ref.ELEMENT_COUNT, 1)
    struct.pack_into('<i', root, header + 8, 0)                    # childCount
    root[header + growth_ref.RULE_CHILD_COUNTS:header + esize] = bytes(esize - growth_ref.RULE_CHILD_COUNTS)
    for name, data in (('no-elements', empty), ('root-only', root)):
        path = os.path.join(work, '%s-%s.plt' % (os.path.basename(src)[:-4], name))
        with open(path, 'wb') as fh:
            fh.write(data)
        out.append((os.path.basename(path), path))
    return out


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument('--plantsim', required=True)
    ap.add_argument('--plantc')
    ap.add_argument('--species', help='folder of bundled .plt files')
    ap.add_argument('--random', type=int, default=0, help='number of random species')
    ap.add_argument('--random-first', type=int, default=1, help='generator seed of the first random species')
    ap.add_argument('--random-seeds', default='', help='generator seeds of random species, as a list')
    ap.add_argument('--steps', type=int, default=1500)
    ap.add_argument('--species-steps', type=int, default=3000)
    ap.add_argument('--seeds', default='1,9001')
    ap.add_argument('--capacity-step', type=int, default=0,
                    help='also grow the bundled species (automatic care on) with this capacityStep')
    ap.add_argument('--work')
    ap.add_argument('-v', '--verbose', action='store_true')
    ap.add_argument('files', nargs='*')
    a = ap.parse_args(argv)
    os.environ['TZ'] = 'UTC'
    time.tzset()
    seeds = [int(s) for s in a.seeds.split(',') if s]
    work = a.work or tempfile.mkdtemp(prefix='crosscheck-')
    os.makedirs(work, exist_ok=True)
    runner = Runner(a.plantsim, work)
    cases = []
    for f in a.files:
        cases.append((os.path.basename(f), f, a.steps))
    if a.species:
        for name in sorted(os.listdir(a.species)):
            if not name.endswith('.plt'):
                continue
            src = os.path.join(a.species, name)
            cases.append((name, src, a.species_steps))
            cases.append((name, src, 0))
            cared = os.path.join(work, name[:-4] + '-autocare.plt')
            set_auto_care(src, cared)
            cases.append((name[:-4] + '-autocare.plt', cared, a.species_steps))
            if name == sorted(n for n in os.listdir(a.species) if n.endswith('.plt'))[0]:
                for label, path in edge_cases(src, work):
                    cases.append((label, path, 200))
            if a.capacity_step:
                big = os.path.join(work, name[:-4] + '-capacity%d.plt' % a.capacity_step)
                set_auto_care(src, big, a.capacity_step)
                cases.append((os.path.basename(big), big, a.species_steps))
    gen_seeds = list(range(a.random_first, a.random_first + a.random))
    gen_seeds += [int(s) for s in a.random_seeds.split(',') if s]
    for i in gen_seeds:
        if not a.plantc:
            ap.error('random species need --plantc')
        toml = os.path.join(work, 'random%d.toml' % i)
        plt = os.path.join(work, 'random%d.plt' % i)
        g = gen_species.Gen(i)
        with open(toml, 'w') as fh:
            fh.write('# generated by gen_species.py, seed %d\n' % i)
            fh.write(g.species(a.steps))
        p = subprocess.run([a.plantc, toml, '-o', plt, '--no-icon'], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        if p.returncode != 0:
            print('FAIL random%d: plantc: %s' % (i, p.stdout.decode(errors='replace').strip()))
            return 1
        if g.patches:
            # a child rule limit above 127, which works as 127
            with open(plt, 'rb') as fh:
                compiled = fh.read()
            with open(plt, 'wb') as fh:
                fh.write(gen_species.patch_plant(compiled, g.patches))
        cases.append(('random%d.plt' % i, plt, a.steps))
    failed = 0
    total = 0
    t0 = time.time()
    for label, path, steps in cases:
        for seed in seeds:
            total += 1
            try:
                if not check(runner, label, path, steps, seed, a.verbose):
                    failed += 1
            except RuntimeError as e:
                print('FAIL %s seed %d: %s' % (label, seed, e))
                failed += 1
    print('%d of %d runs agree (%d plantsim runs, %.1f s); work folder %s' % (
        total - failed, total, runner.runs, time.time() - t0, work))
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
