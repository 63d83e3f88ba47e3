// Plant files that an earlier build grew and saved (tests/support/fixtures/corpus/plants.tar.xz,
// made by make_corpus.sh beside it): every one loads, saves back as it was
// read, and grows on to the bytes of corpus/grown.txt.  Those are the
// earlier build's, except for aloe-730d and generated2-30d: there the
// earlier build's C library rounded a sine or cosine differently from the
// correctly rounded ones the growth uses now, so their last bits follow
// today's growth.
#include <doctest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "core/growth/growth.h"
#include "core/growth/random.h"
#include "core/growth/tree.h"
#include "core/plant/plant_file.h"
#include "core/plant/record_fields.h"

namespace {

uint64_t Fnv1a(const std::vector<uint8_t>& bytes) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (uint8_t b : bytes) h = (h ^ b) * 0x100000001b3ull;
    return h;
}

struct Grown {
    std::string name;
    uint64_t digest;
};

std::vector<Grown> Expected() {
    std::ifstream in(VDX_CORPUS_GROWN);
    REQUIRE(in);
    std::vector<Grown> out;
    std::string name, digest;
    while (in >> name >> digest) out.push_back({name, std::stoull(digest, nullptr, 16)});
    return out;
}

}  // namespace

TEST_CASE("plant files of the earlier build load, save back unchanged and grow on as that build grew them") {
    // Calendar days as the corpus was grown.
    setenv("TZ", "UTC", 1);
    tzset();
    const std::vector<Grown> expected = Expected();
    REQUIRE_FALSE(expected.empty());
    std::set<std::string> listed;
    for (const Grown& g : expected) {
        CAPTURE(g.name);
        listed.insert(g.name);
        std::vector<uint8_t> file;
        REQUIRE(ReadWholeFile(std::string(VDX_CORPUS_DIR) + "/" + g.name, file));
        Plant p;
        std::string why;
        REQUIRE_MESSAGE(LoadPlantBytes(file, p, &why) == kLoadOk, why);
        CHECK(CheckTreeInvariants(p));
        // Saved back at once: the same bytes but for the capacity, which
        // loading sets to the element count.
        std::vector<uint8_t> saved = SerializePlant(p);
        StoreAt<int32_t>(file.data() + plant_rec::capacity.offset, ElementCount(p));
        CHECK(saved == file);
        RandomState r;
        SeedRandom(r, 11);
        GrowthStep(p, r, 300);
        CHECK(CheckTreeInvariants(p));
        const std::vector<uint8_t> grown = SerializePlant(p);
        CHECK(Fnv1a(grown) == g.digest);
        Plant again;
        CHECK_MESSAGE(LoadPlantBytes(grown, again, &why) == kLoadOk, why);
    }
    // Every file of the corpus is listed.
    for (const auto& entry : std::filesystem::directory_iterator(VDX_CORPUS_DIR)) {
        if (entry.path().extension() == ".plt") CHECK(listed.count(entry.path().filename().string()) == 1);
    }
}
