// Long runs: determinism, chunked growth, and the tree invariants through
// thousands of steps with births and deaths.
#include "tests/core/growth/growth_fixtures.h"
#include "tools/plantsim/plantsim_core.h"
#include "tests/core/growth/sample_plant.h"

namespace {

// Finish runs the loader's validation, so each run starts from a plant the loader accepts: a root
// and one trunk.
Plant Wild(bool withCare = true) {
    PlantBuilder b;
    MakeWildPlant(b, withCare);
    return Finish(b);
}

std::vector<uint8_t> Bytes(const Plant& p) { return SerializePlant(p); }

// Builds a fresh plant per call, so two calls share nothing but their arguments. The seed reaches
// only the growth, not the plant's layout.
std::vector<uint8_t> GrownBytes(uint32_t seed, uint32_t steps) {
    Plant p = Wild();
    RandomState r;
    SeedRandom(r, seed);
    GrowthStep(p, r, steps);
    return Bytes(p);
}

}  // namespace

TEST_CASE("determinism: the same plant and seed give the same bytes") {
    std::vector<uint8_t> a = GrownBytes(1, 1500);
    std::vector<uint8_t> b = GrownBytes(1, 1500);
    std::vector<uint8_t> c = GrownBytes(2, 1500);
    CHECK(a == b);
    // Another seed must change the bytes; a generator that ignored its seed would pass the check
    // above.
    CHECK(a != c);
    Plant p;
    REQUIRE(LoadPlantBytes(a, p) == kLoadOk);
    CHECK(ElementCount(p) > 20);
}

TEST_CASE("chunked growth gives the bytes of one batch") {
    const uint32_t total = 1200;
    Plant whole = Wild(false);
    RandomState r;
    SeedRandom(r, 5);
    GrowthStep(whole, r, total);
    // Covers one step per chunk, chunks that leave a remainder (7 leaves 3, 1199 leaves 1), one
    // exact chunk, and a chunk larger than the run.
    for (uint32_t every : {1u, 7u, 100u, 1199u, 1200u, 5000u}) {
        CAPTURE(every);
        Plant p = Wild(false);
        RandomState q;
        SeedRandom(q, 5);
        struct Count {
            int chunks = 0;
        } count;
        ChunkFn after = [](void* c, const Plant&, uint32_t) {
            static_cast<Count*>(c)->chunks++;
            return true;
        };
        REQUIRE(GrowInChunks(p, q, total, every, after, &count));
        // Rounds up after capping the chunk at the total: 7 gives (1200 + 6) / 7 = 172 chunks,
        // 1199 gives 2, and 5000 counts as 1200 and gives 1.
        CHECK(count.chunks == static_cast<int>((total + (every > total ? total : every) - 1) /
                                               (every > total ? total : every)));
        CHECK(q.state == r.state);
        CHECK(Bytes(p) == Bytes(whole));
    }
}

TEST_CASE("a long run with births and deaths keeps the tree invariants after every step") {
    for (bool care : {true, false}) {
        CAPTURE(care);
        Plant p = Wild(care);
        RandomState r;
        SeedRandom(r, 2024);
        int births = 0, deaths = 0, largest = 0;
        for (int step = 0; step < 4000; ++step) {
            const int32_t before = ElementCount(p);
            GrowthStep(p, r, 1);
            const int32_t after = ElementCount(p);
            // These are net changes: 3 births and 2 deaths in one step count as a single birth, so
            // both totals are lower bounds.
            if (after > before) births += after - before;
            if (after < before) deaths += before - after;
            if (after > largest) largest = after;
            std::string why;
            if (!CheckTreeInvariants(p, &why)) {
                INFO("step " << step << ": " << why);
                REQUIRE(false);
            }
            if (!care && ElementCount(p) < 2) break;  // the unkept plant may die back to its root
        }
        MESSAGE("care " << care << ": births " << births << ", deaths " << deaths << ", largest " << largest
                        << ", final " << ElementCount(p));
        CHECK(births > 50);
        CHECK(deaths > 20);
        // The grown plant is still a plant the loader accepts.
        Plant back;
        std::string reason;
        // INFO builds its text only when a check fails, so it shows what the load below writes
        // into reason.
        INFO(reason);
        CHECK(LoadPlantBytes(Bytes(p), back, &reason) == kLoadOk);
    }
}

TEST_CASE("sized sample plants have the size asked for and stay valid while growing") {
    for (int n : {100, 1000}) {
        PlantBuilder b;
        MakeSizedPlant(b, n, 3);
        Plant p = Finish(b);
        CHECK(ElementCount(p) == n);
        RandomState r;
        GrowthStep(p, r, 20);
        CHECK(CheckTreeInvariants(p));
        CHECK(ElementCount(p) >= n);
    }
}
