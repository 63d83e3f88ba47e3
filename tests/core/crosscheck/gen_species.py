#!/usr/bin/env python3
"""Random but valid species for the growth cross-check.

Writes a species source (the TOML form that plantc compiles) whose numbers
are drawn from a seeded generator, so that every run of the cross-check
sees the same species.  The species exercise the whole growth model: every
twist mode and twist axis pair (negative values included), droop, water and
fertilizer trends started by every cause, the age factor -1, selectors of
all kinds with counted and uncounted ancestors, rule and child limits,
deaths, repeating curves, jumps, several curve divisors and factors, and
automatic care on or off.

    gen_species.py SEED OUT.toml [STEPS]

writes OUT.toml and OUT.toml.patch.json; after compiling, `patch_plant`
applies the one setting that the compiler does not accept (a rule limit
above 127).
"""

import json
import math
import random
import struct
import sys


def fmt(v):
    if isinstance(v, bool):
        return 'true' if v else 'false'
    if isinstance(v, int):
        return str(v)
    if isinstance(v, float):
        r = repr(v)
        if 'inf' in r or 'nan' in r:
            raise ValueError(v)
        if 'e' in r and '.' not in r.split('e')[0]:
            m, e = r.split('e')
            r = m + '.0e' + e
        return r
    if isinstance(v, str):
        return json.dumps(v)
    if isinstance(v, (list, tuple)):
        return '[' + ', '.join(fmt(x) for x in v) + ']'
    if isinstance(v, dict):
        return '{ ' + ', '.join('%s = %s' % (k, fmt(x)) for k, x in v.items()) + ' }'
    raise TypeError(v)


def table(name, d):
    lines = ['[%s]' % name]
    for k, v in d.items():
        lines.append('%s = %s' % (k, fmt(v)))
    return '\n'.join(lines) + '\n'


class Gen:
    def __init__(self, seed):
        self.r = random.Random(seed)
        self.curves = {}
        self.patches = {}

    def u(self, a, b):
        return self.r.uniform(a, b)

    # ---------------------------------------------------------- curves
    def curve(self, prefix, xs, ylo, yhi, jump=0.25, repeat=None):
        """A named curve with points at the sorted xs, random ys."""
        r = self.r
        xs = sorted(xs)
        pts = []
        for x in xs:
            pts.append([x, self.u(ylo, yhi)])
            if r.random() < jump:
                pts.append([x, self.u(ylo, yhi)])      # a jump
        name = '%s_%d' % (prefix, len(self.curves))
        c = {'points': pts}
        if repeat:
            c['repeat'] = repeat
        self.curves[name] = c
        return name

    def ref(self, name, xdiv=None, ymul=None):
        if xdiv is None and ymul is None:
            return name
        d = {'curve': name}
        if xdiv is not None:
            d['x_div'] = xdiv
        if ymul is not None:
            d['y_mul'] = ymul
        return d

    def prob_curve(self, prefix, xlo, xhi, pmax, zero_chance=0.4):
        """A probability by some argument: often 0, otherwise small."""
        r = self.r
        if r.random() < zero_chance:
            return 0.0
        n = r.randint(1, 4)
        xs = [self.u(xlo, xhi) for _ in range(n)]
        name = self.curve(prefix, xs, 0.0, pmax)
        if r.random() < 0.3:
            return self.ref(name, xdiv=r.choice([1.0, 2.0, 0.5]), ymul=r.choice([1.0, 0.5, 2.0]))
        return name

    def day_curve(self, prefix, ylo, yhi):
        """By day of the year, sometimes with a repeating stretch."""
        r = self.r
        n = r.randint(1, 5)
        xs = [float(r.randint(0, 364)) for _ in range(n)]
        repeat = None
        if r.random() < 0.3:
            s = float(r.randint(0, 200))
            e = s + float(r.randint(10, 150))
            repeat = [r.choice([1.0, 2.0, 2.5, 3.0]), s, e]
        name = self.curve(prefix, xs, ylo, yhi, repeat=repeat)
        if r.random() < 0.2:
            return self.ref(name, xdiv=r.choice([1.0, 0.5, 3.0]))
        return name

    def state_curve(self, prefix, ylo, yhi, const_chance=0.3):
        """By a water or fertilizer state (0 .. 1.5 in practice)."""
        r = self.r
        if r.random() < const_chance:
            return round(self.u(ylo, yhi), 3)
        n = r.randint(1, 5)
        xs = [self.u(-0.2, 1.6) for _ in range(n)]
        return self.curve(prefix, xs, ylo, yhi)

    def growth_curve(self, prefix, ylo, yhi, repeat_chance=0.15):
        r = self.r
        n = r.randint(1, 5)
        xs = [self.u(0.0, 3.0) for _ in range(n)]
        repeat = None
        if r.random() < repeat_chance:
            s = self.u(0.0, 1.0)
            repeat = [float(r.randint(1, 4)), s, s + self.u(0.2, 1.0)]
        return self.curve(prefix, xs, ylo, yhi, repeat=repeat)

    def age_factor(self, steps):
        """By step count: 1 mostly; sometimes exactly -1 at some steps."""
        r = self.r
        k = r.random()
        if k < 0.55:
            return 1.0
        if k < 0.75:
            # -1 at exactly one step (a point's own x gives its own y)
            s = float(r.randint(2, max(3, steps)))
            name = '%s_%d' % ('age', len(self.curves))
            self.curves[name] = {'points': [[0.0, 1.0], [s - 1.0, 1.0], [s, -1.0], [s + 1.0, 1.0]]}
            return name
        if k < 0.85:
            # -1 periodically, by a repeating stretch
            s = float(r.randint(5, 40))
            name = '%s_%d' % ('age', len(self.curves))
            self.curves[name] = {'points': [[0.0, 1.0], [s - 1.0, 1.0], [s, -1.0], [s + 1.0, 1.0]],
                                 'repeat': [float(r.randint(1, 50)), 0.0, s + 1.0]}
            return name
        if k < 0.9:
            # close to -1 but not -1
            return {'curve': self.curve('agex', [float(r.randint(1, steps))], -1.0000001, -0.9999)}
        name = self.curve('age', [self.u(0, steps) for _ in range(3)], 0.0, 2.0)
        return name

    # ---------------------------------------------------------- records
    def growth_model(self, steps, is_still=False, immortal=False):
        r = self.r
        g = {'appearance': 'hidden'}
        if is_still:
            return g
        if r.random() < 0.8:
            a = self.u(0.5, 1.2)
            g['scale_xy'] = [a, a + self.u(0.0, 0.5)]
        if r.random() < 0.8:
            a = self.u(0.5, 1.2)
            g['scale_z'] = [a + self.u(0.0, 0.5), a] if r.random() < 0.2 else [a, a + self.u(0.0, 0.5)]
        g['twist_mode'] = r.choice([0, 1, 1, 2, 3, 3, 7])
        g['twist_axes'] = r.randint(-5, 5)
        if r.random() < 0.85:
            g['twist_by_growth'] = self.growth_curve('twist', -3.0, 3.0)
        if r.random() < 0.7:
            g['extent_by_water'] = self.state_curve('wilt', 0.5, 1.1)
        if r.random() < 0.75:
            g['droop_by_water'] = self.state_curve('droop', 0.2, 1.4, const_chance=0.2)
        g['trend_by_day'] = self.prob_curve('tday', 0, 364, 0.01, 0.6)
        g['trend_by_water'] = self.prob_curve('twater', -0.2, 1.5, 0.02, 0.6)
        g['fertilizer_trend_by_fertilizer'] = self.prob_curve('tfert', -0.2, 1.5, 0.02, 0.5)
        g['trend_by_growth'] = self.prob_curve('tgrowth', 0.0, 3.0, 0.02, 0.5)
        if r.random() < 0.5:
            g['birth_by_day'] = self.day_curve('bday', 0.0, 1.5)
        g['age_factor'] = self.age_factor(steps)
        if r.random() < 0.5:
            g['birth_by_parent_water'] = self.state_curve('bpw', 0.0, 1.2)
        if r.random() < 0.4:
            n = self.curve('bpr', [self.u(0.0, 0.05) for _ in range(3)], 0.0, 1.5)
            g['birth_by_parent_rate'] = n
        if r.random() < 0.6:
            # a negative limit wraps to a very large one: only for the
            # type of the base, whose rules still bound its children
            n = self.curve('branch', [self.u(0.0, 0.05) for _ in range(3)], -0.5 if immortal else 0.0, 3.0)
            g['branching_by_rate'] = self.ref(n, xdiv=r.choice([1.0, 0.01]), ymul=None)
        g['water_fall'] = -self.u(0.0, 0.02)
        g['water_rise'] = self.u(0.0, 0.02)
        g['water_rate_spread'] = r.choice([0.0, self.u(0.0, 0.5)])
        g['fertilizer_fall'] = -self.u(0.0, 0.02)
        g['fertilizer_rise'] = self.u(0.0, 0.02)
        g['fertilizer_rate_spread'] = r.choice([0.0, self.u(0.0, 0.5)])
        g['water_trend_speed'] = self.u(0.1, 3.0)
        g['fertilizer_trend_speed'] = self.u(0.1, 3.0)
        if r.random() < 0.6:
            g['water_low_trend'] = self.u(-0.3, 0.3)
        if r.random() < 0.6:
            g['water_high_trend'] = self.u(0.8, 1.6)
        if r.random() < 0.6:
            g['fertilizer_low_trend'] = self.u(-0.3, 0.3)
        if r.random() < 0.6:
            g['fertilizer_high_trend'] = self.u(0.8, 1.6)
        if not immortal:
            if r.random() < 0.8:
                g['water_min'] = self.u(-1.5, 0.0)
            if r.random() < 0.6:
                g['water_max'] = self.u(1.5, 3.0)
            if r.random() < 0.7:
                g['fertilizer_min'] = self.u(-1.5, 0.0)
            if r.random() < 0.5:
                g['fertilizer_max'] = self.u(1.5, 3.0)
        if r.random() < 0.7:
            g['growth_by_water'] = self.state_curve('gwater', 0.0, 1.2)
        if r.random() < 0.7:
            g['growth_by_fertilizer'] = self.state_curve('gfert', 0.0, 1.2)
        if r.random() < 0.6:
            g['adapt_by_growth'] = self.growth_curve('adapt', 0.0, 2.0)
        n = self.day_curve('gday', 0.0, 1.0)
        g['growth_by_day'] = {'curve': n if isinstance(n, str) else n['curve'],
                              'y_mul': self.u(0.002, 0.03)}
        return g

    def placement(self):
        r = self.r
        p = {
            'attach_radius': self.u(0.0, 1.2),
            'attach_polar_rad': self.u(0.0, math.pi),
            'attach_azimuth_rad': self.u(-math.pi, math.pi),
            'counted': r.random() < 0.6,
        }
        if r.random() < 0.7:
            a = self.u(0.5, 1.2)
            p['attach_scale'] = [a, a + self.u(0.0, 0.4)]
        else:
            p['attach_scale'] = [1.0, 1.0]
        for k in ('orient', 'twist', 'frame', 'side'):
            p[k] = r.choice([-3, -2, -1, -1, -1, 0, 0, 1, 2, 3])
        if r.random() < 0.15:
            # a child on its parent's base point, straight along the frame's
            # z axis of the side element: the side vector needs its fallbacks
            p['attach_radius'] = 0.0
            p['side'] = p['frame']
        for k, hi in (('polar', math.pi), ('azimuth', 2 * math.pi), ('roll', math.pi)):
            if r.random() < 0.85:
                a = self.u(-hi / 2, hi)
                p[k + '_rad'] = [a, a + self.u(0.0, hi / 2)]
            if r.random() < 0.5:
                p[k + '_flip'] = r.choice([0.5, self.u(0.0, 1.0), 1.0])
        return p

    def species(self, steps):
        r = self.r
        out = []
        ntypes = r.randint(2, 5)
        nmodels = r.randint(2, 3)
        models = {'still': self.growth_model(steps, is_still=True)}
        # m0 never dies, so that the plant keeps a base that sprouts
        for i in range(nmodels):
            models['m%d' % i] = self.growth_model(steps, immortal=(i == 0))
        nplace = r.randint(1, 4)
        placements = {'p%d' % i: self.placement() for i in range(nplace)}
        types = {}
        for i in range(ntypes):
            t = {'growth_model': 'm%d' % (0 if i == 0 else r.randrange(1, nmodels))}
            for ax in ('extent_x', 'extent_y', 'extent_z'):
                if r.random() < 0.2:
                    t[ax] = round(self.u(0.0, 1.0), 3)
                else:
                    t[ax] = self.growth_curve('size', 0.0, 2.0)
            nrules = r.choice([1, 2, 3] if i == 0 else [0, 1, 1, 2])
            t['max_children'] = r.choice([2, 3, 4, 6] if i == 0 else [0, 1, 1, 2])
            rules = []
            for _ in range(nrules):
                # children of later types only (a type may repeat itself
                # once, a chain), so that the plant stays a modest size
                if i == 0:
                    child = r.randrange(1, ntypes)
                elif r.random() < 0.25 or i == ntypes - 1:
                    child = i
                    if any(x['child'] == 't%d' % i for x in rules):
                        continue
                else:
                    child = r.randrange(i + 1, ntypes)
                rules.append({'child': 't%d' % child,
                              'max': r.choice([0, 1, 1, 2, 3] if i == 0 else [0, 1, 1, 2]) if child != i or i == 0 else 1,
                              'birth': self.prob_curve('birth', 0.0, 3.0, 0.4, 0.1),
                              'placement': 'p%d' % r.randrange(nplace)})
            if rules:
                t['rules'] = rules
            types['t%d' % i] = t
        # the root is never grown; its rules only count its children
        types['root'] = {'growth_model': 'still', 'max_children': 0,
                         'rules': [{'child': 't0', 'max': 0, 'birth': 0.0, 'placement': 'p0'},
                                   {'child': 't%d' % (ntypes - 1), 'max': 0, 'birth': 0.0, 'placement': 'p0'}]}

        # plant and environment
        autocare = r.random() < 0.5
        year = r.choice([2023, 2024, 2025, 2027, 2028, 2030])
        start = (year - 1970) * 365 * 86400 + ((year - 1969) // 4) * 86400
        clock = start + r.randint(0, 365 * 86400)
        plant = {
            'name': 'random %d' % r.randint(0, 99999),
            'step_period': r.choice([600, 3600, 7200, 86400, 1800, 43200]),
            'clock': clock,
            'day_of_year': 0,
            'step_count': r.choice([0, 0, 5, 1000]),
            'flags': ['auto_care_allowed'] + (['auto_care'] if autocare else []),
            'capacity_step': r.choice([1, 2, 3, 5, 16]),
        }
        # the run ends before the 32-bit clock wraps (in 2038): clocks before
        # 1970 have no calendar day, and the two growers need not agree there
        last = 2147483647 - steps * plant['step_period']
        if plant['clock'] > last:
            plant['clock'] = max(0, last)
        if r.random() < 0.3:
            plant['capacity'] = r.randint(0, 40)          # replaced by elementCount on loading
        if r.random() < 0.3:
            plant['element_size'] = 304 + 8 + r.randint(0, 40)   # room beyond the counters
        if r.random() < 0.1:
            plant['step_count'] = 2147483647 - r.randint(0, steps)  # curves by age read it unsigned
        out.append(table('plant', plant))
        care = {
            'ideal_water': self.u(0.3, 0.8), 'ideal_fertilizer': self.u(0.3, 0.8),
            'ideal_temperature': self.u(10, 30), 'ideal_light': self.u(0.3, 1.0),
            'water': self.u(0.0, 1.0), 'fertilizer': self.u(0.0, 1.0),
            'temperature': self.u(0, 40), 'light': self.u(0, 1),
        }
        out.append(table('care', care))
        env = {
            'water_effect_by_level': self.curve('weff', [self.u(-0.5, 1.5) for _ in range(r.randint(1, 5))], 0.0, 1.4),
            'fertilizer_effect_by_level': self.curve('feff', [self.u(-0.5, 1.5) for _ in range(r.randint(1, 5))], 0.0, 1.4),
            'water_use_by_count': self.ref(self.curve('wuse', [0.0, float(r.randint(1, 60))], 0.0, 0.002),
                                           ymul=r.choice([1.0, 0.5])),
            'water_use_by_temperature': self.curve('wtemp', [0.0, 20.0, 40.0], 0.3, 2.0),
            'fertilizer_use_by_count': self.curve('fuse', [0.0, float(r.randint(1, 60))], 0.0, 0.001),
            'season_by_day': self.day_curve('season', 0.0, 1.5),
            'growth_by_temperature': self.curve('gtemp', [0.0, 10.0, 25.0, 40.0], 0.0, 1.2),
            'growth_by_light': self.curve('glight', [0.0, 0.5, 1.0], 0.0, 1.2),
        }
        out.append(table('environment', env))
        body_at = len(out)
        # the root: a random, slightly tilted frame
        a, b = self.u(-0.4, 0.4), self.u(-math.pi, math.pi)
        z = (math.sin(a) * math.cos(b), math.sin(a) * math.sin(b), math.cos(a))
        x = (math.cos(a) * math.cos(b), math.cos(a) * math.sin(b), -math.sin(a))
        y = (z[1] * x[2] - z[2] * x[1], z[2] * x[0] - z[0] * x[2], z[0] * x[1] - z[1] * x[0])
        out.append(table('root', {'type': 'root', 'axis_x': list(x), 'axis_y': list(y), 'axis_z': list(z),
                                  'counted': r.random() < 0.5}))
        # a few authored elements, some with trends already running
        ids = ['root']
        etypes = {'root': 'root'}
        for i in range(r.randint(1, 4)):
            parent = r.choice(ids) if i else 'root'
            if parent != 'root' and not types[etypes[parent]].get('rules'):
                parent = 'root'
            etype = 't%d' % (r.randrange(ntypes) if i else 0)
            e = {'id': 'e%d' % i, 'parent': parent, 'type': etype,
                 'counted': r.random() < 0.6,
                 'growth': round(self.u(0.0, 1.0), 3),
                 'attachment': [0.0, 0.0, round(self.u(0.0, 1.0), 3)]}
            e['rule'] = r.randrange(len(types[etypes[parent]]['rules']))
            if r.random() < 0.2:
                e['water_trend'] = r.choice([1, -1, 5, -7])
            if r.random() < 0.15:
                e['fertilizer_trend'] = r.choice([1, -1, 3])
            if r.random() < 0.3:
                th = self.u(0, 0.8)
                e['direction'] = [math.sin(th), 0.0, math.cos(th)]
            ids.append('e%d' % i)
            etypes['e%d' % i] = etype
            out.append('[[elements]]\n' + '\n'.join('%s = %s' % (k, fmt(v)) for k, v in e.items()) + '\n')

        # only what is used (the compiler refuses the rest)
        used_types = {'root'} | set(etypes.values())
        while True:
            more = set(used_types)
            for t in used_types:
                for rule in types[t].get('rules', []):
                    more.add(rule['child'])
            if more == used_types:
                break
            used_types = more
        types = {k: v for k, v in types.items() if k in used_types}
        models = {k: v for k, v in models.items() if any(t['growth_model'] == k for t in types.values())}
        used_pl = {rule['placement'] for t in types.values() for rule in t.get('rules', [])}
        placements = {k: v for k, v in placements.items() if k in used_pl}

        def refs(v, acc):
            if isinstance(v, str):
                acc.add(v)
            elif isinstance(v, dict):
                for x in v.values():
                    refs(x, acc)
            elif isinstance(v, list):
                for x in v:
                    refs(x, acc)
            return acc
        names = refs([env, models, placements, types], set())
        curves = {k: v for k, v in self.curves.items() if k in names}
        body = [table('appearances.hidden', {'hidden': True})]
        for k, v in models.items():
            body.append(table('growth_models.' + k, v))
        for k, v in placements.items():
            body.append(table('placements.' + k, v))
        for k, v in types.items():
            body.append(table('types.' + k, v))
        for k, v in curves.items():
            body.append(table('curves.' + k, v))
        out[body_at:body_at] = body

        # settings the compiler refuses, applied to the compiled bytes
        if r.random() < 0.2:
            self.patches['rule_max'] = [r.randrange(ntypes), 200]
        return '\n'.join(out)


def patch_plant(data, patches):
    """Applies the settings of `patches` to compiled plant bytes."""
    data = bytearray(data)
    if not patches:
        return bytes(data)
    if 'rule_max' in patches:
        # the first rule of one element type gets a limit above 127
        esize = struct.unpack_from('<i', data, 2244)[0]
        header = struct.unpack_from('<i', data, 2240)[0]
        count = struct.unpack_from('<i', data, 2296)[0]
        # (the type of the first authored element, whose children are
        # still bounded by its maxChildren)
        if count > 1:
            t = struct.unpack_from('<i', data, header + esize + 12)[0]
            if data[t + 84] > 0:
                data[t + 88 + 4] = patches['rule_max'][1]
    return bytes(data)


def main(argv):
    seed = int(argv[0])
    steps = int(argv[2]) if len(argv) > 2 else 1000
    g = Gen(seed)
    text = g.species(steps)
    with open(argv[1], 'w') as fh:
        fh.write('# generated by gen_species.py, seed %d\n' % seed)
        fh.write(text)
    json.dump(g.patches, open(argv[1] + '.patch.json', 'w'))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
