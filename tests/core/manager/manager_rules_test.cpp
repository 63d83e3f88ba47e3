// The plant manager's platform-free rules, on the bundled species.
#include <doctest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/manager/manager_rules.h"
#include "core/growth/growth.h"
#include "core/plant/load_refusal.h"
#include "core/plant/plant_file.h"
#include "core/plant/species.h"

namespace {

Plant LoadSpecies(const char* name) {
    Plant p;
    std::string reason;
    std::string path = std::string(VDX_SPECIES_DIR) + "/" + name + ".plt";
    REQUIRE_MESSAGE(LoadPlantFromPath(path, p, &reason) == kLoadOk, path << ": " << reason);
    return p;
}

}  // namespace

TEST_CASE("file names made from plant names") {
    struct Case {
        const char* typed;
        const char* file;    // "" when refused
        const char* error;   // part of the message when refused
    };
    const Case cases[] = {
        {"Fern", "Fern.plt", ""},
        {"  Rock & Roll  ", "Rock & Roll.plt", ""},
        {"Plant 2 of Tulip", "Plant 2 of Tulip.plt", ""},
        {"1234567890123456789012345678901", "1234567890123456789012345678901.plt", ""},  // 31: fits the record
        {"12345678901234567890123456789012", "", "too long"},
        {"", "", "type a name"},
        {"   ", "", "type a name"},
        {"a/b", "", "cannot contain"},
        {"a\\b", "", "cannot contain"},
        {"what?", "", "cannot contain"},
        {"x:y", "", "cannot contain"},
        {"tab\there", "", "cannot contain"},
        {"quote\"", "", "cannot contain"},
        {"Fern.", "", "end with a dot"},
        {"CON", "", "device"},
        {"nul", "", "device"},
        {"com1", "", "device"},
        {"LPT9.txt", "", "device"},
        {"COM0", "COM0.plt", ""},
        {"Console", "Console.plt", ""},
    };
    for (const Case& c : cases) {
        CAPTURE(c.typed);
        std::string cleaned, error;
        std::string file = PlantFileNameFor(c.typed, &cleaned, &error);
        CHECK(file == c.file);
        if (*c.file) {
            CHECK(error.empty());
            CHECK(cleaned + ".plt" == file);
        } else {
            CHECK(error.find(c.error) != std::string::npos);
        }
    }
}

TEST_CASE("a plant's name in its record") {
    Plant p = LoadSpecies("tulip");
    CHECK(PlantNameOf(p) == "Tulip");
    REQUIRE(SetPlantName(p, "Ti"));
    CHECK(PlantNameOf(p) == "Ti");  // the rest of the old name is cleared
    CHECK_FALSE(SetPlantName(p, std::string(32, 'x')));
    CHECK(PlantNameOf(p) == "Ti");
    REQUIRE(SetPlantName(p, std::string(31, 'y')));
    CHECK(PlantNameOf(p) == std::string(31, 'y'));
    // A name field without a terminating zero is read within the field.
    std::memset(p.record.data() + plant_rec::plantName.offset, 'z', plant_rec::plantName.size);
    CHECK(PlantNameOf(p) == std::string(32, 'z'));
}

TEST_CASE("rows: species found after growing and renaming, age as the Info page says it") {
    std::vector<std::string> names = {"Aloe", "Rubber Plant", "Tulip"};
    Plant aloe = LoadSpecies("aloe"), rubber = LoadSpecies("rubber_plant"), tulip = LoadSpecies("tulip");
    std::vector<const Plant*> species = {&aloe, &rubber, &tulip};

    Plant mine = tulip;
    SetPlantName(mine, "Tilly");
    RandomState rnd;
    SeedRandom(rnd, 7);
    GrowthStep(mine, rnd, 300);  // 300 ten-minute steps: 2 days, 2 hours
    PlantRow row;
    row.fileName = "Tilly.plt";
    DescribePlant(mine, names, species, row);
    CHECK(row.loads);
    CHECK(row.name == "Tilly");
    CHECK(row.species == "Tulip");
    CHECK(row.age == "2 days, 2 hours");

    SUBCASE("other care tips are another species") {
        mine.record[plant_rec::careTips.offset] ^= 1;
        DescribePlant(mine, names, species, row);
        CHECK(row.species == "Other");
    }
    SUBCASE("other species data is another species") {
        mine.record[plant_rec::fixedEnd + 40] ^= 1;
        DescribePlant(mine, names, species, row);
        CHECK(row.species == "Other");
    }
    SUBCASE("a plant without a name shows its file name") {
        SetPlantName(mine, "");
        DescribePlant(mine, names, species, row);
        CHECK(row.name == "Tilly.plt");
    }
}

TEST_CASE("the species picture: the plant fits the square, centred, on the background") {
    const uint32_t bg = 0x00FFFFFF;
    for (const char* name : {"aloe", "rubber_plant", "tulip"}) {
        CAPTURE(name);
        Plant p = LoadSpecies(name);
        Plant before = p;
        for (int size : {96, 32}) {  // 32: smaller than the plant, scaled down
            CAPTURE(size);
            std::vector<uint32_t> px = PlantPicture(p, size, bg);
            REQUIRE(px.size() == static_cast<std::size_t>(size * size));
            int drawn = 0, left = size, right = -1, top = size, bottom = -1;
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                    if (px[y * size + x] != bg) {
                        ++drawn;
                        left = std::min(left, x), right = std::max(right, x);
                        top = std::min(top, y), bottom = std::max(bottom, y);
                    }
            CHECK(drawn > size * size / 20);
            // Centred: the margins either side differ by no more than the
            // image's own transparent border (a few pixels).
            CHECK(std::abs(left - (size - 1 - right)) <= 3);
            CHECK(std::abs(top - (size - 1 - bottom)) <= 3);
            // Scaled down, the plant's longer side spans the square.
            if (size == 32) CHECK(std::max(right - left, bottom - top) + 1 >= size - 6);
        }
        CHECK(p.record == before.record);  // the caller's plant is not touched
    }
}

TEST_CASE("the species picture shows the species at its icon's age") {
    const uint32_t bg = 0x00FFFFFF;
    // Leaves and stems: green well above red and blue.  (The pictures are
    // fitted to the square, so a grown plant leaves less room to its pot:
    // the pixels drawn in all can be fewer.)
    auto green = [](const std::vector<uint32_t>& px) {
        return std::count_if(px.begin(), px.end(), [](uint32_t v) {
            int r = v >> 16 & 0xFF, g = v >> 8 & 0xFF, b = v & 0xFF;
            return g > r + 15 && g > b + 15;
        });
    };
    // The tulip's red tepals: red well above green and blue (the pot and
    // saucer are orange-brown, half as much green as red).
    auto flower = [](const std::vector<uint32_t>& px) {
        return std::count_if(px.begin(), px.end(), [](uint32_t v) {
            int r = v >> 16 & 0xFF, g = v >> 8 & 0xFF, b = v & 0xFF;
            return r > 80 && r > 3 * g && 2 * r > 5 * b;
        });
    };
    for (const char* name : {"tulip", "boston_fern", "lemon_tree"}) {
        CAPTURE(name);
        const Plant p = LoadSpecies(name);
        const uint32_t steps = Get(p, plant_rec::iconSteps), seed = Get(p, plant_rec::iconSeed);
        REQUIRE(steps > 0);
        Plant firstHour = p;  // as a file of an earlier build holds it: no age given
        Put(firstHour, plant_rec::iconSteps, 0u);
        Put(firstHour, plant_rec::iconSeed, 0u);
        Plant seedOnly = firstHour;
        Put(seedOnly, plant_rec::iconSeed, seed);
        Plant grown = GrowSpeciesCopy(firstHour, steps, seed);
        CHECK(Get(grown, plant_rec::stepCount) == Get(p, plant_rec::stepCount) + static_cast<int32_t>(steps));

        const std::vector<uint32_t> picture = PlantPicture(p, 96, bg), young = PlantPicture(firstHour, 96, bg);
        REQUIRE(picture.size() == 96u * 96u);
        REQUIRE(young.size() == 96u * 96u);
        // The grown copy, as the icon shows it; no age: the plant as it is.
        CHECK(picture == PlantPicture(grown, 96, bg));
        CHECK(young == PlantPicture(seedOnly, 96, bg));
        CHECK(picture != young);
        CHECK(green(picture) > green(young) + 300);
        if (std::string(name) == "tulip") {
            CHECK(flower(young) == 0);  // an empty pot
            CHECK(flower(picture) > 40);
        }
        // Another seed grows another plant.
        Plant other = p;
        Put(other, plant_rec::iconSeed, seed + 1);
        CHECK(PlantPicture(other, 96, bg) != picture);
    }
}

TEST_CASE("a species picture larger than its square is drawn at its size, its thin parts whole") {
    // The grown fern's fronds are lines a pixel or two wide at 1024 x 768:
    // stepping through that image would leave them as scattered dots.
    // Drawn at the picture's size they stay lines: hardly a drawn pixel
    // without a drawn neighbour (stepped through, the fern has two dozen).
    const uint32_t bg = 0x00FFFFFF;
    for (const char* name : {"boston_fern", "lemon_tree"}) {
        CAPTURE(name);
        const std::vector<uint32_t> px = PlantPicture(LoadSpecies(name), 96, bg);
        REQUIRE(px.size() == 96u * 96u);
        int drawn = 0, alone = 0;
        for (int y = 0; y < 96; ++y)
            for (int x = 0; x < 96; ++x) {
                if (px[y * 96 + x] == bg) continue;
                ++drawn;
                bool neighbour = false;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        int nx = x + dx, ny = y + dy;
                        if ((dx || dy) && nx >= 0 && nx < 96 && ny >= 0 && ny < 96 && px[ny * 96 + nx] != bg)
                            neighbour = true;
                    }
                alone += !neighbour;
            }
        CAPTURE(drawn);
        CAPTURE(alone);
        CHECK(alone * 200 < drawn);
    }
}

TEST_CASE("a species picture grows for at most kMaxPictureSteps steps") {
    Plant p = LoadSpecies("tulip");
    Put(p, plant_rec::iconSteps, 0xFFFFFFFFu);
    std::vector<uint32_t> capped = PlantPicture(p, 32, 0);
    Put(p, plant_rec::iconSteps, kMaxPictureSteps);
    CHECK(capped == PlantPicture(p, 32, 0));
}

TEST_CASE("a free name for a new plant") {
    std::vector<std::string> taken = {"Tulip", "Tulip 2", "Tulip 3", std::string(31, 'a')};
    auto isTaken = [](void* ctx, const std::string& n) {
        for (const std::string& t : *static_cast<std::vector<std::string>*>(ctx))
            if (SameName(t, n)) return true;
        return false;
    };
    CHECK(FreePlantName("Aloe", isTaken, &taken) == "Aloe");
    CHECK(FreePlantName("tulip", isTaken, &taken) == "tulip 4");
    std::string longName = FreePlantName(std::string(31, 'a'), isTaken, &taken);
    CHECK(longName == std::string(29, 'a') + " 2");
    CHECK(longName.size() <= kMaxPlantName);
}

TEST_CASE("a refused file's line starts with the sentence for the user, then the loader's reason") {
    CHECK(LoadFailureText(kLoadInconsistent, "stepPeriod 0 is not positive") ==
          LoadRefusalSentence(kLoadInconsistent) + " (stepPeriod 0 is not positive)");
    CHECK(LoadFailureText(kLoadShortFixed, "") == LoadRefusalSentence(kLoadShortFixed));
    CHECK(LoadFailureText(kLoadMissing, "").find('\n') == std::string::npos);  // one line, for the status bar
}

TEST_CASE("a free file name for an added plant") {
    struct Case {
        const char* file;
        std::vector<std::string> taken;
        const char* want;
    };
    const Case cases[] = {
        {"Fern.plt", {}, "Fern.plt"},
        {"Fern.plt", {"Fern.plt"}, "Fern 2.plt"},
        {"Fern.plt", {"fern.PLT", "Fern 2.plt"}, "Fern 3.plt"},
        {"My plant .plt", {"My plant .plt"}, "My plant 2.plt"},
        {"noext", {"noext"}, "noext 2"},
        {"a.b.plt", {"a.b.plt"}, "a.b 2.plt"},
    };
    for (const Case& c : cases) {
        CAPTURE(c.file);
        auto taken = [](void* ctx, const std::string& n) {
            const auto* t = static_cast<const std::vector<std::string>*>(ctx);
            return std::any_of(t->begin(), t->end(), [&](const std::string& x) { return SameName(x, n); });
        };
        std::vector<std::string> t = c.taken;
        CHECK(FreePlantFileName(c.file, taken, &t) == c.want);
    }
    auto all = [](void*, const std::string&) { return true; };
    CHECK(FreePlantFileName("Fern.plt", all, nullptr).empty());
}

TEST_CASE("running, not running, not responding, unknown; what each lets the commands do") {
    // answered, owner (0 free, 1 taken, 2 cannot ask)
    struct Case {
        bool answered;
        int owner;
        HostStatus want;
        const char* text;
    };
    const Case cases[] = {
        {true, 1, HostStatus::running, "Running"},
        // A host that answered before its owner object existed still runs.
        {true, 0, HostStatus::running, "Running"},
        {true, 2, HostStatus::running, "Running"},
        {false, 1, HostStatus::notResponding, "Not responding"},
        {false, 0, HostStatus::notRunning, "Not running"},
        {false, 2, HostStatus::unknown, "Unknown"},
    };
    for (const Case& c : cases) {
        CAPTURE(c.answered);
        CAPTURE(c.owner);
        CHECK(HostStatusOf(c.answered, c.owner) == c.want);
        CHECK(std::string(HostStatusText(c.want)) == c.text);
    }
    const PlantAction actions[] = {PlantAction::start, PlantAction::stop, PlantAction::autostart,
                                   PlantAction::recycle};
    for (PlantAction a : actions) {
        CAPTURE(static_cast<int>(a));
        CHECK(ActionRefusal(HostStatus::running, a, "Fern").empty());
        CHECK(ActionRefusal(HostStatus::notRunning, a, "Fern").empty());
        std::string hung = ActionRefusal(HostStatus::notResponding, a, "Fern");
        CHECK(hung.find("\"Fern\" is running, but it is not responding") == 0);
        CHECK(hung.find("Nothing was changed.") != std::string::npos);
        std::string unknown = ActionRefusal(HostStatus::unknown, a, "Fern");
        CHECK(unknown.find("cannot find out whether \"Fern\" is running") != std::string::npos);
        CHECK(unknown.find("Nothing was changed.") != std::string::npos);
    }
    CHECK(ActionRefusal(HostStatus::notResponding, PlantAction::recycle, "Fern").find("moved to the Recycle Bin") !=
          std::string::npos);
}

TEST_CASE("condition from the soil levels: healthy, thirsty, wilting") {
    // The aloe: ideal water 0.25 (water effect 1.0 there, 0.7 at 0, 0.3 at
    // -0.2), ideal fertilizer 0.3 (fertilizer effect 0 at -0.1).
    const Plant aloe = LoadSpecies("aloe");
    struct Case {
        double water, fertilizer;
        bool autoCare;
        PlantCondition want;
    };
    const Case cases[] = {
        {0.25, 0.3, false, PlantCondition::healthy},
        {0.20, 0.3, false, PlantCondition::healthy},   // effect 0.94
        {0.14, 0.3, false, PlantCondition::healthy},   // effect 0.868
        {0.10, 0.3, false, PlantCondition::thirsty},   // effect 0.82
        {0.0, 0.3, false, PlantCondition::thirsty},    // effect 0.7: dry, not yet wilting
        {-0.1, 0.3, false, PlantCondition::thirsty},   // effect 0.5: half of the ideal's, the last of thirst
        {-0.12, 0.3, false, PlantCondition::wilting},  // effect 0.46
        {-0.3, 0.3, false, PlantCondition::wilting},
        {1.0, 0.3, false, PlantCondition::healthy},    // waterlogged is not thirst
        {0.25, 0.0, false, PlantCondition::healthy},   // no fertilizer left: grows slower
        {0.25, -0.1, false, PlantCondition::wilting},  // fertilizer effect 0
        {-0.3, -0.2, true, PlantCondition::healthy},   // automatic care restores the ideals every step
    };
    for (const Case& c : cases) {
        CAPTURE(c.water);
        CAPTURE(c.fertilizer);
        Plant p = aloe;
        Put(p, plant_rec::waterLevel, c.water);
        Put(p, plant_rec::fertilizerLevel, c.fertilizer);
        uint32_t flags = Get(p, plant_rec::flags);
        Put(p, plant_rec::flags, c.autoCare ? (flags | plantflag::autoCare) : (flags & ~plantflag::autoCare));
        CHECK(ConditionOf(p) == c.want);
    }
    CHECK(std::string(ConditionText(PlantCondition::healthy)) == "Healthy");
    CHECK(std::string(ConditionText(PlantCondition::thirsty)) == "Thirsty");
    CHECK(std::string(ConditionText(PlantCondition::wilting)) == "Wilting");
    CHECK(std::string(ConditionText(PlantCondition::dead)) == "Dead");
}

TEST_CASE("condition of every species left without water: thirsty, wilting, then dead, never back") {
    const char* const names[] = {"aloe", "boston_fern", "column_cactus", "lemon_tree", "peace_lily", "rubber_plant",
                                 "tulip"};
    for (const char* name : names) {
        CAPTURE(name);
        Plant p = LoadSpecies(name);
        Put(p, plant_rec::flags, Get(p, plant_rec::flags) & ~plantflag::autoCare);
        CHECK(ConditionOf(p) == PlantCondition::healthy);
        RandomState rnd;
        SeedRandom(rnd, 3);
        const uint32_t stepsPerDay = static_cast<uint32_t>(86400 / Get(p, plant_rec::stepPeriod));
        PlantCondition last = PlantCondition::healthy;
        std::vector<PlantCondition> seen{last};
        for (int day = 0; day < 400 && last != PlantCondition::dead; ++day) {
            GrowthStep(p, rnd, stepsPerDay);
            PlantCondition c = ConditionOf(p);
            CHECK(static_cast<int>(c) >= static_cast<int>(last));  // never better without care
            if (c != last) seen.push_back(c);
            last = c;
        }
        CHECK(last == PlantCondition::dead);
        // Every stage shows before the end: the user had time to act.
        CHECK(std::find(seen.begin(), seen.end(), PlantCondition::thirsty) != seen.end());
        CHECK(std::find(seen.begin(), seen.end(), PlantCondition::wilting) != seen.end());
        // Water brings nothing back.
        Put(p, plant_rec::waterLevel, Get(p, plant_rec::idealWater));
        Put(p, plant_rec::fertilizerLevel, Get(p, plant_rec::idealFertilizer));
        CHECK(ConditionOf(p) == PlantCondition::dead);
    }
}

TEST_CASE("a plant with nothing but its root is dead; one whose parts cannot die is not") {
    Plant p = LoadSpecies("tulip");
    Plant bare = p;
    Put(bare, plant_rec::elementCount, 1);
    CHECK(ConditionOf(bare) == PlantCondition::dead);
    // Make every growth model immortal: nothing can die, so nothing is dead.
    Plant immortal = bare;
    std::vector<int32_t> types{Get(ElementAt(p, 0), element_rec::type)};
    for (std::size_t k = 0; k < types.size(); ++k) {
        SpeciesView type = ElementTypeOf(p, types[k]);
        for (int r = 0; r < type[element_type_rec::ruleCount]; ++r) {
            int32_t child = ChildRuleOf(type, r)[child_rule_rec::childType];
            if (std::find(types.begin(), types.end(), child) == types.end()) types.push_back(child);
        }
    }
    for (int32_t t : types) {
        uint8_t* g = immortal.record.data() + Get(immortal.record.data() + t, element_type_rec::growthModel);
        Put(g, growth_model_rec::waterMin, -1000.0);
        Put(g, growth_model_rec::waterMax, 1000.0);
        Put(g, growth_model_rec::fertilizerMin, -1000.0);
        Put(g, growth_model_rec::fertilizerMax, 1000.0);
    }
    CHECK(ConditionOf(immortal) != PlantCondition::dead);
}

TEST_CASE("rows that share a plant name show their file names") {
    struct Case {
        std::vector<std::string> names, files, want;
    };
    const Case cases[] = {
        {{"Fern", "Aloe"}, {"Fern.plt", "Aloe.plt"}, {"Fern", "Aloe"}},
        {{"Fern", "Fern", "Aloe"},
         {"Fern.plt", "Fern copy.plt", "Aloe.plt"},
         {"Fern (Fern.plt)", "Fern (Fern copy.plt)", "Aloe"}},
        {{"Fern", "FERN"}, {"a.plt", "b.plt"}, {"Fern (a.plt)", "FERN (b.plt)"}},
        // A row that shows its file name already (its plant has no name, or
        // it does not load) stays as it is.
        {{"Fern.plt", "Fern.plt"}, {"Fern.plt", "Other.plt"}, {"Fern.plt", "Fern.plt (Other.plt)"}},
        {{}, {}, {}},
    };
    for (const Case& c : cases) CHECK(ListNames(c.names, c.files) == c.want);
}
