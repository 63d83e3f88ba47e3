// Time to make the species chooser's pictures: PlantPicture at the
// dialog's 96 pixels for each species, each the best of five runs, and
// the sum (what opening the New plant dialog costs).
//
//   bench_species_pictures [plant.plt ...]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/manager/manager_rules.h"
#include "core/plant/plant_file.h"

namespace {

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> files(argv + 1, argv + argc);
    if (files.empty()) {
        for (const auto& e : std::filesystem::directory_iterator(VDX_SPECIES_DIR))
            if (e.path().extension() == ".plt") files.push_back(e.path().string());
        std::sort(files.begin(), files.end());
    }
    double total = 0.0;
    for (const std::string& f : files) {
        Plant p;
        std::string why;
        if (LoadPlantFromPath(f, p, &why) != kLoadOk) {
            std::fprintf(stderr, "%s: %s\n", f.c_str(), why.c_str());
            return 1;
        }
        double best = 1e30;
        std::size_t drawn = 0;
        for (int run = 0; run < 5; ++run) {
            double t0 = Now();
            std::vector<uint32_t> px = PlantPicture(p, 96, 0xFFFFFF);
            best = std::min(best, Now() - t0);
            drawn = static_cast<std::size_t>(std::count_if(px.begin(), px.end(), [](uint32_t v) { return v != 0xFFFFFF; }));
        }
        total += best;
        std::printf("%-40s steps %6u  %8.1f ms  %5zu pixels drawn\n",
                    std::filesystem::path(f).filename().string().c_str(), Get(p, plant_rec::iconSteps), best * 1e3, drawn);
    }
    std::printf("all %zu pictures: %.1f ms\n", files.size(), total * 1e3);
    return 0;
}
