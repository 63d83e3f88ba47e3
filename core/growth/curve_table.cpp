#include "core/growth/curve_table.h"

#include <cmath>

namespace {
// Below this many points a straight scan beats the binary search.
constexpr int32_t kScanPoints = 8;
}  // namespace

PreparedCurve CurveTable::Prepare(const uint8_t* base, const CurveRef& ref) {
    PreparedCurve c;
    const uint8_t* at = base + ref.curve;
    c.count = CurvePointCount(at);
    if (c.count < 1) {
        c.count = 0;
        return c;
    }
    c.xDivisor = ref.xDivisor;
    c.yFactor = ref.yFactor;
    // x / 1 is x and 1 * y is y for every double, NaN and the zeros included.
    c.divide = !(ref.xDivisor == 1.0);
    c.scale = !(ref.yFactor == 1.0);
    c.stretch = CurveRepeatOf(at);
    c.repeat = c.stretch.repeats != 0.0;
    c.search = c.count > kScanPoints;
    c.at = static_cast<uint32_t>(reach.size());
    c.seg = static_cast<uint32_t>(segments.size());

    double most = NAN;
    for (int32_t i = 0; i < c.count; ++i) {
        const double x = CurvePointX(at, i);
        // "x >= t for some earlier x" is "the largest earlier x >= t";
        // NaN points never compare, so they do not count.
        if (!std::isnan(x) && (std::isnan(most) || x > most)) most = x;
        reach.push_back(most);
    }
    for (int32_t i = 0; i <= c.count; ++i) segments.push_back(CurveSegmentAt(at, c.count, i));
    return c;
}
