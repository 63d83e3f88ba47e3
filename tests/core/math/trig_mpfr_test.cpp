// The correctly rounded sin, cos, sincos and atan2 against MPFR: random
// arguments over the whole domain, the arguments the bundled species use,
// published hard-to-round cases, the doubles next to multiples of pi/2, and
// the special values.  Any difference fails.
//
// VDX_TRIG_RANDOM=N sets the random arguments per function (default
// 1,000,000; each evaluation path alone gets a twentieth of them, the
// multiples of pi/2 a twenty-fifth).
#include <doctest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "core/growth/correctly_rounded_trig.h"
#include "tests/core/math/trig_reference.h"

using trig_ref::Bits;
using trig_ref::FromBits;
using trig_ref::Same;

namespace {

// Reads the count with atol, so text that is not a number gives 0 and the random loops then
// compare nothing. The tests divide the count with integer division: a setting of 19 gives the
// per-path test 19 / 20 = 0 rounds.
long RandomCount() {
    const char* v = std::getenv("VDX_TRIG_RANDOM");
    return v ? std::atol(v) : 1000000;
}

// Collects the comparisons of one test case. Check never fails the test itself: a difference is
// counted and reported as a message, so each test case must end with a check that differ is 0.
struct Tally {
    long checked = 0, differ = 0;
    void Check(const char* what, double arg1, double arg2, double got, double want) {
        ++checked;
        if (Same(got, want)) return;
        // The count goes on past 10 while the messages stop, so a badly broken function still
        // shows its full number of differences without flooding the log.
        if (++differ <= 10)
            MESSAGE(std::string(what) << "(" << std::hexfloat << arg1 << ", " << arg2 << ") = " << got << ", MPFR " << want);
    }
};

// Makes four comparisons for each x. CrSinCos is held to the same two reference values as CrSin
// and CrCos, so the combined and the separate functions cannot drift apart unnoticed.
void CheckSinCos(trig_ref::Ref& ref, Tally& t, double x) {
    const double s = ref.Sin(x), c = ref.Cos(x);
    t.Check("sin", x, 0, CrSin(x), s);
    t.Check("cos", x, 0, CrCos(x), c);
    double ss, cc;
    CrSinCos(x, ss, cc);
    t.Check("sincos.sin", x, 0, ss, s);
    t.Check("sincos.cos", x, 0, cc, c);
}

// Takes y before x, as atan2 does; the callers that unpack pairs keep the same order.
void CheckAtan2(trig_ref::Ref& ref, Tally& t, double y, double x) {
    t.Check("atan2", y, x, CrAtan2(y, x), ref.Atan2(y, x));
}

}  // namespace

TEST_CASE("random: sin cos and sincos equal MPFR's over all finite doubles") {
    trig_ref::Ref ref;
    // The seed is fixed, so every run with the same count draws the same arguments and a reported
    // difference can be reproduced.
    std::mt19937_64 g(20270103);
    Tally t;
    const long n = RandomCount();
    for (long i = 0; i < n; ++i) CheckSinCos(ref, t, trig_ref::SinCosArgument(g, i));
    MESSAGE(t.checked << " results compared");
    CHECK(t.differ == 0);
}

TEST_CASE("random: atan2 equals MPFR's in every octant and ratio") {
    trig_ref::Ref ref;
    std::mt19937_64 g(31);
    Tally t;
    const long n = RandomCount();
    for (long i = 0; i < n; ++i) {
        const auto [y, x] = trig_ref::Atan2Arguments(g, i);
        CheckAtan2(ref, t, y, x);
    }
    MESSAGE(t.checked << " results compared");
    CHECK(t.differ == 0);
}

TEST_CASE("every evaluation path rounds as MPFR whenever its bound decides") {
    // The double-double path, the 128-bit and the 320-bit integer paths:
    // each must be right on its own whenever it decides; the fast ones may
    // leave an argument to the next, rarely.
    trig_ref::Ref ref;
    std::mt19937_64 g(7);
    Tally t;
    long fastTried = 0, fastUndecided = 0, undecided = 0;
    const long n = RandomCount() / 20;
    for (long i = 0; i < n; ++i) {
        double x = trig_ref::SinCosArgument(g, i);
        // Tiny arguments are swapped for 0.5 because this test calls the inner paths directly.
        // Tiny values go through the public functions in the test of the shortcuts' edges.
        if (std::fabs(x) < 0x1p-26) x = 0.5;
        const double s = ref.Sin(x), c = ref.Cos(x);
        double ss = 0, cc = 0;
        // The double-double path is tried for magnitudes below 2^19 = 524288; larger arguments go
        // to the integer paths alone.
        if (std::fabs(x) < 0x1p19) {
            ++fastTried;
            // The return value says whether the error bound settled the rounding. The outputs are
            // compared only when it did; an undecided result is no error here, just counted.
            if (cr_trig_detail::SinCosDoubleDouble(x, ss, cc)) {
                t.Check("double-double sin", x, 0, ss, s);
                t.Check("double-double cos", x, 0, cc, c);
            } else {
                ++fastUndecided;
            }
        }
        // Both precisions run for every argument, even when the fast one has decided. Otherwise
        // the precise path would hardly ever be exercised by random arguments.
        for (bool precise : {false, true}) {
            if (!cr_trig_detail::SinCosAt(x, precise, ss, cc)) {
                ++undecided;
                continue;
            }
            t.Check(precise ? "precise sin" : "fast sin", x, 0, ss, s);
            t.Check(precise ? "precise cos" : "fast cos", x, 0, cc, c);
        }
        auto [y, xx] = trig_ref::Atan2Arguments(g, i);
        // Skips just the atan2 half of this round, the sine and cosine being done already. Zeros
        // have their own test further down.
        if (y == 0 || xx == 0) continue;
        const double a = ref.Atan2(y, xx);
        double r = 0;
        if (cr_trig_detail::Atan2DoubleDouble(y, xx, r)) t.Check("double-double atan2", y, xx, r, a);
        for (bool precise : {false, true}) {
            if (!cr_trig_detail::Atan2At(y, xx, precise, r)) {
                ++undecided;
                continue;
            }
            t.Check(precise ? "precise atan2" : "fast atan2", y, xx, r, a);
        }
    }
    MESSAGE(t.checked << " results compared; the double-double sine and cosine left " << fastUndecided << " of "
                      << fastTried << " arguments to the integer path");
    CHECK(t.differ == 0);
    CHECK(undecided == 0);                        // at random, about once in 2^60
    // Allows one undecided argument in 10,000: with 50,000 tried, 5 pass and 6 fail; with fewer
    // than 10,000 tried, none may be left over.
    CHECK(fastUndecided * 10000 <= fastTried);   // at random, about once in 2^35
}

TEST_CASE("the hard cases go past the double-double path to a right answer") {
    // The worst cases for rounding to nearest need some 2^-120 of
    // accuracy: the double-double bound (2^-88) cannot decide them, the
    // integer path must (those for the directed roundings lie next to a
    // double and are easy to round to nearest).
    const auto cases = trig_ref::ReadHardCases(VDX_TRIG_FIXTURES "/hard_cases.txt");
    trig_ref::Ref ref;
    Tally t;
    long passedOn = 0;
    for (const auto& c : cases) {
        if (c.function == "atan") {
            double r;
            // The atan cases are fed in as atan2(x, 1). A case that the path does decide must
            // still be right, so a bound that claims too much shows up as a difference.
            if (!cr_trig_detail::Atan2DoubleDouble(c.x, 1.0, r)) ++passedOn;
            else t.Check("double-double atan2", c.x, 1.0, r, ref.Atan2(c.x, 1.0));
        } else {
            double s, co;
            if (!cr_trig_detail::SinCosDoubleDouble(c.x, s, co)) ++passedOn;
            else t.Check(c.function == "sin" ? "double-double sin" : "double-double cos", c.x, 0,
                         c.function == "sin" ? s : co, c.function == "sin" ? ref.Sin(c.x) : ref.Cos(c.x));
        }
    }
    MESSAGE(passedOn << " of " << cases.size() << " hard cases left to the integer path");
    CHECK(t.differ == 0);
    // More than a third must be passed on: of 300 cases, 100 fail the check and 101 satisfy it.
    // The comparison is multiplied out to avoid integer division.
    CHECK(passedOn * 3 > static_cast<long>(cases.size()));
}

TEST_CASE("the arguments of three years of every bundled species") {
    const auto args = trig_ref::ReadSpeciesArguments(VDX_TRIG_FIXTURES "/species_arguments.txt");
    // An empty or cut-off fixture would otherwise pass, since loops that compare nothing find no
    // difference.
    REQUIRE(args.x.size() > 1000);
    REQUIRE(args.yx.size() > 100);
    trig_ref::Ref ref;
    Tally t;
    for (double x : args.x) CheckSinCos(ref, t, x);
    for (const auto& [y, x] : args.yx) CheckAtan2(ref, t, y, x);
    MESSAGE(t.checked << " results compared");
    CHECK(t.differ == 0);
}

TEST_CASE("published hard-to-round cases, with both signs and, for atan2, at other scales") {
    const auto cases = trig_ref::ReadHardCases(VDX_TRIG_FIXTURES "/hard_cases.txt");
    REQUIRE(cases.size() > 250);
    trig_ref::Ref ref;
    Tally t;
    for (const auto& c : cases) {
        for (double x : {c.x, -c.x}) {
            if (c.function == "atan") {
                for (int scale : {0, -700, 600, -1000}) {
                    // Scaling both arguments by the same power of two keeps their quotient, and so
                    // the hard angle, while moving the exponents far from 0. If x * one becomes
                    // subnormal and is rounded, the comparison still holds, because MPFR gets the
                    // same rounded arguments.
                    const double one = std::ldexp(1.0, scale);
                    CheckAtan2(ref, t, x * one, one);  // atan(x)
                    CheckAtan2(ref, t, one, x * one);  // pi/2 - atan(x) and so on
                    CheckAtan2(ref, t, x * one, -one);
                }
            } else {
                CheckSinCos(ref, t, x);
            }
        }
    }
    MESSAGE(t.checked << " results compared");
    CHECK(t.differ == 0);
}

TEST_CASE("the doubles next to multiples of pi/2, at every scale") {
    trig_ref::Ref ref;
    std::mt19937_64 g(5);
    Tally t;
    // The default count gives 1,000,000 / 25 = 40,000; settings below 50,000 still give 2000.
    std::vector<double> xs = trig_ref::NearMultiplesOfHalfPi(static_cast<int>(std::max(2000L, RandomCount() / 25)), g);
    // The double closest to a multiple of pi/2 (about 2^-61 away).
    const double closest = std::ldexp(6381956970095103.0, 797);
    // Near such a multiple, subtracting it cancels the leading bits, so the reduction needs many
    // more digits of pi. The neighbours on both sides check the step away from the worst case.
    xs.insert(xs.end(), {closest, std::nextafter(closest, 0.0), std::nextafter(closest, INFINITY)});
    for (double x : xs) {
        CheckSinCos(ref, t, x);
        CheckSinCos(ref, t, -x);
    }
    MESSAGE(t.checked << " results compared");
    CHECK(t.differ == 0);
}

TEST_CASE("tiny, subnormal, huge and the edges of the shortcuts") {
    trig_ref::Ref ref;
    Tally t;
    const double sub = FromBits(1), maxSub = FromBits(0x000fffffffffffffull);
    // Several entries sit one double apart around a limit: 0x1.fffffffffffffp-27 is just below
    // 2^-26 and 0x1.0000000000001p-26 just above, and 0x1.91eb851eb851ep-1 is the double just
    // below 0.785.
    const double edges[] = {0x1p-26, 0x1p-27, 0x1.0000000000001p-26, 0x1.fffffffffffffp-27, 0x1.fffffffffffffp-28,
                            0x1p-1022, sub, maxSub, 1e-300, 0.785, 0x1.91eb851eb851ep-1, 0.78539816339744828,
                            1.0, 2.0, 1e22, 0x1p52, 0x1p53, 0x1p1023, 1.7976931348623157e308};
    for (double x : edges) {
        CheckSinCos(ref, t, x);
        CheckSinCos(ref, t, -x);
    }
    CHECK(t.differ == 0);
}

TEST_CASE("atan2 with zeros, infinities, signs and subnormals, as C99 Annex F and MPFR give them") {
    trig_ref::Ref ref;
    Tally t;
    const double inf = INFINITY, sub = FromBits(1);
    const double values[] = {0.0, -0.0, inf, -inf, 1.0, -1.0, sub, -sub, 3 * sub, 0x1p-1022, 1e-300, 1e300,
                             1.7976931348623157e308, -1.7976931348623157e308, 2.0, 0.5};
    // Every value is paired with every other and itself, 16 * 16 = 256 pairs, so each mix of
    // signs, zeros and infinities occurs.
    for (double y : values)
        for (double x : values) CheckAtan2(ref, t, y, x);
    // Quotients that are exact midpoints between subnormals: atan t < t
    // rounds them down.
    for (uint64_t m : {3ull, 5ull, 7ull, 0x1fffffffffffffull})
        for (double x : {2.0, 4.0, -2.0, 0x1p52}) {
            // With m = 3 and x = 2 the quotient is 1.5 smallest subnormals. The true angle is
            // slightly less, so the answer is 1 unit, where rounding the quotient itself to even
            // would give 2.
            CheckAtan2(ref, t, FromBits(m), x);
            CheckAtan2(ref, t, -FromBits(m), x);
        }
    CHECK(t.differ == 0);
    // The named values, bit for bit.
    const double pi = FromBits(0x400921fb54442d18ull), halfPi = FromBits(0x3ff921fb54442d18ull);
    // These expected values are written out, so they hold independently of the MPFR wrapper. The
    // comparison uses bits because == cannot tell 0.0 from -0.0.
    const struct {
        double y, x, want;
    } named[] = {{0.0, 0.0, 0.0},     {-0.0, 0.0, -0.0},   {0.0, -0.0, pi},       {-0.0, -0.0, -pi},
                 {0.0, -1.0, pi},     {-0.0, -1.0, -pi},   {1.0, 0.0, halfPi},    {-1.0, -0.0, -halfPi},
                 {inf, 5.0, halfPi},  {-inf, -5.0, -halfPi}, {5.0, -inf, pi},     {-5.0, inf, -0.0},
                 {inf, inf, pi / 4},  {-inf, -inf, -FromBits(0x4002d97c7f3321d2ull)}};
    for (const auto& c : named) {
        CAPTURE(c.y);
        CAPTURE(c.x);
        CHECK(Bits(CrAtan2(c.y, c.x)) == Bits(c.want));
    }
}

TEST_CASE("NaN and infinite arguments give the one default NaN; zeros keep their sign") {
    // A quiet NaN with the sign bit set and no payload. The arguments include both NaN signs and a
    // signalling NaN, so passing an input NaN through unchanged would not be enough.
    const uint64_t nan = 0xfff8000000000000ull;
    const double args[] = {NAN, -NAN, INFINITY, -INFINITY, FromBits(0x7ff0000000000001ull)};
    for (double x : args) {
        CHECK(Bits(CrSin(x)) == nan);
        CHECK(Bits(CrCos(x)) == nan);
        double s, c;
        CrSinCos(x, s, c);
        CHECK(Bits(s) == nan);
        CHECK(Bits(c) == nan);
        CHECK(Bits(CrAtan2(x, 1.0)) == (std::isnan(x) ? nan : Bits(CrAtan2(x, 1.0))));
        // An infinite y is a valid atan2 argument, with pi/2 or -pi/2 as its angle here, so NaN is
        // demanded for NaN arguments alone, in either position.
        if (std::isnan(x)) {
            CHECK(Bits(CrAtan2(x, 1.0)) == nan);
            CHECK(Bits(CrAtan2(1.0, x)) == nan);
        }
    }
    CHECK(Bits(CrSin(-0.0)) == Bits(-0.0));
    CHECK(Bits(CrSin(0.0)) == 0);
    CHECK(CrCos(-0.0) == 1.0);
}
