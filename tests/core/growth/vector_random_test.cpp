/*
 * Pins down the random number generator and the vector arithmetic used for growth, mostly with
 * exact comparisons. The random tests rely on a draw depending on the state alone: SeedGiving
 * finds seeds for the extreme draws 0 and 32767, and comparing states shows how many numbers a
 * call consumed. The vector tests also pass the same object as input and output, which the
 * functions must allow.
 */
#include <doctest.h>

#include <cmath>

#include "core/growth/random.h"
#include "core/growth/vec3.h"

TEST_CASE("NextRandom from the unseeded state gives 41 then 18467") {
    RandomState r;
    CHECK(NextRandom(r) == 41);
    CHECK(NextRandom(r) == 18467);
    CHECK(NextRandom(r) == 6334);
}

TEST_CASE("SeedRandom sets the state; the sequence wraps modulo 2^32") {
    RandomState r;
    SeedRandom(r, 0xFFFFFFFFu);
    // Unsigned arithmetic drops the overflow: the seed acts as -1, giving 2531011 - 214013 =
    // 2316998. The draw is taken from bits 16 to 30, here 35, while the state keeps all 32 bits.
    const uint32_t expected = 0xFFFFFFFFu * 214013u + 2531011u;
    CHECK(NextRandom(r) == static_cast<int>((expected >> 16) & 0x7FFF));
    CHECK(r.state == expected);
}

// Finds a seed whose next draw is `value`, by searching the high bits.
static uint32_t SeedGiving(int value) {
    // The multiplier is odd, so every next state has exactly one seed and the search ends for any
    // value from 0 to 32767. A value outside that range would never be found.
    for (uint32_t s = 0;; ++s) {
        RandomState r;
        SeedRandom(r, s);
        if (NextRandom(r) == value) return s;
    }
}

TEST_CASE("Chance compares the draw with p, drawing exactly one number") {
    const uint32_t zero = SeedGiving(0);
    const uint32_t top = SeedGiving(32767);
    RandomState r;
    // Seeded again before each check, because a call to Chance moves the state on.
    SeedRandom(r, zero);
    CHECK_FALSE(Chance(r, 0.0));  // p = 0 is never true, even for a draw of 0
    SeedRandom(r, zero);
    CHECK(Chance(r, 1e-9));
    SeedRandom(r, top);
    CHECK_FALSE(Chance(r, 1.0));  // u = 1 is not below 1
    SeedRandom(r, top);
    CHECK(Chance(r, 1.0000001));
    SeedRandom(r, zero);
    CHECK(Chance(r, 1.0));

    RandomState a, b;
    Chance(a, 0.5);
    NextRandom(b);
    CHECK(a.state == b.state);
    CHECK_FALSE(Chance(a, -1.0));
}

TEST_CASE("RandomRange maps one draw onto [lo, hi], lo may exceed hi") {
    RandomState r, ref;
    CHECK(RandomRange(r, 2.0, 2.0) == 2.0);
    NextRandom(ref);
    CHECK(r.state == ref.state);  // still consumed one number

    SeedRandom(r, SeedGiving(32767));
    CHECK(RandomRange(r, 3.0, 5.0) == 5.0);
    SeedRandom(r, SeedGiving(0));
    CHECK(RandomRange(r, 3.0, 5.0) == 3.0);
    // The top draw gives the second bound even when that is the smaller one.
    SeedRandom(r, SeedGiving(32767));
    CHECK(RandomRange(r, 5.0, 3.0) == 3.0);

    RandomState s;  // first draw 41
    CHECK(RandomRange(s, 0.0, 32767.0) == 41.0);
}

TEST_CASE("SphericalToVec3 of a zero polar angle points along z for every azimuth") {
    for (double phi : {0.0, 0.5, 1.0, 3.14159, -2.0, 100.0}) {
        Vec3 v;
        SphericalToVec3(v, Vec3{1.0, 0.0, phi});
        CHECK(v.x == 0.0);
        CHECK(v.y == 0.0);
        CHECK(v.z == 1.0);
    }
    Vec3 v;
    SphericalToVec3(v, Vec3{2.0, 1.5707963267948966, 0.0});
    CHECK(v.x == doctest::Approx(2.0));
    CHECK(v.y == doctest::Approx(0.0));
    CHECK(v.z == doctest::Approx(0.0).epsilon(1e-12));
    // Result may be the input.
    Vec3 s{1.0, 0.0, 0.7};
    // Storing x = 0 before reading the radius would make z 0 instead of 1.
    SphericalToVec3(s, s);
    CHECK(s.z == 1.0);
}

TEST_CASE("Vector operations") {
    const Vec3 a{0, 0, 2}, b{1, 2, 3};
    // The dot product 6 divided by the length 2 of the first vector; the second is not normalized.
    CHECK(ComponentAlong(a, b) == 3.0);
    CHECK(Vec3Dot(a, b) == 6.0);
    CHECK(Vec3Length(Vec3{3, 4, 12}) == 13.0);

    Vec3 c;
    Vec3Cross(c, Vec3{1, 0, 0}, Vec3{0, 1, 0});
    CHECK((c.x == 0.0 && c.y == 0.0 && c.z == 1.0));
    Vec3 d{1, 2, 3};
    Vec3Cross(d, d, Vec3{4, 5, 6});  // in place: inputs read first
    CHECK((d.x == -3.0 && d.y == 6.0 && d.z == -3.0));

    Vec3 e{1, 2, 3};
    Vec3Add(e, e, e);
    CHECK((e.x == 2.0 && e.y == 4.0 && e.z == 6.0));
    Vec3Sub(e, e, Vec3{1, 1, 1});
    CHECK((e.x == 1.0 && e.y == 3.0 && e.z == 5.0));
    Vec3Scale(e, e, 2.0);
    CHECK((e.x == 2.0 && e.y == 6.0 && e.z == 10.0));
    Vec3ScaleEach(e, e, 0.5, 1.0, 0.1);
    CHECK((e.x == 1.0 && e.y == 6.0 && e.z == doctest::Approx(1.0)));

    Vec3 n{0, 3, 4};
    Vec3Normalize(n);
    // Exact because 3 / 5 rounds to 0.6; multiplying by a rounded 1 / 5 would miss it by the last
    // bit.
    CHECK((n.x == 0.0 && n.y == 0.6 && n.z == 0.8));

    Vec3 w;
    FrameToWorld(w, Vec3{1, 2, 3}, Vec3{0, 1, 0}, Vec3{0, 0, 1}, Vec3{1, 0, 0});
    // The sum 1 * (0,1,0) + 2 * (0,0,1) + 3 * (1,0,0); the inverse mapping would give (2, 3, 1).
    CHECK((w.x == 3.0 && w.y == 1.0 && w.z == 2.0));
    Vec3 v{1, 2, 3};
    FrameToWorld(v, v, Vec3{0, 1, 0}, Vec3{0, 0, 1}, Vec3{1, 0, 0});
    CHECK((v.x == 3.0 && v.y == 1.0 && v.z == 2.0));

    Vec3 s, t;
    Vec3Set(s, 7, 8, 9);
    Vec3Copy(t, s);
    CHECK((t.x == 7.0 && t.y == 8.0 && t.z == 9.0));
}

#ifndef _WIN32
TEST_CASE("SphericalToVec3 exact values (native libm)") {
    Vec3 v;
    SphericalToVec3(v, Vec3{2.0, 0.3, 1.1});
    // Exact equality also fixes the order of the multiplications, since another order may round
    // differently.
    CHECK(v.x == 2.0 * std::sin(0.3) * std::cos(1.1));
    CHECK(v.y == 2.0 * std::sin(0.3) * std::sin(1.1));
    CHECK(v.z == 2.0 * std::cos(0.3));
}
#endif
