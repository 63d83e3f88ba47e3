// The automatic care system's rule, shared by the growth step and the care
// dialog (its own file, so that the dialog's arithmetic links without the
// rest of the growth step).
#include "core/growth/growth.h"

void ApplyAutomaticCare(Plant& p) {
    Put(p, plant_rec::waterLevel, Get(p, plant_rec::idealWater));
    Put(p, plant_rec::fertilizerLevel, Get(p, plant_rec::idealFertilizer));
    Put(p, plant_rec::temperature, Get(p, plant_rec::idealTemperature));
    Put(p, plant_rec::lightLevel, Get(p, plant_rec::idealLight));
}
