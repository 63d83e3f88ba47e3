// Growth benchmark.  Prints, for sample plants of about 100, 1,000 and
// 10,000 elements, growth steps per second and the cost of one element-step,
// and for every species file the time to catch up 30 days of steps.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "growth/growth.h"
#include "growth/random.h"
#include "plant/plant_file.h"
#include "plant_builder.h"
#include "sample_plant.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

struct Timing {
    double seconds = 0;
    double elementSteps = 0;  // sum over the steps of the element count
    int32_t endCount = 0;
};

Timing TimeSteps(const Plant& start, uint32_t steps, uint32_t seed) {
    Plant p = start;
    RandomState r;
    SeedRandom(r, seed);
    Timing t;
    auto a = Clock::now();
    for (uint32_t i = 0; i < steps; ++i) {
        t.elementSteps += ElementCount(p);
        GrowthStep(p, r, 1);
    }
    t.seconds = Seconds(a, Clock::now());
    t.endCount = ElementCount(p);
    return t;
}

void BenchSizes() {
    std::printf("%-10s %8s %8s %12s %16s\n", "elements", "steps", "end", "steps/s", "ns/element-step");
    const struct {
        int count;
        uint32_t steps;
    } sizes[] = {{100, 2000}, {1000, 500}, {10000, 60}};
    for (const auto& s : sizes) {
        PlantBuilder b;
        MakeSizedPlant(b, s.count, 11);
        Plant p = BuildPlant(b);
        std::string reason;
        if (!ValidatePlant(p, &reason)) {
            std::fprintf(stderr, "sample plant of %d elements is invalid: %s\n", s.count, reason.c_str());
            continue;
        }
        UpdateGeometry(p);
        Timing best;
        best.seconds = 1e30;
        for (int rep = 0; rep < 3; ++rep) {
            Timing t = TimeSteps(p, s.steps, 1);
            if (t.seconds < best.seconds) best = t;
        }
        std::printf("%-10d %8u %8d %12.0f %16.1f\n", s.count, s.steps, best.endCount, s.steps / best.seconds,
                    best.seconds * 1e9 / best.elementSteps);
    }
}

// Best of three: seconds for `steps` steps from `start` with seed 1.
double TimeCatchUp(const Plant& start, uint32_t steps, int32_t* endCount) {
    double best = 1e30;
    for (int rep = 0; rep < 3; ++rep) {
        Plant q = start;
        RandomState r;
        SeedRandom(r, 1);
        auto a = Clock::now();
        GrowthStep(q, r, steps);
        best = std::min(best, Seconds(a, Clock::now()));
        *endCount = ElementCount(q);
    }
    return best;
}

void BenchCatchUp(const std::vector<std::string>& paths) {
    if (paths.empty()) {
        std::printf("\nno species files (pass paths, or build the species into %s)\n", VDX_SPECIES_DIR);
        return;
    }
    // Three starting points: the file as it is (its own care settings), the
    // same with the automatic care system on, and a plant already grown
    // for 90 days under automatic care.
    std::printf("\n30-day catch-up (seed 1, best of 3)\n");
    std::printf("%-22s %-14s %7s %7s %9s %9s %9s\n", "species", "start", "period", "steps", "elements", "grown to",
                "seconds");
    for (const std::string& path : paths) {
        Plant p;
        std::string reason;
        if (LoadPlantFromPath(path, p, &reason) != kLoadOk) {
            std::printf("%-22s cannot load: %s\n", path.c_str(), reason.c_str());
            continue;
        }
        const std::string name = std::filesystem::path(path).filename().string();
        const int32_t period = Get(p, pr::stepPeriod);
        const uint32_t steps = static_cast<uint32_t>(30LL * 86400 / period);
        Plant cared = p;
        Put(cared, pr::flags, Get(cared, pr::flags) | plantflag::autoCare);
        Plant grown = cared;
        RandomState r;
        SeedRandom(r, 1);
        GrowthStep(grown, r, static_cast<uint32_t>(90LL * 86400 / period));
        const struct {
            const char* label;
            const Plant* plant;
        } starts[] = {{"as shipped", &p}, {"auto care", &cared}, {"90 days old", &grown}};
        for (const auto& s : starts) {
            int32_t end = 0;
            double t = TimeCatchUp(*s.plant, steps, &end);
            std::printf("%-22s %-14s %7d %7u %9d %9d %9.4f\n", name.c_str(), s.label, period, steps,
                        ElementCount(*s.plant), end, t);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) paths.push_back(argv[i]);
    if (paths.empty()) {
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(VDX_SPECIES_DIR, ec))
            if (e.path().extension() == ".plt" || e.path().extension() == ".PLT") paths.push_back(e.path().string());
        std::sort(paths.begin(), paths.end());
    }
    BenchSizes();
    BenchCatchUp(paths);
    return 0;
}
