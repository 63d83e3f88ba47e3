// The growth engine's working copy of the curves it evaluates per element.
// EvalCurve reads a curve from the record bytes on every call and divides
// twice; a prepared curve keeps the points' x values as a running maximum
// (so that a binary search finds the index the linear scan would), the
// segment each index stands for with its slope worked out once, and skips
// the divisor and factor when they are 1.  The values are those of
// EvalCurve bit for bit: the same operations on the same numbers.
//
// A table is filled from the species area, which growth never writes, so a
// table stays valid while one plant grows (GrowthStep builds one per call).
#pragma once

#include <cstdint>
#include <vector>

#include "core/plant/curve.h"
#include "core/plant/double_bits.h"

struct PreparedCurve {
    int32_t count = 0;  // points; below 1 the value is 0 (never in a checked plant)
    bool divide = false, scale = false, repeat = false, search = false;
    double xDivisor = 1, yFactor = 1;
    CurveRepeat stretch;
    uint32_t at = 0;  // first of `count` running maxima of x in CurveTable::reach
    uint32_t seg = 0; // first of count + 1 segments in CurveTable::segments

    // The last argument and its value: neighbouring elements often ask
    // for the same x (all at the ideal water state, say).
    mutable uint64_t lastX = 0;
    mutable double lastValue = 0;
    mutable bool remembered = false;
};

struct CurveTable {
    std::vector<double> reach;            // running maximum of the x values, NaN before the first number
    std::vector<CurveSegment> segments;   // CurveSegmentAt for each index the scan can stop at, 0..count

    // Prepares `ref` of the record at `base` (a curve checked at load).
    PreparedCurve Prepare(const uint8_t* base, const CurveRef& ref);
};

// The curve's value at x, as EvalCurve(base, ref, x) gives it.
inline double Evaluate(const CurveTable& table, const PreparedCurve& c, double x) {
    if (c.count < 1) return 0.0;
    const uint64_t bits = Bits(x);
    if (c.remembered && c.lastX == bits) return c.lastValue;
    double t = c.divide ? x / c.xDivisor : x;
    if (c.repeat) t = FoldRepeats(c.stretch, t);
    // The first index whose x is at least t: the first whose running
    // maximum is, and the maxima only rise.
    const double* reach = table.reach.data() + c.at;
    int32_t i = 0;
    if (c.search) {
        int32_t lo = 0, hi = c.count;
        while (lo < hi) {
            const int32_t mid = lo + (hi - lo) / 2;
            if (reach[mid] >= t) hi = mid;
            else lo = mid + 1;
        }
        i = lo;
    } else {
        while (i < c.count && !(reach[i] >= t)) ++i;
    }
    const double v = table.segments[c.seg + static_cast<uint32_t>(i)].At(t);
    const double value = c.scale ? c.yFactor * v : v;
    c.lastX = bits;
    c.lastValue = value;
    c.remembered = true;
    return value;
}
