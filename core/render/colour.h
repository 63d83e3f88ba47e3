// Colour model of the plant renderer: RGB <-> HLS, colour ramps, the mixing
// of three ramps into one face colour, the mix grid lookup, a clamp and the
// ascending quicksort that gives the painter's order.  Pure functions over
// the plant record; nothing here allocates or calls the platform.
#pragma once

#include <cstdint>

#include "core/plant/plant_record.h"

// A key and the index of the thing sorted (an element index or a face's
// byte offset); the sort moves both together.
struct DepthRecord {
    double key;
    int32_t ref;
};

void RgbToHls(double r, double g, double b, double& h, double& s, double& l);
void HlsToRgb(double h, double s, double l, double& r, double& g, double& b);
double HueToChannel(double m1, double m2, double h);

// The ramp at byte offset `ramp` evaluated at x.  A position below 0 (or
// NaN) is taken as 0 and one at or beyond the last entry gives the last
// entry; a ramp or entry that does not lie inside the record gives an
// all-zero entry.
ColourEntry EvalColourRamp(const Plant& p, double x, uint32_t ramp);

// Windows colour value red | green << 8 | blue << 16; every channel is at
// least 10, so the result is never the transparent black.
uint32_t MixFaceColour(const Plant& p, double x, uint32_t ramp1, int32_t weight1, uint32_t ramp2,
                       int32_t weight2, uint32_t ramp3, double lightnessShift);

// Bilinear lookup of the two weights in the mix grid at byte offset `grid`
// with `width` words per row.  A coordinate below 0 (or NaN) is taken as 0;
// when a neighbour the lookup needs lies outside the record, p = q = 0.
void LookupMixGrid(const Plant& p, uint32_t grid, uint32_t width, double u, double v, int32_t& pOut,
                   int32_t& qOut);

void ClampValue(double& v, double lo, double hi);

// Records lo..hi (inclusive) into ascending key order.  Not stable: records
// with equal keys end in the order this particular quicksort leaves them.
void SortByKey(DepthRecord* records, int32_t lo, int32_t hi);

// Windows colour value from channels.
inline uint32_t WindowsColour(uint32_t red, uint32_t green, uint32_t blue) {
    return red | green << 8 | blue << 16;
}
