/*
 * Each draw advances the caller's state exactly once, so a given seed and order of calls
 * reproduces the same numbers.
 */
#include "random.h"

void SeedRandom(RandomState& r, uint32_t seed) { r.state = seed; }

int NextRandom(RandomState& r) {
    r.state = r.state * 214013u + 2531011u;
    return static_cast<int>((r.state >> 16) & 0x7FFFu);
}

double RandomRange(RandomState& r, double lo, double hi) {
    const double u = static_cast<double>(NextRandom(r)) / 32767.0;
    return lo + (hi - lo) * u;
}

bool Chance(RandomState& r, double p) {
    const double u = static_cast<double>(NextRandom(r)) / 32767.0;
    return u < p;
}
