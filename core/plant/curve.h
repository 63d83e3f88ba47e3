// Piecewise-linear curves with an optional repeating stretch.
#pragma once

#include <cmath>

#include "core/plant/plant_record.h"

// Curve record layout (offsets within a Curve).
namespace curve {
constexpr std::size_t pointCount = 0;   // double
constexpr std::size_t repeatCount = 8;  // double
constexpr std::size_t repeatStart = 16; // double
constexpr std::size_t repeatEnd = 24;   // double
constexpr std::size_t points = 32;      // n pairs of doubles (x, y)
constexpr std::size_t pointSize = 16;
}  // namespace curve

// The lookup every reader of a curve shares (EvalCurve, the check at load
// and the growth engine's prepared curves), so that all of them give the
// same numbers bit for bit.  `c` is the curve's first byte.

inline int32_t CurvePointCount(const uint8_t* c) { return TruncToInt32OrMin(LoadAt<double>(c + curve::pointCount)); }
inline double CurvePointX(const uint8_t* c, int32_t i) {
    return LoadAt<double>(c + curve::points + curve::pointSize * static_cast<std::size_t>(i));
}
inline double CurvePointY(const uint8_t* c, int32_t i) {
    return LoadAt<double>(c + curve::points + curve::pointSize * static_cast<std::size_t>(i) + 8);
}

// The repeating stretch: `start`, its length and how often it plays.
struct CurveRepeat {
    double repeats = 0, start = 0, length = 0;
};

inline CurveRepeat CurveRepeatOf(const uint8_t* c) {
    const double start = LoadAt<double>(c + curve::repeatStart);
    return CurveRepeat{LoadAt<double>(c + curve::repeatCount), start, LoadAt<double>(c + curve::repeatEnd) - start};
}

// t moved back by the whole repetitions played so far, at most the repeat
// count; t itself when the curve does not repeat or t is not past the start.
inline double FoldRepeats(const CurveRepeat& r, double t) {
    if (!(r.repeats != 0.0 && t > r.start)) return t;
    double k = std::trunc((t - r.start) / r.length);
    if (k > r.repeats) k = std::trunc(r.repeats);
    return t - k * r.length;
}

// The straight piece the value comes from: y + slope * (t - x).
struct CurveSegment {
    double x, y, slope;
    double At(double t) const { return y + slope * (t - x); }
};

// The segment for index i of a curve of n >= 1 points, i being where the
// scan for the first point whose x is at least t stops (n when none is): it
// runs from point i - 1 to point i, from point 0 alone at i = 0 and from the
// last point alone at i = n.  Two points of the same x give slope 0.
inline CurveSegment CurveSegmentAt(const uint8_t* c, int32_t n, int32_t i) {
    int32_t lo, hi;
    if (i == n) {
        lo = hi = n - 1;
    } else {
        hi = i;
        lo = i == 0 ? 0 : i - 1;
    }
    const double xlo = CurvePointX(c, lo), xhi = CurvePointX(c, hi);
    const double ylo = CurvePointY(c, lo), yhi = CurvePointY(c, hi);
    return CurveSegment{xlo, ylo, xlo == xhi ? 0.0 : (yhi - ylo) / (xhi - xlo)};
}

// Evaluates `ref` at x.  The curve must have been checked by ValidatePlant
// (or ValidCurveRef); reads only.
double EvalCurve(const uint8_t* recordBase, const CurveRef& ref, double x);

inline double EvalCurve(const Plant& p, const CurveRef& ref, double x) {
    return EvalCurve(p.record.data(), ref, x);
}

// Builds a CurveRef from the renderer's three-word descriptor.
inline CurveRef CurveRefFromDescriptor(uint32_t offset, uint32_t divisor, uint32_t factor) {
    return CurveRef{static_cast<int32_t>(offset), 0, static_cast<double>(divisor), static_cast<double>(factor)};
}
