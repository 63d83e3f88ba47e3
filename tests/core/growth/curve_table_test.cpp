// The growth engine's prepared curves against EvalCurve, bit for bit: the
// search must stop at the index the linear scan stops at (x values out of
// order and NaN included), and the repeat, divisor and factor must round as
// they do there.
#include <vector>

#include "core/growth/curve_table.h"
#include "tests/core/growth/growth_fixtures.h"
#include "core/plant/curve.h"
#include "core/plant/double_bits.h"

namespace {

// Unlike ==, this tells 0.0 from -0.0. It also tells apart NaNs with different bits, which the
// caller therefore accepts separately.
bool SameBits(double a, double b) { return Bits(a) == Bits(b); }

}  // namespace

TEST_CASE("prepared curves give EvalCurve's value bit for bit") {
    PlantBuilder b;
    MakeTestPlant(b);
    std::vector<CurvePoint> longRising, longJumbled;
    for (int i = 0; i < 40; ++i) longRising.push_back({i * 0.25, std::sin(i * 0.7)});
    // The x values jump about within -1 to 4: the first three are -1, 1.3 and 3.6.
    for (int i = 0; i < 40; ++i) longJumbled.push_back({std::fmod(i * 7.3, 5.0) - 1.0, i * 0.1});
    const struct {
        const char* name;
        std::vector<CurvePoint> points;
        double repeats, start, end;
    } curves[] = {
        {"one point", {{0.5, 2.0}}, 0, 0, 0},
        {"rising", {{0, 0}, {1, 1}, {2, 0.5}, {4, 3}}, 0, 0, 0},
        {"x not ascending", {{0, 1}, {3, 2}, {1, 5}, {2, -1}, {5, 0}}, 0, 0, 0},
        {"equal x (a step)", {{0, 0}, {1, 0}, {1, 1}, {2, 1}}, 0, 0, 0},
        {"NaN x in the middle", {{0, 0}, {NAN, 4}, {2, 1}, {1, 3}}, 0, 0, 0},
        {"NaN x first", {{NAN, 1}, {NAN, 2}, {1, 3}, {3, 0}}, 0, 0, 0},
        {"infinite x", {{-INFINITY, 1}, {0, 0}, {INFINITY, 2}}, 0, 0, 0},
        {"repeating", {{0, 0}, {1, 1}, {2, 0}}, 3, 0, 2},
        {"repeating forever", {{0, 0}, {0.5, 1}, {1, 0}}, -1, 0.25, 1},
        {"long, rising (binary search)", longRising, 0, 0, 0},
        {"long, out of order (binary search)", longJumbled, 0, 0, 0},
        {"long, repeating", longRising, 2.5, 1, 7},
    };
    struct Prepared {
        const char* name;
        CurveRef ref;
    };
    std::vector<Prepared> refs;
    for (const auto& c : curves) {
        const int32_t at = AppendCurve(b, c.points, c.repeats, c.start, c.end);
        // Dividing by 3 or 0.1 and scaling by 1e-3 are inexact, so a different order of operations
        // can show in the last bit. Twelve curves with nine pairs each make 108 references.
        for (double divisor : {1.0, 3.0, 0.1})
            for (double factor : {1.0, -2.5, 1e-3}) refs.push_back({c.name, MakeCurveRef(at, divisor, factor)});
    }
    Plant p = Finish(b);
    // The references hold offsets, so they can be made while the plant is still being built; the
    // base pointer is taken only from the finished plant.
    const uint8_t* base = RecordBase(p);
    CurveTable table;
    std::vector<PreparedCurve> prepared;
    // prepared[k] belongs to refs[k]; the loop below relies on the two sharing one order.
    for (const auto& r : refs) prepared.push_back(table.Prepare(base, r.ref));

    // -0.0 comes straight after 0.0: the two compare equal but differ in bits, which tests a
    // memory of the last x.
    std::vector<double> xs = {0.0, -0.0, NAN, INFINITY, -INFINITY, 1e300, -1e300, 1e-300};
    for (int i = -200; i <= 200; ++i) xs.push_back(i * 0.05);
    for (double v : {0.0, 1.0, 2.0, 0.5, 0.25, 3.0}) {
        // The nearest doubles on either side of a curve point, where a search that stops one index
        // off would use the wrong segment.
        xs.push_back(std::nextafter(v, 10.0));
        xs.push_back(std::nextafter(v, -10.0));
    }
    long differ = 0;
    for (std::size_t k = 0; k < refs.size(); ++k) {
        for (double x : xs) {
            const double want = EvalCurve(base, refs[k].ref, x);
            // Twice: the second answer comes from the one-value memory.
            for (int twice = 0; twice < 2; ++twice) {
                const double got = Evaluate(table, prepared[k], x);
                if (!SameBits(got, want) && !(std::isnan(got) && std::isnan(want))) {
                    ++differ;
                    // Only the first nine differences are printed, but all are counted, and one
                    // check at the end covers all 90936 evaluations.
                    if (differ < 10) {
                        MESSAGE(refs[k].name << " divisor " << refs[k].ref.xDivisor << " factor "
                                             << refs[k].ref.yFactor << " x " << x << ": " << got << " instead of "
                                             << want);
                    }
                }
            }
        }
    }
    CHECK(differ == 0);
}
