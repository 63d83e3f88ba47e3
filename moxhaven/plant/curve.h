// Piecewise-linear curves with an optional repeating stretch.
#pragma once

#include "plant_record.h"

// Curve record layout (offsets within a Curve).
namespace curve {
constexpr std::size_t pointCount = 0;   // double
constexpr std::size_t repeatCount = 8;  // double
constexpr std::size_t repeatStart = 16; // double
constexpr std::size_t repeatEnd = 24;   // double
constexpr std::size_t points = 32;      // n pairs of doubles (x, y)
constexpr std::size_t pointSize = 16;
}  // namespace curve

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
