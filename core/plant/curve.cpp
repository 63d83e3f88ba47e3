/*
 * Scales x, folds the repeating stretch away, finds the first point at or beyond the result and
 * interpolates on that segment.
 */
#include "core/plant/curve.h"

double EvalCurve(const uint8_t* recordBase, const CurveRef& ref, double x) {
    const uint8_t* c = recordBase + ref.curve;
    const int32_t n = CurvePointCount(c);
    if (n < 1) return 0.0;  // never in a checked plant
    const double t = FoldRepeats(CurveRepeatOf(c), x / ref.xDivisor);
    int32_t i = 0;
    while (i < n && !(CurvePointX(c, i) >= t)) ++i;
    return ref.yFactor * CurveSegmentAt(c, n, i).At(t);
}
