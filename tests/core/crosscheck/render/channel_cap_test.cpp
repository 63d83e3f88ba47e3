// Face colours from weights outside 0..100 (data that species never hold):
// every channel stays a byte, capped at 255, raised to 10, never black,
// even when the mixed channels run far beyond the range of an int.
#include <doctest.h>

#include "core/render/colour.h"
#include "tests/core/render/render_fixture.h"

TEST_CASE("MixFaceColour caps a channel beyond the int range at 255") {
    PlantBuilder b;
    StartRenderPlant(b);
    const Desc zero = ConstDesc(b, 0.0);
    const uint32_t r1 = AppendRamp(b, zero, {AppendColour(b, 124, 234, 63, 0)});
    const uint32_t r2 = AppendRamp(b, zero, {AppendColour(b, 158, 236, 95, 0)});
    const uint32_t r3 = AppendRamp(b, zero, {AppendColour(b, 79, 50, 231, 0)});
    Plant p = BuildPlant(b);

    // Shares 1000, trunc(98 * -900 / 100) = -882 and -18: channels that
    // nearly cancel, so that the lightness is a little above 0 and the
    // saturation huge; a shift to lightness 0.5 then drives green to about
    // 1e18 and red and blue as far below 0.
    const double c = 1000, e = -882, rest = -18;
    const double red = c * 124 * 0.01 + e * 158 * 0.01 + rest * 79 * 0.01;
    const double green = c * 234 * 0.01 + e * 236 * 0.01 + rest * 50 * 0.01;
    const double blue = c * 63 * 0.01 + e * 95 * 0.01 + rest * 231 * 0.01;
    double h, s, l;
    RgbToHls(red, green, blue, h, s, l);
    REQUIRE(l > 0.0);
    REQUIRE(l < 0.5);
    double ch[3];
    HlsToRgb(h, s, 0.5, ch[0], ch[1], ch[2]);
    REQUIRE(ch[1] > 4294967296.0);  // the case this test is about

    const uint32_t colour = MixFaceColour(p, 0.0, r1, 1000, r2, 98, r3, 0.5 - l);
    CHECK(colour == (10u | 255u << 8 | 10u << 16));
}
