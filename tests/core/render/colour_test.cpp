// Colour model: HLS conversion, ramps, mixing, the grid lookup, the clamp
// and the painter's-order sort.
#include <doctest.h>

#include <algorithm>
#include <vector>

#include "core/render/colour.h"
#include "tests/core/render/render_fixture.h"

namespace {

struct ColourPlant {
    PlantBuilder b;
    Plant plant;
};

// Red is the lowest byte and blue is bits 16 to 23, so 0xFF0000 is pure blue. The shift binds
// tighter than the mask, which is why no parentheses are needed.
uint8_t R(uint32_t c) { return c & 0xFF; }
uint8_t G(uint32_t c) { return c >> 8 & 0xFF; }
uint8_t B(uint32_t c) { return c >> 16 & 0xFF; }

// The painter's-order quicksort written the plain way (recursion on the left part,
// loop on the right), to check the depth-bounded version against.
void ReferenceSort(DepthRecord* r, int lo, int hi) {
    // Both bounds are inclusive, so an empty range or a single record falls straight through.
    while (lo < hi) {
        // The last key is the pivot. The scans below stop at a key equal to it as well, so equal
        // records get swapped, and that decides where ties end up.
        double x = r[hi].key;
        int i = lo - 1, j = hi;
        for (;;) {
            // Each index moves before it is tested, so the loop still advances after swapping two
            // equal keys.
            i = i + 1;
            while (i < hi && r[i].key < x) i = i + 1;
            // This scan needs its guard because no record at the left end is bound to stop it,
            // whereas the upward scan would stop at the pivot anyway.
            j = j - 1;
            while (j > lo && r[j].key > x) j = j - 1;
            if (i >= j) break;
            std::swap(r[i], r[j]);
        }
        // Puts the pivot in its final place. With three equal keys, records 0, 1, 2 become 1, 0, 2
        // in the loop and 1, 2, 0 here, the order the tie test expects.
        std::swap(r[i], r[hi]);
        ReferenceSort(r, lo, i - 1);
        lo = i + 1;
    }
}

}  // namespace

TEST_CASE("RgbToHls of grey, primaries and magenta") {
    // Channels run from 0 to 255, but hue, saturation and lightness run from 0 to 1. Yellow, for
    // example, lies a sixth of the way round the hue circle.
    struct Case {
        double r, g, b, h, s, l;
    } cases[] = {
        {100, 100, 100, 0.0, 0.0, 100.0 / 255.0}, {255, 0, 0, 0.0, 1.0, 0.5},   {255, 255, 0, 1.0 / 6.0, 1.0, 0.5},
        {0, 0, 255, 2.0 / 3.0, 1.0, 0.5},         {255, 0, 255, 5.0 / 6.0, 1.0, 0.5},
    };
    for (const Case& c : cases) {
        CAPTURE(c.r);
        CAPTURE(c.g);
        CAPTURE(c.b);
        // No expected value is negative, so an output that is never written fails the checks.
        double h = -1, s = -1, l = -1;
        RgbToHls(c.r, c.g, c.b, h, s, l);
        // Approx adds a scale of 1 to the magnitude of the values, so the tolerance does not
        // shrink to nothing where 0 is expected.
        CHECK(h == doctest::Approx(c.h).epsilon(1e-12));
        CHECK(s == doctest::Approx(c.s).epsilon(1e-12));
        CHECK(l == doctest::Approx(c.l).epsilon(1e-12));
    }
    double h, s, l;
    RgbToHls(255, 0, 255, h, s, l);
    CHECK(h > 0.8);  // the negative hue was wrapped, not left at -1/6
}

TEST_CASE("HlsToRgb without saturation is grey, and round trips") {
    double r, g, b;
    // With saturation 0 the hue of 0.3 must have no effect: all three channels are exactly the
    // lightness times 255.
    HlsToRgb(0.3, 0.0, 0.4, r, g, b);
    CHECK(r == 0.4 * 255.0);
    CHECK(g == r);
    CHECK(b == r);
    HlsToRgb(2.0 / 3.0, 1.0, 0.5, r, g, b);
    CHECK(r == doctest::Approx(0.0));
    CHECK(g == doctest::Approx(0.0));
    CHECK(b == doctest::Approx(255.0));
}

TEST_CASE("HueToChannel branch edges") {
    const double m1 = 0.2, m2 = 0.9;
    CHECK(HueToChannel(m1, m2, 0.25) == m2);                                   // 6h < 1 fails, 2h < 1 holds
    // At 0.5 the formula comes to about m2, since (2/3 - 1/2) * 6 is 1. The expected value is
    // spelled out as an expression because the comparison is exact.
    CHECK(HueToChannel(m1, m2, 0.5) == m1 + (m2 - m1) * (2.0 / 3.0 - 0.5) * 6.0);  // third branch
    CHECK(HueToChannel(m1, m2, 1.25) == m2);                                   // reduced to 0.25
    CHECK(HueToChannel(m1, m2, -0.75) == m2);                                  // raised to 0.25
    // Past two thirds of the circle the channel stays at its low value; 0.9 * 3 is 2.7, which is
    // not below 2.
    CHECK(HueToChannel(m1, m2, 0.9) == m1);
    CHECK(HueToChannel(m1, m2, 0.1) == m1 + (m2 - m1) * 6.0 * 0.1);
}

TEST_CASE("EvalColourRamp positions, one-entry ramps and user colours") {
    PlantBuilder b;
    StartRenderPlant(b);
    // A ColourEntry lists weight, blue, green, red, while AppendColour takes red, green, blue,
    // weight. Swapping the two orders still compiles, so check it when adding entries.
    SetField(b, plant_rec::potColour, ColourEntry{77, 11, 22, 33});
    const uint32_t a = AppendColour(b, 100, 0, 200, 10);
    const uint32_t c = AppendColour(b, 200, 50, 0, 30);
    const uint32_t d = AppendColour(b, 40, 80, 120, 90);
    // The weight of 128 makes this entry a reference, so its own 1, 2, 3 must not show up in any
    // result.
    const uint32_t user = AppendColour(b, 1, 2, 3, 128);
    struct Case {
        double t;
        ColourEntry expect;  // weight, blue, green, red
    } cases[] = {
        {0.0, {10, 200, 0, 100}},   // first entry exactly
        {0.5, {20, 100, 25, 150}},  // halfway between a and c
        {1.75, {75, 90, 72, 80}},   // 0.25 c + 0.75 d
        {2.0, {90, 120, 80, 40}},   // n - 1: last entry alone
        {2.99, {90, 120, 80, 40}},  // up to n: last entry alone
        {7.0, {90, 120, 80, 40}},   // beyond: clamped to the last
        {-0.5, {10, 200, 0, 100}},  // below 0: first entry
    };
    std::vector<uint32_t> ramps;
    // The position is stored with the ramp as a constant curve, so each case needs a ramp of its
    // own over the same three colours.
    for (const Case& k : cases) ramps.push_back(AppendRamp(b, ConstDesc(b, k.t), {a, c, d}));
    const uint32_t single = AppendRamp(b, LineDesc(b, 0.0, 0.0, 1.0, 0.999), {d});
    const uint32_t pot = AppendRamp(b, ConstDesc(b, 0.0), {user});
    const uint32_t potMix = AppendRamp(b, ConstDesc(b, 0.5), {user, a});
    Plant p = BuildPlant(b);
    for (std::size_t i = 0; i < ramps.size(); ++i) {
        CAPTURE(cases[i].t);
        // Fractions are cut off, not rounded: at 1.75 green is 0.25 * 50 + 0.75 * 80 = 72.5,
        // giving 72.
        const ColourEntry e = EvalColourRamp(p, 0.0, ramps[i]);
        CHECK(e.red == cases[i].expect.red);
        CHECK(e.green == cases[i].expect.green);
        CHECK(e.blue == cases[i].expect.blue);
        CHECK(e.weight == cases[i].expect.weight);
    }
    // With one entry there is nothing to blend, so the colour must be the same for every x.
    for (double x : {0.0, 0.3, 0.999, 0.5}) {
        const ColourEntry e = EvalColourRamp(p, x, single);
        CHECK(e.red == 40);
        CHECK(e.green == 80);
        CHECK(e.blue == 120);
        CHECK(e.weight == 90);
    }
    // 128 names potColour: its colour and its byte 0 as weight.
    ColourEntry e = EvalColourRamp(p, 0.0, pot);
    CHECK(e.red == 33);
    CHECK(e.green == 22);
    CHECK(e.blue == 11);
    CHECK(e.weight == 77);
    e = EvalColourRamp(p, 0.0, potMix);
    CHECK(e.red == 66);     // trunc(0.5 * 33 + 0.5 * 100)
    CHECK(e.weight == 43);  // trunc(0.5 * 77 + 0.5 * 10)
    // The user entry is read when the ramp is evaluated (the options page
    // changes it at run time).
    Put(p, plant_rec::potColour, ColourEntry{5, 0, 0, 250});
    e = EvalColourRamp(p, 0.0, pot);
    CHECK(e.red == 250);
    CHECK(e.weight == 5);
}

TEST_CASE("MixFaceColour shares, weight 100, lightness clamps and no black") {
    PlantBuilder b;
    StartRenderPlant(b);
    const Desc zero = ConstDesc(b, 0.0);
    const uint32_t red = AppendRamp(b, zero, {AppendColour(b, 255, 0, 0, 0)});
    const uint32_t red100 = AppendRamp(b, zero, {AppendColour(b, 255, 0, 0, 100)});
    const uint32_t green = AppendRamp(b, zero, {AppendColour(b, 0, 255, 0, 0)});
    const uint32_t blue = AppendRamp(b, zero, {AppendColour(b, 0, 0, 255, 0)});
    const uint32_t black = AppendRamp(b, zero, {AppendColour(b, 0, 0, 0, 0)});
    const uint32_t grey = AppendRamp(b, zero, {AppendColour(b, 120, 120, 120, 0)});
    Plant p = BuildPlant(b);

    // p = 60, q = 50, weight 0: 60 % red, trunc(50 * 40 / 100) = 20 % green, 20 % blue.
    uint32_t c = MixFaceColour(p, 0.0, red, 60, green, 50, blue, 0.0);
    // The uint8_t values are promoted to int before the subtraction, so a result below the target
    // gives a small negative number instead of wrapping. The expected channels are 60 % and 20 %
    // of 255.
    CHECK(std::abs(R(c) - 153) <= 1);
    CHECK(std::abs(G(c) - 51) <= 1);
    CHECK(std::abs(B(c) - 51) <= 1);
    // The first ramp's weight byte is a minimum share: 100 takes everything.
    for (int pw : {0, 40, 100}) {
        for (int qw : {0, 50, 100}) {
            // Even with pw at 0 the share is raised to 100, leaving nothing for green and blue.
            // Their channels then read 10, not 0, because of the floor on dark channels.
            c = MixFaceColour(p, 0.0, red100, pw, green, qw, blue, 0.0);
            CHECK(R(c) >= 254);
            CHECK(G(c) == 10);
            CHECK(B(c) == 10);
        }
    }
    // p = 100 also takes everything.
    c = MixFaceColour(p, 0.0, red, 100, green, 100, blue, 0.0);
    CHECK(R(c) >= 254);
    CHECK(G(c) == 10);
    // Lightness driven above 1 is white, below 0 is (10, 10, 10).
    CHECK(MixFaceColour(p, 0.0, grey, 50, grey, 50, grey, 3.0) == 0xFFFFFFu);
    CHECK(MixFaceColour(p, 0.0, red, 50, green, 50, blue, -3.0) == 0x0A0A0Au);
    // Never black, whatever the ramps and the shift.
    for (double dl : {-1.0, -0.5, 0.0, 0.2}) {
        // At a shift of 0.2 the mix is a dark grey above the floor, so this loop checks only the
        // lower limit; the exact floor value is checked after it.
        c = MixFaceColour(p, 0.0, black, 30, black, 30, black, dl);
        CHECK(R(c) >= 10);
        CHECK(G(c) >= 10);
        CHECK(B(c) >= 10);
    }
    CHECK(MixFaceColour(p, 0.0, black, 30, black, 30, black, 0.0) == 0x0A0A0Au);
}

TEST_CASE("LookupMixGrid interpolates p and q and stays inside the record") {
    PlantBuilder b;
    StartRenderPlant(b);
    // 3 words per row, 3 rows.
    const uint32_t grid = static_cast<uint32_t>(AppendWords(
        b, std::vector<uint32_t>{10u << 8 | 100, 20u << 8 | 0, 30u << 8 | 50, 30u << 8 | 200, 40u << 8 | 100,
                                 0u << 8 | 0, 50u << 8 | 10, 60u << 8 | 20, 70u << 8 | 30}));
    Plant p = BuildPlant(b);
    int32_t pw = -1, qw = -1;
    // The first coordinate picks the column and the second the row. Both outputs start at -1, so a
    // lookup that writes nothing is noticed.
    LookupMixGrid(p, grid, 3, 0.0, 0.0, pw, qw);
    CHECK(pw == 10);
    CHECK(qw == 100);
    LookupMixGrid(p, grid, 3, 0.5, 0.5, pw, qw);
    CHECK(pw == 25);  // (10 + 20 + 30 + 40) / 4
    CHECK(qw == 100);  // (100 + 0 + 200 + 100) / 4
    LookupMixGrid(p, grid, 3, 1.0, 1.0, pw, qw);
    CHECK(pw == 40);
    CHECK(qw == 100);
    LookupMixGrid(p, grid, 3, 0.25, 0.0, pw, qw);
    CHECK(pw == 12);  // trunc(0.75 * 10 + 0.25 * 20)
    // Coordinates whose neighbours leave the record give 0, 0.
    LookupMixGrid(p, grid, 3, 1e7, 0.0, pw, qw);
    CHECK(pw == 0);
    CHECK(qw == 0);
    // 1e12 does not even fit in a 32-bit integer, so this covers a coordinate that is too large to
    // convert, not just one past the end.
    LookupMixGrid(p, grid, 3, 0.0, 1e12, pw, qw);
    CHECK(pw == 0);
    // Negative coordinates are taken as 0.
    LookupMixGrid(p, grid, 3, -3.0, -0.5, pw, qw);
    CHECK(pw == 10);
    CHECK(qw == 100);
}

TEST_CASE("ClampValue") {
    double v = 5;
    ClampValue(v, 0, 3);
    CHECK(v == 3);
    v = -1;
    ClampValue(v, 0, 3);
    CHECK(v == 0);
    v = 2;
    // Raising to lo first and then lowering to hi would give 1 here, so the order of the two tests
    // matters.
    ClampValue(v, 4, 1);  // lo > hi: lo wins
    CHECK(v == 4);
}

TEST_CASE("SortByKey: equal keys end in the algorithm's order") {
    // The second member is the original index, which makes the order of equal keys visible after
    // sorting.
    DepthRecord r[3] = {{1.0, 0}, {1.0, 1}, {1.0, 2}};
    SortByKey(r, 0, 2);
    CHECK(r[0].ref == 1);
    CHECK(r[1].ref == 2);
    CHECK(r[2].ref == 0);
    DepthRecord two[2] = {{0.5, 0}, {0.5, 1}};
    SortByKey(two, 0, 1);
    CHECK(two[0].ref == 1);
    CHECK(two[1].ref == 0);
    // The keys are out of order on purpose: a one-record range and an empty one (hi below lo) must
    // leave both records where they are.
    DepthRecord keep[2] = {{2.0, 0}, {1.0, 1}};
    SortByKey(keep, 1, 1);
    SortByKey(keep, 1, 0);
    CHECK(keep[0].ref == 0);
    CHECK(keep[1].ref == 1);
}

TEST_CASE("SortByKey matches the plain recursive quicksort, also on sorted input") {
    uint32_t s = 12345;
    for (int trial = 0; trial < 40; ++trial) {
        // The product and remainder are taken first, so n runs from 1 to 300; trial 0 gives a
        // single record and trial 1 gives 38.
        const int n = 1 + trial * 37 % 300;
        std::vector<DepthRecord> a(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            // Unsigned arithmetic wraps modulo 2^32, so the same keys are produced on every run.
            s = s * 1103515245u + 12345u;
            const int mode = trial % 4;
            double key = static_cast<double>(s >> 16 & 15);  // many ties
            if (mode == 1) key = i;                           // ascending
            if (mode == 2) key = n - i;                       // descending
            if (mode == 3) key = static_cast<double>(s >> 8);
            a[static_cast<std::size_t>(i)] = {key, i};
        }
        std::vector<DepthRecord> b = a;
        SortByKey(a.data(), 0, n - 1);
        ReferenceSort(b.data(), 0, n - 1);
        for (int i = 0; i < n; ++i) {
            // Comparing original indices, not keys, proves that both sorts made the same
            // permutation, ties included.
            CHECK(a[static_cast<std::size_t>(i)].ref == b[static_cast<std::size_t>(i)].ref);
            if (i > 0) CHECK(a[static_cast<std::size_t>(i - 1)].key <= a[static_cast<std::size_t>(i)].key);
        }
    }
    // A long ascending run does not exhaust the stack.
    std::vector<DepthRecord> big(200000);
    for (int i = 0; i < 200000; ++i) big[static_cast<std::size_t>(i)] = {static_cast<double>(i), i};
    SortByKey(big.data(), 0, 199999);
    CHECK(big[199999].ref == 199999);
}
