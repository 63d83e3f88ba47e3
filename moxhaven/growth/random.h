// The plant's random generator: a 32-bit linear congruential state.  The
// state is explicit so that tools and tests can run several plants.
#pragma once

#include <cstdint>

struct RandomState {
    uint32_t state = 1;
};

void SeedRandom(RandomState& r, uint32_t seed);
int NextRandom(RandomState& r);                       // 0..32767
double RandomRange(RandomState& r, double lo, double hi);
bool Chance(RandomState& r, double p);
