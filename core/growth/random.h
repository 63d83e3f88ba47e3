// The plant's random generator: a 32-bit linear congruential state.  The
// state is explicit so that tools and tests can run several plants.  The
// functions are inline: growth draws several numbers per element and step.
#pragma once

#include <cstdint>

struct RandomState {
    uint32_t state = 1;
};

inline void SeedRandom(RandomState& r, uint32_t seed) { r.state = seed; }

// 0..32767
inline int NextRandom(RandomState& r) {
    r.state = r.state * 214013u + 2531011u;
    return static_cast<int>((r.state >> 16) & 0x7FFFu);
}

inline double RandomRange(RandomState& r, double lo, double hi) {
    const double u = static_cast<double>(NextRandom(r)) / 32767.0;
    return lo + (hi - lo) * u;
}

// True with probability p: the draw u = k / 32767 is below p.  The
// division is slow and growth draws several chances per element, so u is
// first estimated by a multiplication, off from the quotient by at most two
// units in its last place; only a p within four of those units of the
// estimate needs the quotient itself.  The answer is that of u < p always,
// NaN included (every comparison with NaN is false).
inline bool Chance(RandomState& r, double p) {
    const double k = static_cast<double>(NextRandom(r));
    const double estimate = k * (1.0 / 32767.0);
    const double margin = estimate * 0x1p-50;
    if (p > estimate + margin) return true;
    if (p < estimate - margin) return false;
    return k / 32767.0 < p;
}
