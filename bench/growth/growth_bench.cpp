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

void BenchCatchUp(const std::vector<std::string>& paths) {
    if (paths.empty()) {
        std::printf("\nno species files (pass paths, or build the species into %s)\n", VDX_SPECIES_DIR);
        return;
    }
    std::printf("\n30-day catch-up (seed 1, best of 3)\n");
    std::printf("%-36s %8s %8s %8s %10s %10s\n", "species", "period", "steps", "elements", "grown to", "seconds");
    for (const std::string& path : paths) {
        Plant p;
        std::string reason;
        if (LoadPlantFromPath(path, p, &reason) != kLoadOk) {
            std::printf("%-36s cannot load: %s\n", path.c_str(), reason.c_str());
            continue;
        }
        const int32_t period = Get(p, pr::stepPeriod);
        const uint32_t steps = static_cast<uint32_t>(30LL * 86400 / period);
        double best = 1e30;
        int32_t end = 0;
        for (int rep = 0; rep < 3; ++rep) {
            Plant q = p;
            RandomState r;
            SeedRandom(r, 1);
            auto a = Clock::now();
            GrowthStep(q, r, steps);
            best = std::min(best, Seconds(a, Clock::now()));
            end = ElementCount(q);
        }
        std::printf("%-36s %8d %8u %8d %10d %10.3f\n", std::filesystem::path(path).filename().string().c_str(), period,
                    steps, ElementCount(p), end, best);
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
