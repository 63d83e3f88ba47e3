// Chance decides by an estimate of the draw and divides only when p lies
// next to it; the answer must be that of the quotient for every draw.
#include "tests/core/growth/growth_fixtures.h"

TEST_CASE("Chance answers as draw / 32767 < p, at and next to every draw value") {
    long checked = 0, differ = 0;
    for (int k = 0; k <= 32767; ++k) {
        const double u = static_cast<double>(k) / 32767.0;
        const double near[] = {u,
                               std::nextafter(u, 2.0),
                               std::nextafter(u, -1.0),
                               std::nextafter(std::nextafter(u, 2.0), 2.0),
                               std::nextafter(std::nextafter(u, -1.0), -1.0),
                               u * (1 + 1e-15),
                               u * (1 - 1e-15)};
        for (double p : near) {
            // The state one step before k << 16, whose next draw is k
            // (the step run backwards: its multiplier's inverse mod 2^32).
            RandomState r;
            r.state = (static_cast<uint32_t>(k) << 16) * 0xB9B33155u + 0xA170F641u;
            RandomState probe = r;
            REQUIRE(NextRandom(probe) == k);
            ++checked;
            differ += Chance(r, p) != (u < p);
        }
    }
    CHECK(checked == 7 * 32768);
    CHECK(differ == 0);
}

TEST_CASE("Chance at the edges: 0, 1, negative, NaN and infinite probabilities") {
    const struct {
        double p;
        bool anyTrue, anyFalse;  // over many draws
    } cases[] = {
        {0.0, false, true}, {-0.0, false, true}, {1.0, true, true}, {1.5, true, false}, {-1.0, false, true},
        {NAN, false, true}, {INFINITY, true, false}, {-INFINITY, false, true},
    };
    for (const auto& c : cases) {
        CAPTURE(c.p);
        RandomState r;
        SeedRandom(r, 5);
        bool sawTrue = false, sawFalse = false;
        for (int i = 0; i < 100000; ++i) {
            RandomState copy = r;
            const double u = NextRandom(copy) / 32767.0;
            const bool got = Chance(r, c.p);
            REQUIRE(got == (u < c.p));
            sawTrue = sawTrue || got;
            sawFalse = sawFalse || !got;
        }
        if (!c.anyTrue) CHECK_FALSE(sawTrue);
        if (!c.anyFalse) CHECK_FALSE(sawFalse);
    }
}
