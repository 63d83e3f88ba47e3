// The bundled species as a user keeps them: years of automatic care must
// give a plant that stays alive and stops growing at its mature size, and a
// plant left without water must first wilt (and recover when watered in
// time) and then die, each species on its own timeline.
#include <doctest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/growth/growth.h"
#include "core/growth/random.h"
#include "core/growth/tree.h"
#include "core/plant/curve.h"
#include "core/plant/plant_file.h"
#include "core/plant/species.h"
#include "tools/plantc/plantc.h"
#include "tools/plantc/text_fit.h"
#include "core/plant/render_records.h"

namespace {

// One row per bundled species.  The days are counted from the plant as
// shipped, left without care (its soil starts at the ideal levels).
struct Species {
    const char* name;
    int freshDay;   // still fresh: hardly any part wilted yet
    int wiltDay;    // visibly wilted, alive, and saved by watering now
    int deadDay;    // nothing left but the pot
    bool restsUnseen;  // a bulb that rests in the soil, nothing above it
    int seasonFrom, seasonTo;  // days of the year in which its seasonal parts
                               // (flowers, spring shoots) show; 0, 0: none
    int rotDay;     // kept soaking wet, a succulent has rotted away by this
                    // day; 0: wet soil does it no lasting harm
};

const Species kSpecies[] = {
    {"tulip", 3, 7, 16, true, 25, 100, 0},
    {"rubber_plant", 2, 8, 33, false, 0, 0, 0},
    {"aloe", 6, 14, 50, false, 0, 0, 8},
    {"column_cactus", 30, 55, 125, false, 120, 180, 14},
    {"boston_fern", 1, 3, 11, false, 0, 0, 0},
    {"peace_lily", 1, 4, 15, false, 90, 240, 0},
    {"lemon_tree", 2, 8, 30, false, 32, 150, 0},
};

const std::vector<uint8_t>& Compiled(const std::string& name) {
    static std::map<std::string, std::vector<uint8_t>> cache;
    auto it = cache.find(name);
    if (it != cache.end()) return it->second;
    std::ifstream in(std::string(VDX_SPECIES_SOURCE_DIR) + "/" + name + ".toml", std::ios::binary);
    REQUIRE_MESSAGE(in, name);
    std::stringstream ss;
    ss << in.rdbuf();
    CompileOptions options;
    options.renderIcon = false;  // the icon is not what these tests look at
    std::vector<uint8_t> out;
    std::string error;
    REQUIRE_MESSAGE(CompileSpecies(ss.str(), name + ".toml", options, out, error), error);
    return cache[name] = out;
}

Plant Load(const std::string& name, bool autoCare) {
    Plant p;
    std::string why;
    REQUIRE_MESSAGE(LoadPlantBytes(Compiled(name), p, &why) == kLoadOk, why);
    uint32_t flags = Get(p, plant_rec::flags);
    Put(p, plant_rec::flags, autoCare ? flags | plantflag::autoCare : flags & ~plantflag::autoCare);
    return p;
}

uint32_t StepsPerDay(const Plant& p) { return static_cast<uint32_t>(86400 / Get(p, plant_rec::stepPeriod)); }

bool Drawn(const Plant& p, SpeciesView model) {
    return RecordWord(p.record.data(), static_cast<std::size_t>(model[growth_model_rec::appearance]), appearance_rec::columns) != 0;
}

// Elements a user sees (the pot excepted).
int32_t DrawnElements(const Plant& p) {
    int32_t n = 0;
    for (int32_t i = 2; i < ElementCount(p); ++i)
        n += Drawn(p, GrowthModelOf(p, ElementTypeOf(p, Get(ElementAt(p, i), element_rec::type))));
    return n;
}

// The share of the drawn elements that hang or have shrunk for want of
// water, as the renderer will show them.
double WiltedShare(const Plant& p) {
    int32_t drawn = 0, wilted = 0;
    for (int32_t i = 2; i < ElementCount(p); ++i) {
        const uint8_t* e = ElementAt(p, i);
        SpeciesView model = GrowthModelOf(p, ElementTypeOf(p, Get(e, element_rec::type)));
        if (!Drawn(p, model)) continue;
        ++drawn;
        const double w = Get(e, element_rec::waterState);
        wilted += EvalCurve(p, model[growth_model_rec::droopByWater], w) < 0.9 || EvalCurve(p, model[growth_model_rec::extentByWater], w) < 0.9;
    }
    return drawn == 0 ? 0.0 : static_cast<double>(wilted) / drawn;
}

// Whether elements of this type are born only on some days of the year.
bool SeasonalType(const Plant& p, int32_t typeOffset) {
    SpeciesView model = GrowthModelOf(p, ElementTypeOf(p, typeOffset));
    double lo = 1e300, hi = -1e300;
    for (int day = 0; day < 365; ++day) {
        const double f = EvalCurve(p, model[growth_model_rec::birthByDay], day);
        lo = std::min(lo, f);
        hi = std::max(hi, f);
    }
    return lo <= 0.0 && hi > 0.0;
}

int32_t SeasonalElements(const Plant& p) {
    std::map<int32_t, bool> seasonal;  // by type
    int32_t n = 0;
    for (int32_t i = 2; i < ElementCount(p); ++i) {
        const int32_t type = Get(ElementAt(p, i), element_rec::type);
        auto it = seasonal.find(type);
        if (it == seasonal.end()) it = seasonal.emplace(type, SeasonalType(p, type)).first;
        n += it->second;
    }
    return n;
}

}  // namespace

TEST_CASE("every species source has a row in the table") {
    std::set<std::string> listed;
    for (const Species& s : kSpecies) listed.insert(s.name);
    int sources = 0;
    for (const auto& f : std::filesystem::directory_iterator(VDX_SPECIES_SOURCE_DIR)) {
        if (f.path().extension() != ".toml") continue;
        ++sources;
        CHECK_MESSAGE(listed.count(f.path().stem().string()) == 1, f.path().filename().string());
    }
    CHECK(sources == static_cast<int>(listed.size()));
}

// Alive: something grows in the pot, and unless the species rests unseen,
// it shows.
bool Alive(const Plant& p, const Species& s) {
    return ElementCount(p) > 2 && (s.restsUnseen || DrawnElements(p) > 0);
}

// Grows a year day by day (the shipped plant's clock starts on 1 January)
// and tells whether the seasonal parts showed within the species' season.
bool GrowYear(Plant& p, RandomState& r, const Species& s) {
    bool seen = false;
    for (int day = 0; day < 365; ++day) {
        GrowthStep(p, r, StepsPerDay(p));
        const int32_t doy = Get(p, plant_rec::dayOfYear);
        if (!seen && doy >= s.seasonFrom && doy <= s.seasonTo && SeasonalElements(p) > 0 && DrawnElements(p) > 0)
            seen = true;
    }
    return seen;
}

TEST_CASE("every species' name and care tips fit the Info page") {
    for (const Species& s : kSpecies) {
        const std::string name = s.name;
        CAPTURE(name);
        const Plant p = Load(s.name, true);
        const std::vector<std::string> warnings =
            InfoPageFitWarnings(GetText(p, plant_rec::plantName), GetText(p, plant_rec::careTips));
        std::string all;
        for (const std::string& w : warnings) all += w + "\n";
        CHECK_MESSAGE(warnings.empty(), all);
        CHECK(GetText(p, plant_rec::careTips).size() > 100);  // tips worth reading
    }
}

// One subcase per species, so that ctest can run the species side by side
// (--subcase=NAME).
TEST_CASE("two years of automatic care: alive, in season every year, and grown to a size it then keeps") {
    for (const Species& s : kSpecies) {
        SUBCASE(s.name) {
            Plant p = Load(s.name, true);
            RandomState r;
            SeedRandom(r, 11);
            const bool seasonal = s.seasonTo > 0;
            CHECK(GrowYear(p, r, s) == seasonal);
            const int32_t afterOne = ElementCount(p);
            CHECK(Alive(p, s));
            CHECK(GrowYear(p, r, s) == seasonal);
            const int32_t afterTwo = ElementCount(p);
            CHECK(Alive(p, s));
            CHECK(afterTwo <= 1500);
            // Mature: the second year adds little (a runaway plant multiplies).
            CHECK(afterTwo <= afterOne + afterOne / 2 + 8);
            CHECK(WiltedShare(p) < 0.25);
            CHECK(CheckTreeInvariants(p));
        }
    }
}

TEST_CASE("without water each species wilts, can be saved in time, and then dies") {
    for (const Species& s : kSpecies) {
        const std::string name = s.name;
        CAPTURE(name);
        const Plant shipped = Load(s.name, false);
        const uint32_t perDay = StepsPerDay(shipped);
        RandomState r;
        SeedRandom(r, 9);
        Plant p = shipped;
        GrowthStep(p, r, static_cast<uint32_t>(s.freshDay) * perDay);
        CHECK(DrawnElements(p) > 0);
        CHECK(WiltedShare(p) < 0.25);

        GrowthStep(p, r, static_cast<uint32_t>(s.wiltDay - s.freshDay) * perDay);
        CHECK(DrawnElements(p) > 0);
        CHECK(WiltedShare(p) >= 0.5);

        // Watered now (the automatic care keeps the ideal levels), it lives
        // on and its parts stand up again.
        Plant rescued = p;
        RandomState r2 = r;
        Put(rescued, plant_rec::flags, Get(rescued, plant_rec::flags) | plantflag::autoCare);
        GrowthStep(rescued, r2, 14 * perDay);
        CHECK(DrawnElements(rescued) > 0);
        CHECK(WiltedShare(rescued) < 0.25);

        GrowthStep(p, r, static_cast<uint32_t>(s.deadDay - s.wiltDay) * perDay);
        CHECK(DrawnElements(p) == 0);
        CHECK(ElementCount(p) >= 2);  // the pot stays
        CHECK(CheckTreeInvariants(p));
    }
}

TEST_CASE("soil kept soaking wet rots the succulents and spares the others") {
    for (const Species& s : kSpecies) {
        const std::string name = s.name;
        CAPTURE(name);
        Plant p = Load(s.name, false);
        const uint32_t perDay = StepsPerDay(p);
        RandomState r;
        SeedRandom(r, 4);
        const int days = s.rotDay > 0 ? s.rotDay : 30;
        for (int day = 0; day < days; ++day) {
            Put(p, plant_rec::waterLevel, 1.0);  // watered to the brim every day
            GrowthStep(p, r, perDay);
            if (s.rotDay > 0 && day == 1) CHECK(DrawnElements(p) > 0);  // rot takes days
        }
        if (s.rotDay > 0)
            CHECK(DrawnElements(p) == 0);
        else
            CHECK(Alive(p, s));
    }
}
