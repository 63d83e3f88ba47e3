// The growth engine as it was before the speed work, kept unchanged but for
// the Old prefix on its names so that the benchmark can run both side by
// side on the same plant.
#include <cmath>
#include "bench/growth/baseline/baseline.h"

namespace baseline {


double OldEvalCurve(const uint8_t* recordBase, const CurveRef& ref, double x) {
    const uint8_t* c = recordBase + ref.curve;
    const int32_t n = TruncToInt32OrMin(LoadAt<double>(c + curve::pointCount));
    if (n < 1) return 0.0;  // never in a checked plant
    const double repeats = LoadAt<double>(c + curve::repeatCount);
    const double p0 = LoadAt<double>(c + curve::repeatStart);
    const double p1 = LoadAt<double>(c + curve::repeatEnd);
    const double len = p1 - p0;

    double t = x / ref.xDivisor;
    if (repeats != 0.0 && t > p0) {
        // Whole repetitions played so far, at most the repeat count.
        double k = std::trunc((t - p0) / len);
        if (k > repeats) k = std::trunc(repeats);
        t = t - k * len;
    }

    const uint8_t* pts = c + curve::points;
    auto px = [pts](int32_t i) { return LoadAt<double>(pts + curve::pointSize * static_cast<std::size_t>(i)); };
    auto py = [pts](int32_t i) { return LoadAt<double>(pts + curve::pointSize * static_cast<std::size_t>(i) + 8); };

    int32_t i = 0;
    while (i < n && !(px(i) >= t)) ++i;
    int32_t lo, hi;
    if (i == n) {
        lo = hi = n - 1;
    } else {
        hi = i;
        lo = i == 0 ? 0 : i - 1;
    }
    const double xlo = px(lo), xhi = px(hi);
    const double ylo = py(lo), yhi = py(hi);
    const double slope = xlo == xhi ? 0.0 : (yhi - ylo) / (xhi - xlo);
    return ref.yFactor * (ylo + slope * (t - xlo));
}
}  // namespace baseline
