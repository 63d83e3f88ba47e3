// A species grown to a given age under automatic care.
#include "core/growth/growth.h"

Plant GrowSpeciesCopy(const Plant& species, uint32_t steps, uint32_t seed) {
    Plant p = species;
    Put(p, plant_rec::flags, Get(p, plant_rec::flags) | plantflag::autoCare);
    RandomState r;
    SeedRandom(r, seed);
    p.lastGeometryStep = -1;
    GrowthStep(p, r, steps);
    return p;
}
