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

inline bool Chance(RandomState& r, double p) {
    const double u = static_cast<double>(NextRandom(r)) / 32767.0;
    return u < p;
}
