// The automatic care system's rule, shared by the growth step and the care
// dialog (its own file, so that the dialog's arithmetic links without the
// rest of the growth step).
#include "core/growth/growth.h"

void ApplyAutomaticCare(Plant& p) {
    Put(p, pr::waterLevel, Get(p, pr::idealWater));
    Put(p, pr::fertilizerLevel, Get(p, pr::idealFertilizer));
    Put(p, pr::temperature, Get(p, pr::idealTemperature));
    Put(p, pr::lightLevel, Get(p, pr::idealLight));
}
