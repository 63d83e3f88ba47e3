// The care dialog's platform-free pieces: the working copy and the record,
// age words, brightness input, temperature text, the light grey, the level
// steps and synchronisation, and the placement arithmetic.
#include <doctest.h>

#include <cstring>

#include "core/care/care_draft.h"

namespace {

// Only the fixed part of the record exists and it starts zeroed, so a field not set here, the
// flags among them, reads as 0. Each stored level differs from its ideal (0.5 against 0.6 for
// water), which lets a test tell which of the two was written.
Plant MakePlant() {
    Plant p;
    p.record.assign(plant_rec::fixedEnd, 0);
    Put(p, plant_rec::waterLevel, 0.5);
    Put(p, plant_rec::fertilizerLevel, 0.25);
    Put(p, plant_rec::lightLevel, 0.75);
    Put(p, plant_rec::temperature, 22.25);
    Put(p, plant_rec::idealWater, 0.6);
    Put(p, plant_rec::idealFertilizer, 0.4);
    Put(p, plant_rec::idealTemperature, 24.0);
    Put(p, plant_rec::idealLight, 0.9);
    Put(p, plant_rec::brightnessCorrection, 0.0);
    Put(p, plant_rec::plantScale, 1.7);
    Put(p, plant_rec::anchorX, 0.2);
    Put(p, plant_rec::anchorY, 0.3);
    // The members run weight, blue, green, red, so this pot has red 30 and blue 10.
    Put(p, plant_rec::potColour, ColourEntry{7, 10, 20, 30});
    Put(p, plant_rec::saucerColour, ColourEntry{8, 40, 50, 60});
    return p;
}

// The draft is value-initialised before loading, so a member the loader leaves alone does not hold
// garbage.
CareDraft Opened(const Plant& p) {
    CareDraft d{};
    LoadDraftFromRecord(p, d);
    d.ActiveDesktopWarning = 1;
    return d;
}

}  // namespace

TEST_CASE("age texts") {
    struct Case {
        int32_t period, count;
        const char* text;
    };
    const int32_t hour = 3600, day = 24 * 3600;
    // The age is period times count in seconds. The rows fit months of 30 days and years of 360:
    // 400 days are 360 + 40, so 1 year, 1 month, and the 49710 whole days of the last row are 138
    // * 360 + 30.
    const Case cases[] = {
        {600, 0, "0 hours"},
        {hour, 1, "1 hour"},
        {hour, 2, "2 hours"},
        {hour, 25, "1 day, 1 hour"},
        {day, 30, "1 month, 0 days"},
        {day, 31, "1 month, 1 day"},
        {day, 360, "1 year, 0 months"},
        {day, 365, "1 year, 0 months"},
        {day, 400, "1 year, 1 month"},
        {day, 721, "2 years, 0 months"},
        {1799, 2, "0 hours"},         // 3598 s
        {65536, 65536, "0 hours"},    // the 32-bit product wraps to 0
        {-1, 1, "138 years, 1 month"},  // taken unsigned: 4294967295 s
    };
    for (const Case& c : cases) {
        CAPTURE(c.period);
        CAPTURE(c.count);
        CHECK(AgeText(c.period, c.count) == c.text);
    }
}

TEST_CASE("brightness input") {
    struct Case {
        const char* text;
        int32_t current, result;
    };
    // The accepted range is 80 to 120. A number outside it gives 100, not the nearest bound and
    // not the current value. Text without a number keeps the current value, which must pass the
    // same range test: 110 stays, 130 becomes 100.
    const Case cases[] = {
        {"150", 100, 100}, {"79", 110, 100}, {"-5", 110, 100}, {"12345", 110, 100},
        {"1100", 90, 100},  // four digits: outside the range
        {"", 110, 110},    {"", 130, 100},   {"abc", 95, 95},  {"80", 100, 80},
        {"120", 100, 120}, {"95", 100, 95},  {"99x", 100, 99}, {"1199", 100, 100},
        {"0095", 100, 95},  // only four characters are read
        {"00950", 100, 95},
    };
    for (const Case& c : cases) {
        CAPTURE(c.text);
        CHECK(ParseBrightness(c.text, c.current) == c.result);
    }
    CHECK(ParseBrightness(nullptr, 105) == 105);
}

TEST_CASE("temperature text and trackbar steps") {
    // The literal is split after \xB0 because C and F are hex digits, and an unbroken literal
    // would take them into the escape.
    CHECK(TemperatureText(22.2, 0) == "22 \xB0" "C");
    CHECK(TemperatureText(20.0, 1) == "68 \xB0" "F");
    CHECK(TemperatureText(0.0, 1) == "32 \xB0" "F");
    CHECK(TemperatureText(50.0, 1) == "122 \xB0" "F");
    // A stored 22.25 lands on the trackbar's step 222: 22.2 degrees, shown as 22.
    const int32_t pos = SliderPosition(22.25, 10);
    CHECK(pos == 222);
    CHECK(pos * 0.1 == doctest::Approx(22.2));
    CHECK(TemperatureText(pos * 0.1, 0) == "22 \xB0" "C");
    CHECK(SliderPosition(0.75, 1000) == 750);
    // 0.9 of a step truncates to 0; rounding to nearest would give 1.
    CHECK(SliderPosition(0.0009, 1000) == 0);
}

TEST_CASE("light indicator grey") {
    // The expected values fit 255 times the fourth root of the level, truncated: 1/16 has the root
    // 0.5, and 127.5 becomes 127.
    CHECK(LightGrey(1.0) == 255);
    CHECK(LightGrey(0.0) == 0);
    CHECK(LightGrey(1.0 / 16) == 127);
    CHECK(LightGrey(16.0) == 254);  // 510 modulo 256
}

TEST_CASE("level steps, bars and synchronisation") {
    CHECK(StepLevel(0.5) == doctest::Approx(0.51));
    // A step adds 0.01 and the result is held within 0 to 1. 0.995 would reach 1.005 and -0.5 only
    // -0.49, so both come back as the exact bound and can be compared with ==.
    CHECK(StepLevel(0.995) == 1.0);
    CHECK(StepLevel(1.0) == 1.0);
    CHECK(StepLevel(-0.5) == 0.0);
    double level = 0.2;
    for (int i = 0; i < 11; ++i) level = StepLevel(level);  // a one-second hold
    CHECK(level == doctest::Approx(0.31));

    // The worker took 0.05 while the user added 0.10.
    double water = 0.60, base = 0.50;
    // The record's change since the base is added to the draft, so the user's own change survives:
    // 0.60 + (0.45 - 0.50) = 0.55. The base then moves to 0.45.
    SyncLevel(water, base, 0.45);
    CHECK(water == doctest::Approx(0.55));
    CHECK(base == 0.45);
    // With the base already at the record's value the difference is 0. Had the first call not
    // moved the base, the worker's 0.05 would be taken off twice.
    SyncLevel(water, base, 0.45);
    CHECK(water == doctest::Approx(0.55));

    CHECK(FilledWidth(200, 0.5) == 100);
    CHECK(FilledWidth(200, 0.51) == 102);
    // The level is limited to 0 to 1 before it sets the width, so 1.5 fills the 200 pixels and not
    // 300.
    CHECK(FilledWidth(200, -0.2) == 0);
    CHECK(FilledWidth(200, 1.5) == 200);
    CHECK(FilledWidth(0, 0.5) == 0);
}

TEST_CASE("opening reads the record") {
    Plant p = MakePlant();
    Put(p, plant_rec::flags, plantflag::growWhileOff | plantflag::autoCareAllowed | plantflag::welcomeShown);
    Put(p, plant_rec::brightnessCorrection, 0.1);
    CareDraft d = Opened(p);
    CHECK(d.water == 0.5);
    // The base must start equal to the level read, since later synchronisation measures the
    // record's change from it.
    CHECK(d.waterBase == 0.5);
    CHECK(d.fertilizer == 0.25);
    CHECK(d.fertilizerBase == 0.25);
    CHECK(d.light == 0.75);
    CHECK(d.temperature == 22.25);
    CHECK(d.growWhileOff);
    CHECK_FALSE(d.autoStart);
    CHECK_FALSE(d.showOldImage);
    CHECK_FALSE(d.autoCare);
    // Permission for automatic care and its being switched on are separate bits; here only the
    // permission is set.
    CHECK(d.autoCareAllowed);
    CHECK(d.brightness == 110);
    CHECK(d.potColour.red == 30);
    CHECK(d.saucerColour.blue == 40);
    CHECK_FALSE(d.defaultPlacement);
}

TEST_CASE("applying the draft") {
    // doctest runs the test case again from the top for each subcase, so each one starts with a
    // fresh plant and these flags.
    Plant p = MakePlant();
    // Bits that applying the draft must carry over unchanged. autoStart is added separately below,
    // so that the first subcase can show it being cleared.
    const uint32_t otherBits = plantflag::autoCareAllowed | plantflag::cleanShutdown | plantflag::welcomeShown | 0x100;
    Put(p, plant_rec::flags, otherBits | plantflag::autoStart);

    SUBCASE("care values only: no change level, other flag bits kept") {
        CareDraft d = Opened(p);
        d.water = 0.7;
        d.fertilizer = 0.3;
        d.light = 0.1;
        d.temperature = 30.0;
        d.autoStart = false;
        d.growWhileOff = true;
        d.showOldImage = true;
        CHECK(ApplyDraftToRecord(p, d) == 0);
        CHECK(Get(p, plant_rec::waterLevel) == 0.7);
        CHECK(Get(p, plant_rec::fertilizerLevel) == 0.3);
        CHECK(Get(p, plant_rec::lightLevel) == 0.1);
        CHECK(Get(p, plant_rec::temperature) == 30.0);
        CHECK(Get(p, plant_rec::flags) == (otherBits | plantflag::growWhileOff | plantflag::showOldImage));
        CHECK(Get(p, plant_rec::plantScale) == 1.7);
    }
    SUBCASE("automatic care stores the ideal values") {
        CareDraft d = Opened(p);
        d.water = 0.05;
        d.temperature = 3.0;
        // With automatic care on, the draft's own levels are ignored: water 0.05 and temperature
        // 3.0 are set above, yet 0.6 and 24.0 are stored.
        d.autoCare = true;
        CHECK(ApplyDraftToRecord(p, d) == 0);
        CHECK(Get(p, plant_rec::waterLevel) == 0.6);
        CHECK(Get(p, plant_rec::fertilizerLevel) == 0.4);
        CHECK(Get(p, plant_rec::temperature) == 24.0);
        CHECK(Get(p, plant_rec::lightLevel) == 0.9);
        CHECK((Get(p, plant_rec::flags) & plantflag::autoCare) != 0);
    }
    SUBCASE("colour and brightness give 2, default placement 1") {
        CareDraft d = Opened(p);
        // The lowest level wins: the brightness change brings 3 down to 2, and default placement
        // brings it down to 1 even when the brightness changes too.
        d.changeLevel = 3;  // a colour was chosen
        d.potColour = ColourEntry{7, 1, 2, 3};
        d.brightness = 90;
        CHECK(ApplyDraftToRecord(p, d) == 2);
        CHECK(Get(p, plant_rec::brightnessCorrection) == doctest::Approx(-0.1));
        CHECK(Get(p, plant_rec::potColour).blue == 1);

        // This draft opens on the record just written, where brightness is 90, so 110 is again a
        // real change.
        CareDraft e = Opened(p);
        e.changeLevel = 3;
        e.brightness = 110;
        e.defaultPlacement = true;
        CHECK(ApplyDraftToRecord(p, e) == 1);
        CHECK(Get(p, plant_rec::plantScale) == 1.0);
        CHECK(Get(p, plant_rec::anchorX) == 0.5);
        CHECK(Get(p, plant_rec::anchorY) == 0.8);
    }
    SUBCASE("a colour alone keeps 3") {
        CareDraft d = Opened(p);
        d.changeLevel = 3;
        CHECK(ApplyDraftToRecord(p, d) == 3);
    }
}

TEST_CASE("dialog placement next to the plant") {
    // Desktop client 0..1024, dialog 300 wide created at 50.
    struct Case {
        int32_t plo, phi, expected;
        const char* what;
    };
    // The rules apply in order. For 800..900 the centre is 850, and 850 + 300 passes 1024, so the
    // dialog ends at the centre: 550. For 1200..1300 the centre lies off the desktop, 1200 - 300 =
    // 900 still sticks out, and the last step pulls it to 1024 - 300 = 724.
    const Case cases[] = {
        {400, 600, 500, "room on the right: at the centre"},
        {800, 900, 550, "no room on the right: left of the centre"},
        {1000, 1100, 700, "centre right of the desktop: left of the plant's left edge"},
        {-100, 50, 50, "centre left of the desktop: at the plant's right edge"},
        {-400, -100, 0, "far left: at the plant's right edge, kept on the desktop"},
        {1200, 1300, 724, "far right: kept on the desktop"},
        {0, 20, 10, "left edge"},
    };
    for (const Case& c : cases) {
        CAPTURE(c.what);
        CHECK(PlaceAxis(50, 300, 0, 1024, c.plo, c.phi) == c.expected);
    }
    // A dialog larger than the desktop: its own place, then pulled in.
    CHECK(PlaceAxis(50, 300, 0, 200, 50, 150) == -100);
    // Extreme rectangles from the shared block do not overflow.
    CHECK(PlaceAxis(0, 300, 0, 1024, INT32_MAX, INT32_MAX) == 724);
    CHECK(PlaceAxis(0, 300, 0, 1024, INT32_MIN, INT32_MIN) == 0);
}

TEST_CASE("balloon and help window placement") {
    CHECK(PlaceBalloon(500, 418, 60, 20, 1024, 768).x == 500);
    const Point32 corner = PlaceBalloon(1010, 760, 60, 20, 1024, 768);
    // The balloon is pulled back by its own size: 1024 - 60 here and 768 - 20 below.
    CHECK(corner.x == 964);
    CHECK(corner.y == 748);

    const DraftRect work{0, 0, 1024, 740};
    const Point32 mid = PlaceHelpWindow(500, 300, 200, 40, work);
    // The expected values fit a window 7 wider and 4 higher than the 200 by 40 passed in. Half of
    // 207 truncates to 103, which centres it on x, and it sits 20 below y.
    CHECK(mid.x == 500 - 103);
    CHECK(mid.y == 320);
    const Point32 left = PlaceHelpWindow(30, 300, 200, 40, work);
    CHECK(left.x == 0);
    const Point32 right = PlaceHelpWindow(1000, 300, 200, 40, work);
    CHECK(right.x == 1024 - 207);
    const Point32 bottom = PlaceHelpWindow(500, 730, 200, 40, work);
    // 730 + 20 + 44 would pass the work area's bottom at 740, so the window moves up to 696.
    CHECK(bottom.y == 740 - 44);
}

TEST_CASE("colour values and help texts") {
    const ColourEntry c{9, 0x11, 0x22, 0x33};
    // Blue is the high byte and red the low one, the layout of a Windows COLORREF. The weight has
    // no place in the value, so WithColourValue takes it from the entry passed in.
    CHECK(ColourValue(c) == 0x112233u);
    const ColourEntry d = WithColourValue(c, 0x00AABBCC);
    CHECK(d.weight == 9);
    CHECK(d.red == 0xCC);
    CHECK(d.green == 0xBB);
    CHECK(d.blue == 0xAA);

    CHECK(HelpTitle("Water\nClick (or hold)") == "Water");
    CHECK(HelpTitle("Only a title") == "Only a title");
    std::string body;
    // Without a line break there is no body, and the result is false. With one, the first break
    // ends the title and later breaks stay in the body.
    CHECK_FALSE(HelpBody("Only a title", body));
    CHECK(HelpBody("Water level\nline one\nline two", body));
    CHECK(body == "line one\nline two");
}

TEST_CASE("brightness: a stored percent opens as itself, and an unchanged OK changes nothing") {
    // Corrections as a species compiler or an earlier save stores them; the
    // first is 116 x 0.01 - 1 in doubles, which truncation opened as 115.
    const double stored[] = {0.15999999999999992, 0.16, 116 * 0.01 - 1.0, -0.19999999999999996, 0.2, 0.0,
                             -0.010000000000000009, 0.1};
    const int32_t percent[] = {116, 116, 116, 80, 120, 100, 99, 110};
    for (size_t i = 0; i < sizeof stored / sizeof stored[0]; ++i) {
        CAPTURE(stored[i]);
        Plant p = MakePlant();
        Put(p, plant_rec::brightnessCorrection, stored[i]);
        CareDraft d = Opened(p);
        CHECK(d.brightness == percent[i]);
        CHECK(BrightnessPercent(stored[i]) == percent[i]);
        // OK without a change: no new image, and the stored value stays.
        CHECK(ApplyDraftToRecord(p, d) == 0);
        // The comparison is exact on purpose: a correction recalculated from the percent could
        // differ in its last bits, as 0.16 and 116 * 0.01 - 1 do.
        CHECK(Get(p, plant_rec::brightnessCorrection) == stored[i]);
        // A real change is stored and asks for a new image.
        d = Opened(p);
        // Picks a percent that differs from the opened one: 100, or 101 where 100 is already
        // stored.
        d.brightness = percent[i] == 100 ? 101 : 100;
        CHECK(ApplyDraftToRecord(p, d) == 2);
        CHECK(BrightnessPercent(Get(p, plant_rec::brightnessCorrection)) == d.brightness);
    }
}

TEST_CASE("the plant manager's argument stays one argument") {
    struct Case {
        const char* path;
        const char* argument;
    };
    // Surrounding quotes are not doubled, and an empty path still yields a pair of quotes, so the
    // argument does not vanish from the command line.
    const Case cases[] = {
        {"C:\\Plants\\Fern.plt", "\"C:\\Plants\\Fern.plt\""},
        {"C:\\My Plants\\Rubber Plant.plt", "\"C:\\My Plants\\Rubber Plant.plt\""},
        {"\"C:\\My Plants\\Fern.plt\"", "\"C:\\My Plants\\Fern.plt\""},  // quoted on the command line already
        {"C:\\odd\\", "\"C:\\odd\\\\\""},                                   // the backslash does not escape the quote
        {"", "\"\""},
    };
    for (const Case& c : cases) {
        CAPTURE(c.path);
        CHECK(QuotedArgument(c.path) == c.argument);
    }
}
