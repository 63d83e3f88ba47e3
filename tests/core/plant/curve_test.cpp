#include <doctest.h>

#include <cmath>
#include <limits>

#include "core/plant/curve.h"
#include "tools/plantbuild/plant_builder.h"

namespace {

struct CurveCase {
    double x;
    double expected;
};

double Eval(const PlantBuilder& b, int32_t curveOffset, double x, double divisor = 1.0, double factor = 1.0) {
    return EvalCurve(b.record.data(), MakeCurveRef(curveOffset, divisor, factor), x);
}

}  // namespace

TEST_CASE("EvalCurve interpolates, holds the ends and scales") {
    PlantBuilder b;
    InitPlantBuilder(b);
    const int32_t c = AppendCurve(b, {{0, 0}, {10, 1}});
    const CurveCase cases[] = {{5, 1.0}, {-3, 0.0}, {12, 2.0}, {10, 2.0}, {0, 0.0}, {2.5, 0.5}};
    for (const CurveCase& k : cases) {
        CAPTURE(k.x);
        CHECK(Eval(b, c, k.x, 1.0, 2.0) == k.expected);
    }
    CHECK(Eval(b, c, 50, 10.0, 2.0) == 1.0);
    CHECK(Eval(b, c, 50, 10.0, 1.0) == 0.5);
}

TEST_CASE("EvalCurve at a jump takes the first point's y, just beyond it the second's") {
    PlantBuilder b;
    InitPlantBuilder(b);
    const int32_t c = AppendCurve(b, {{0, 0}, {5, 1}, {5, 3}, {10, 3}});
    CHECK(Eval(b, c, 5) == 1.0);
    CHECK(Eval(b, c, 5.5) == 3.0);
    CHECK(Eval(b, c, 4) == doctest::Approx(0.8));
    CHECK(Eval(b, c, 11) == 3.0);
}

TEST_CASE("EvalCurve repeats its stretch up to repeatCount times") {
    PlantBuilder b;
    InitPlantBuilder(b);
    const int32_t c = AppendCurve(b, {{0, 0}, {4, 4}, {10, 10}}, 2.0, 0.0, 4.0);
    const int32_t half = AppendCurve(b, {{0, 0}, {4, 4}, {10, 10}}, 2.5, 0.0, 4.0);
    const CurveCase cases[] = {
        {1, 1}, {5, 1}, {9, 1}, {13, 5}, {0, 0}, {4, 0}, {8, 0}, {12, 4}, {-2, 0},
    };
    for (const CurveCase& k : cases) {
        CAPTURE(k.x);
        CHECK(Eval(b, c, k.x) == k.expected);
        CHECK(Eval(b, half, k.x) == k.expected);  // 2.5 repetitions behave as 2
    }
}

TEST_CASE("EvalCurve does not shift x equal to repeatStart") {
    PlantBuilder b;
    InitPlantBuilder(b);
    // Stretch 2..4 repeated once; the points give y = x.
    const int32_t c = AppendCurve(b, {{0, 0}, {10, 10}}, 1.0, 2.0, 4.0);
    CHECK(Eval(b, c, 2.0) == 2.0);
    CHECK(Eval(b, c, 1.0) == 1.0);   // below the stretch: unchanged
    CHECK(Eval(b, c, 3.0) == 3.0);   // first pass through the stretch
    CHECK(Eval(b, c, 5.0) == 3.0);   // one repetition
    CHECK(Eval(b, c, 7.0) == 5.0);   // repetitions used up: runs on past 4
}

TEST_CASE("EvalCurve with one point is constant and tolerates odd arguments") {
    PlantBuilder b;
    InitPlantBuilder(b);
    const int32_t c = AppendConstantCurve(b, 0.25);
    CHECK(Eval(b, c, -1e300) == 0.25);
    CHECK(Eval(b, c, 1e300) == 0.25);
    // Slope 0 times an infinite distance: NaN, as the formula gives.
    CHECK(std::isnan(Eval(b, c, std::numeric_limits<double>::infinity())));
    // A NaN argument finds no point: the last segment, and NaN comes out.
    const int32_t d = AppendCurve(b, {{0, 1}, {1, 2}});
    CHECK(std::isnan(Eval(b, d, std::numeric_limits<double>::quiet_NaN())));
}

TEST_CASE("CurveRefFromDescriptor converts the integers to doubles") {
    const CurveRef r = CurveRefFromDescriptor(4000u, 10u, 3u);
    CHECK(r.curve == 4000);
    CHECK(r.xDivisor == 10.0);
    CHECK(r.yFactor == 3.0);
}
