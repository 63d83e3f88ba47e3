// The plant manager's platform-free rules, on the bundled species.
#include <doctest/doctest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "manager_logic.h"
#include "moxhaven/growth/growth.h"
#include "moxhaven/plant/load_refusal.h"
#include "moxhaven/plant/plant_file.h"

namespace {

// Loads a bundled species by its file name without the extension. A file that does not load ends
// the test case at once, with the path and the loader's reason in the message.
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
    // The pairs mark the limits: 31 characters pass and 32 do not; COM1 is a device name and COM0
    // is not; LPT9 stays refused with an extension behind it, while Console may begin with CON.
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
        // An empty expected file means the name must be refused. An accepted name must leave no
        // message, and cleaned must be the file name without its extension, so "  Rock & Roll  "
        // gives "Rock & Roll".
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
    // The field has 32 bytes and one is kept for the terminating zero, so 31 characters are the
    // most it takes. A refused name must leave the old one in place, as the next check shows.
    CHECK_FALSE(SetPlantName(p, std::string(32, 'x')));
    CHECK(PlantNameOf(p) == "Ti");
    REQUIRE(SetPlantName(p, std::string(31, 'y')));
    CHECK(PlantNameOf(p) == std::string(31, 'y'));
    // A name field without a terminating zero is read within the field.
    std::memset(p.record.data() + pr::plantName.offset, 'z', pr::plantName.size);
    CHECK(PlantNameOf(p) == std::string(32, 'z'));
}

TEST_CASE("rows: species found after growing and renaming, age as the Info page says it") {
    // Names and species go together by index: the plant at index 2 is the one called "Tulip".
    std::vector<std::string> names = {"Aloe", "Rubber Plant", "Tulip"};
    Plant aloe = LoadSpecies("aloe"), rubber = LoadSpecies("rubber_plant"), tulip = LoadSpecies("tulip");
    std::vector<const Plant*> species = {&aloe, &rubber, &tulip};

    // A renamed and grown copy of the tulip must still be recognised, so neither the name nor what
    // growth changes may count in the comparison. The fixed seed makes the growth the same on
    // every run.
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

    // doctest runs the whole case again for each subcase, so each one starts from a newly grown
    // Tilly and no change carries over to the next.
    SUBCASE("other care tips are another species") {
        // Flipping one bit changes the byte whatever it held, and that single difference must be
        // enough to lose the species.
        mine.record[pr::careTips.offset] ^= 1;
        DescribePlant(mine, names, species, row);
        CHECK(row.species == "Other");
    }
    SUBCASE("other species data is another species") {
        mine.record[pr::fixedEnd + 40] ^= 1;
        DescribePlant(mine, names, species, row);
        CHECK(row.species == "Other");
    }
    SUBCASE("a plant without a name shows its file name") {
        // With no name in the record the row falls back on row.fileName, which therefore has to be
        // set before DescribePlant is called.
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
            // The box starts inside out, so the first drawn pixel sets all four sides. If nothing
            // is drawn, the count stays 0 and the next check fails.
            int drawn = 0, left = size, right = -1, top = size, bottom = -1;
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                    if (px[y * size + x] != bg) {
                        ++drawn;
                        left = std::min(left, x), right = std::max(right, x);
                        top = std::min(top, y), bottom = std::max(bottom, y);
                    }
            // More than a twentieth of the square must differ from the background: over 460 pixels
            // at 96, over 51 at 32.
            CHECK(drawn > size * size / 20);
            // Centred: the margins either side differ by no more than the
            // image's own transparent border (a few pixels).
            CHECK(std::abs(left - (size - 1 - right)) <= 3);
            // For example, at size 32 a top of 2 and a bottom of 28 leave margins of 2 and 3, a
            // difference of 1.
            CHECK(std::abs(top - (size - 1 - bottom)) <= 3);
            // Scaled down, the plant's longer side spans the square.
            if (size == 32) CHECK(std::max(right - left, bottom - top) + 1 >= size - 6);
        }
        CHECK(p.record == before.record);  // the caller's plant is not touched
    }
}

TEST_CASE("a free name for a new plant") {
    std::vector<std::string> taken = {"Tulip", "Tulip 2", "Tulip 3", std::string(31, 'a')};
    // The lambda captures nothing; the list of taken names reaches it through ctx.
    auto isTaken = [](void* ctx, const std::string& n) {
        for (const std::string& t : *static_cast<std::vector<std::string>*>(ctx))
            if (SameName(t, n)) return true;
        return false;
    };
    CHECK(FreePlantName("Aloe", isTaken, &taken) == "Aloe");
    // Letter case does not count, so "tulip" meets "Tulip" and the numbers 2 and 3 are taken as
    // well. The first free one is 4, and the name keeps the spelling that was asked for.
    CHECK(FreePlantName("tulip", isTaken, &taken) == "tulip 4");
    std::string longName = FreePlantName(std::string(31, 'a'), isTaken, &taken);
    // Adding " 2" to 31 letters would make 33 characters, so the name is cut to 29 letters first
    // and comes out at 31 again.
    CHECK(longName == std::string(29, 'a') + " 2");
    CHECK(longName.size() <= kMaxPlantName);
}

TEST_CASE("a refused file's line starts with the sentence for the user, then the loader's reason") {
    CHECK(LoadFailureText(kLoadInconsistent, "stepPeriod 0 is not positive") ==
          LoadRefusalSentence(kLoadInconsistent) + " (stepPeriod 0 is not positive)");
    // Without a reason from the loader the sentence stands alone, with no empty brackets behind
    // it.
    CHECK(LoadFailureText(kLoadShortFixed, "") == LoadRefusalSentence(kLoadShortFixed));
    CHECK(LoadFailureText(kLoadMissing, "").find('\n') == std::string::npos);  // one line, for the status bar
}
