// Growth benchmark.  Runs today's engine and the earlier one (baseline/,
// kept unchanged) side by side on the same plants and checks that both end
// in the same bytes; prints ns per element-step for sample plants of about
// 100, 1,000, 10,000 and 50,000 elements, and for every species file the
// time to catch up one and three years under automatic care
// (the targets: under 1 s and under 3 s).  --grown FILE adds a plant file
// as it is (a grown plant) to the side-by-side runs; --sizes-only leaves out
// the species; --catch-up-only runs today's catch-ups alone, each the best
// of --reps N runs, timed to the microsecond (compare_trig.sh times two
// builds so).
//
//   bin/growth_bench [--sizes-only | --catch-up-only [--reps N]] [--grown PLANT.plt ...] [SPECIES.plt ...]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "baseline.h"
#include "core/growth/growth.h"
#include "core/growth/random.h"
#include "core/plant/plant_file.h"
#include "tools/plantbuild/plant_builder.h"
#include "tests/core/growth/sample_plant.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

using StepFn = void (*)(Plant&, RandomState&, uint32_t, GrowthProgressFn, void*);
void NewStep(Plant& p, RandomState& r, uint32_t n, GrowthProgressFn f, void* c) { GrowthStep(p, r, n, f, c); }
void OldStep(Plant& p, RandomState& r, uint32_t n, GrowthProgressFn f, void* c) {
    baseline::OldGrowthStep(p, r, n, f, c);
}

struct Timing {
    double seconds = 1e30;
    double elementSteps = 0;  // sum over the steps of the element count at the step's start
    Plant end;
};

struct Counting {
    const Plant* plant;
    double sum = 0;
};
void CountElements(void* context, uint32_t, uint32_t) {
    auto* c = static_cast<Counting*>(context);
    c->sum += ElementCount(*c->plant);
}

// Best of `reps`: `steps` steps from `start` with seed 1 in one call, as a
// catch-up runs them.
Timing TimeSteps(StepFn step, const Plant& start, uint32_t steps, int reps) {
    Timing best;
    for (int rep = 0; rep < reps; ++rep) {
        Plant p = start;
        RandomState r;
        SeedRandom(r, 1);
        Counting counting{&p};
        auto a = Clock::now();
        step(p, r, steps, CountElements, &counting);
        const double s = Seconds(a, Clock::now());
        if (s < best.seconds) {
            best.seconds = s;
            // Counts after each step: the first step's start count in place
            // of the last step's end count.
            best.elementSteps = counting.sum + ElementCount(start) - ElementCount(p);
            best.end = p;
        }
    }
    return best;
}

bool SameBytes(const Plant& a, const Plant& b) { return a.record == b.record && a.elements == b.elements; }

bool BenchSizes() {
    std::printf("ns per element-step, today's engine beside the earlier one (seed 1, best of 3)\n");
    std::printf("%-10s %7s %8s %12s %12s %8s %s\n", "elements", "steps", "end", "earlier", "today", "speedup",
                "bytes");
    const struct {
        int count;
        uint32_t steps;
    } sizes[] = {{100, 2000}, {1000, 500}, {10000, 60}, {50000, 12}};
    bool same = true;
    for (const auto& s : sizes) {
        PlantBuilder b;
        MakeSizedPlant(b, s.count, 11);
        Plant p = BuildPlant(b);
        std::string reason;
        if (!ValidatePlant(p, &reason)) {
            std::fprintf(stderr, "sample plant of %d elements is invalid: %s\n", s.count, reason.c_str());
            return false;
        }
        UpdateGeometry(p);
        const Timing before = TimeSteps(OldStep, p, s.steps, 3);
        const Timing after = TimeSteps(NewStep, p, s.steps, 3);
        const bool equal = SameBytes(before.end, after.end);
        same = same && equal;
        const double nsBefore = before.seconds * 1e9 / before.elementSteps;
        const double nsAfter = after.seconds * 1e9 / after.elementSteps;
        std::printf("%-10d %7u %8d %12.1f %12.1f %7.2fx %s\n", s.count, s.steps, ElementCount(after.end), nsBefore,
                    nsAfter, nsBefore / nsAfter, equal ? "same" : "DIFFERENT");
    }
    return same;
}

// Each species grown for eight months under automatic care (the rubber
// plant has some 3,600 elements then), then a few days of steps with each
// engine.
bool BenchGrownSpecies(const std::vector<std::string>& paths) {
    std::printf("\nspecies grown 240 days under automatic care, then 3 days of steps (best of 3)\n");
    std::printf("%-22s %8s %7s %12s %12s %8s %s\n", "species", "elements", "steps", "earlier ns", "today ns",
                "speedup", "bytes");
    bool same = true;
    for (const std::string& path : paths) {
        Plant p;
        std::string reason;
        if (LoadPlantFromPath(path, p, &reason) != kLoadOk) continue;
        Put(p, plant_rec::flags, Get(p, plant_rec::flags) | plantflag::autoCare);
        const int32_t period = Get(p, plant_rec::stepPeriod);
        RandomState r;
        SeedRandom(r, 7);
        GrowthStep(p, r, static_cast<uint32_t>(240LL * 86400 / period));
        const uint32_t steps = static_cast<uint32_t>(3LL * 86400 / period);
        const Timing before = TimeSteps(OldStep, p, steps, 3);
        const Timing after = TimeSteps(NewStep, p, steps, 3);
        const bool equal = SameBytes(before.end, after.end);
        same = same && equal;
        const double nsBefore = before.seconds * 1e9 / before.elementSteps;
        const double nsAfter = after.seconds * 1e9 / after.elementSteps;
        std::printf("%-22s %8d %7u %12.1f %12.1f %7.2fx %s\n", std::filesystem::path(path).filename().string().c_str(),
                    ElementCount(p), steps, nsBefore, nsAfter, nsBefore / nsAfter, equal ? "same" : "DIFFERENT");
    }
    return same;
}

// Plants given with --grown FILE as they are: a day of steps with each engine.
bool BenchGrownFiles(const std::vector<std::string>& paths) {
    if (paths.empty()) return true;
    std::printf("\ngiven plants, one day of steps (best of 5)\n");
    std::printf("%-22s %8s %7s %12s %12s %8s %s\n", "plant", "elements", "steps", "earlier ns", "today ns",
                "speedup", "bytes");
    bool same = true;
    for (const std::string& path : paths) {
        Plant p;
        std::string reason;
        if (LoadPlantFromPath(path, p, &reason) != kLoadOk) {
            std::printf("%-22s cannot load: %s\n", path.c_str(), reason.c_str());
            continue;
        }
        const uint32_t steps = static_cast<uint32_t>(86400 / std::max<int32_t>(Get(p, plant_rec::stepPeriod), 1));
        const Timing before = TimeSteps(OldStep, p, steps, 5);
        const Timing after = TimeSteps(NewStep, p, steps, 5);
        const bool equal = SameBytes(before.end, after.end);
        same = same && equal;
        const double nsBefore = before.seconds * 1e9 / before.elementSteps;
        const double nsAfter = after.seconds * 1e9 / after.elementSteps;
        std::printf("%-22s %8d %7u %12.1f %12.1f %7.2fx %s\n", std::filesystem::path(path).filename().string().c_str(),
                    ElementCount(p), steps, nsBefore, nsAfter, nsBefore / nsAfter, equal ? "same" : "DIFFERENT");
    }
    return same;
}

// Catch-up of one and of three years under automatic care, one GrowthStep
// call as the host makes after a long absence.  The earlier engine runs too
// when today's needs under two seconds (a runaway plant would keep it busy
// for minutes).
bool BenchCatchUp(const std::vector<std::string>& paths, int reps, bool todayOnly) {
    if (paths.empty()) {
        std::printf("\nno species files (pass paths, or build the species into %s)\n", VDX_SPECIES_DIR);
        return true;
    }
    std::printf("\ncatch-up under automatic care from the shipped file (seed 1)\n");
    std::printf("%-22s %6s %8s %9s %10s %10s %8s %s\n", "species", "days", "steps", "elements", "today s",
                "earlier s", "speedup", "bytes");
    bool same = true;
    for (const std::string& path : paths) {
        Plant p;
        std::string reason;
        if (LoadPlantFromPath(path, p, &reason) != kLoadOk) {
            std::printf("%-22s cannot load: %s\n", path.c_str(), reason.c_str());
            continue;
        }
        const std::string name = std::filesystem::path(path).filename().string();
        Put(p, plant_rec::flags, Get(p, plant_rec::flags) | plantflag::autoCare);
        const int32_t period = Get(p, plant_rec::stepPeriod);
        bool slow = false;
        for (int days : {365, 3 * 365}) {
            if (days > 365 && slow) {
                std::printf("%-22s %6d %8s (not run: the year took over 10 s)\n", name.c_str(), days, "-");
                continue;
            }
            const uint32_t steps = static_cast<uint32_t>(static_cast<int64_t>(days) * 86400 / period);
            auto run = [&](StepFn step, Plant& q) {
                RandomState r;
                SeedRandom(r, 1);
                auto a = Clock::now();
                step(q, r, steps, nullptr, nullptr);
                return Seconds(a, Clock::now());
            };
            Plant today = p;
            double t = run(NewStep, today);
            for (int rep = 1; rep < reps && t < 2.0; ++rep) {
                Plant again = p;
                t = std::min(t, run(NewStep, again));
            }
            if (todayOnly) {
                std::printf("%-22s %6d %8u %9d %10.6f\n", name.c_str(), days, steps, ElementCount(today), t);
                continue;
            }
            slow = t > 10.0;
            if (t < 2.0) {
                Plant earlier = p;
                const double e = run(OldStep, earlier);
                const bool equal = SameBytes(earlier, today);
                same = same && equal;
                std::printf("%-22s %6d %8u %9d %10.3f %10.3f %7.2fx %s\n", name.c_str(), days, steps,
                            ElementCount(today), t, e, e / t, equal ? "same" : "DIFFERENT");
            } else {
                std::printf("%-22s %6d %8u %9d %10.3f %10s\n", name.c_str(), days, steps, ElementCount(today), t,
                            "-");
            }
        }
    }
    return same;
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // rows as they come: a run takes a while
    std::vector<std::string> paths, grown;
    bool catchUp = true, catchUpOnly = false;
    int reps = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--sizes-only") == 0) catchUp = false;
        else if (std::strcmp(argv[i], "--catch-up-only") == 0) catchUpOnly = true;
        else if (std::strcmp(argv[i], "--reps") == 0 && i + 1 < argc) reps = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--grown") == 0 && i + 1 < argc) grown.push_back(argv[++i]);
        else paths.push_back(argv[i]);
    }
    if (paths.empty()) {
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(VDX_SPECIES_DIR, ec))
            if (e.path().extension() == ".plt" || e.path().extension() == ".PLT") paths.push_back(e.path().string());
        std::sort(paths.begin(), paths.end());
    }
    if (catchUpOnly) return BenchCatchUp(paths, reps, true) ? 0 : 1;
    bool same = BenchSizes();
    same = BenchGrownFiles(grown) && same;
    if (catchUp) {
        same = BenchGrownSpecies(paths) && same;
        same = BenchCatchUp(paths, reps, false) && same;
    }
    if (!same) std::printf("\nthe engines disagree: today's engine no longer grows the same bytes\n");
    return same ? 0 : 1;
}
