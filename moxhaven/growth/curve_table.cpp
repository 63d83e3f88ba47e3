#include "curve_table.h"

#include "../plant/curve.h"

namespace {
// Below this many points a straight scan beats the binary search.
constexpr int32_t kScanPoints = 8;
}  // namespace

PreparedCurve CurveTable::Prepare(const uint8_t* base, const CurveRef& ref) {
    PreparedCurve c;
    const uint8_t* at = base + ref.curve;
    c.count = TruncToInt32(LoadAt<double>(at + curve::pointCount));
    if (c.count < 1) {
        c.count = 0;
        return c;
    }
    c.xDivisor = ref.xDivisor;
    c.yFactor = ref.yFactor;
    // x / 1 is x and 1 * y is y for every double, NaN and the zeros included.
    c.divide = !(ref.xDivisor == 1.0);
    c.scale = !(ref.yFactor == 1.0);
    c.repeats = LoadAt<double>(at + curve::repeatCount);
    c.start = LoadAt<double>(at + curve::repeatStart);
    c.length = LoadAt<double>(at + curve::repeatEnd) - c.start;
    c.repeat = c.repeats != 0.0;
    c.search = c.count > kScanPoints;
    c.at = static_cast<uint32_t>(reach.size());
    c.seg = static_cast<uint32_t>(segments.size());

    const uint8_t* pts = at + curve::points;
    auto px = [pts](int32_t i) { return LoadAt<double>(pts + curve::pointSize * static_cast<std::size_t>(i)); };
    auto py = [pts](int32_t i) { return LoadAt<double>(pts + curve::pointSize * static_cast<std::size_t>(i) + 8); };
    double most = NAN;
    for (int32_t i = 0; i < c.count; ++i) {
        const double x = px(i);
        // "x >= t for some earlier x" is "the largest earlier x >= t";
        // NaN points never compare, so they do not count.
        if (!std::isnan(x) && (std::isnan(most) || x > most)) most = x;
        reach.push_back(most);
    }
    for (int32_t i = 0; i <= c.count; ++i) {
        int32_t lo, hi;
        if (i == c.count) {
            lo = hi = c.count - 1;
        } else {
            hi = i;
            lo = i == 0 ? 0 : i - 1;
        }
        const double xlo = px(lo), xhi = px(hi);
        const double ylo = py(lo), yhi = py(hi);
        const double slope = xlo == xhi ? 0.0 : (yhi - ylo) / (xhi - xlo);
        segments.push_back(Segment{xlo, ylo, slope});
    }
    return c;
}
