// plantsim: grows and inspects plant files without a desktop.
//
//   plantsim grow IN.plt (--steps N | --days D) [--seed S] -o OUT.plt
//                 [--water W] [--fertilizer F] [--light L] [--temperature T]
//                 [--auto-care on|off]
//   plantsim info IN.plt
//   plantsim render IN.plt ...      (native build)
//   plantsim watch SPECIES.toml --out DIR [grow's --days/--steps, --every,
//                 care and frame options]   (native build)
//
// Each subcommand is a function taking its own argc/argv (argv[0] is the
// subcommand's name); add one to kCommands below.
#include <CLI.hpp>

#include <cstdio>
#include <cstring>
#include <string>

#ifdef _WIN32
#include <io.h>
// Nonzero when the file descriptor is a terminal, on either platform.
#define PLANTSIM_ISATTY(fd) _isatty(fd)
#else
#include <unistd.h>
#define PLANTSIM_ISATTY(fd) isatty(fd)
#endif

#include "core/growth/growth.h"
#include "core/growth/random.h"
#include "core/plant/plant_file.h"
#include "core/plant/plant_record.h"
#include "tools/plantsim/care_options.h"
#include "tools/plantsim/plantsim_core.h"
#ifdef PLANTSIM_RENDER
#include "tools/plantsim/render_cmd.h"
#include "tools/plantsim/watch.h"
#endif

namespace {

// Fallback wording for a load error, used when the loader gave no reason of its own. The texts are
// literals, so nobody has to free them.
const char* LoadCodeText(int32_t code) {
    switch (code) {
        case kLoadMissing: return "the file does not exist or cannot be opened";
        case kLoadShortFixed: return "the file is too short for a plant record";
        case kLoadNoRecordMem: return "no memory for the plant record";
        case kLoadShortRecord: return "the plant record is incomplete";
        case kLoadNoElementMem: return "no memory for the element array";
        case kLoadShortElements: return "the element array is incomplete";
        case kLoadInconsistent: return "the contents are not a usable plant";
        default: return "unknown failure";
    }
}

// Loads the plant or prints one message to standard error. On false the caller only has to return
// its exit code.
bool LoadOrComplain(const std::string& path, Plant& plant) {
    std::string reason;
    int32_t code = LoadPlantFromPath(path, plant, &reason);
    if (code == kLoadOk) return true;
    if (reason.empty()) reason = LoadCodeText(code);
    std::fprintf(stderr, "plantsim: cannot load plant file '%s': %s (error code %d)\n", path.c_str(),
                 reason.c_str(), static_cast<int>(code));
    return false;
}

// Progress on standard error: a bar on a terminal, nothing otherwise.
struct ProgressBar {
    bool enabled = false;
    // -1 matches no real value, so the first call draws the bar even at 0.
    int lastPermille = -1;
};

// Progress callback for GrowInChunks; context is the ProgressBar passed along with it. It redraws
// only when the permille value changes, so a long run does not flood the terminal.
void ShowProgress(void* context, uint32_t done, uint32_t total) {
    auto* bar = static_cast<ProgressBar*>(context);
    if (!bar->enabled || total == 0) return;
    // The product is taken in 64 bits because done * 1000 would overflow 32 bits from about 4.3
    // million steps on. 250 of 2000 steps give 125 permille, which fills 125 * 40 / 1000 = 5 cells
    // and shows 12%.
    int permille = static_cast<int>(static_cast<uint64_t>(done) * 1000u / total);
    if (permille == bar->lastPermille) return;
    bar->lastPermille = permille;
    constexpr int kWidth = 40;
    char cells[kWidth + 1];
    int filled = permille * kWidth / 1000;
    for (int i = 0; i < kWidth; ++i) cells[i] = i < filled ? '#' : '.';
    cells[kWidth] = '\0';
    // The leading '\r' returns to the start of the line, so each bar overwrites the one before.
    // The line ends only when done reaches total.
    std::fprintf(stderr, "\rgrowing [%s] %3d%% %u/%u steps", cells, permille / 10, done, total);
    if (done == total) std::fputc('\n', stderr);
    std::fflush(stderr);
}

// Returns 0 to go on, 2 for a usage error and -1 when help was printed. Help needs its own value
// because callers stop on any nonzero result, yet must then exit with 0; they map negative values
// to that.
int ParseArgs(CLI::App& app, int argc, char** argv) {
    // "/path" is a file, never an option (CLI11 takes "/x" as an option on
    // Windows unless told otherwise).
    app.allow_windows_style_options(false);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11's exit prints the help or error text itself and returns 0 for a help request.
        return app.exit(e) == 0 ? -1 : 2;  // -1: help was shown
    }
    return 0;
}

// --- grow -------------------------------------------------------------------
int RunGrowCommand(int argc, char** argv) {
    CLI::App app{"Grows a plant file by a number of growth steps and saves the result.", "plantsim grow"};
    std::string inPath, outPath;
    uint32_t steps = 0;
    double days = 0;
    uint32_t seed = 1;
    CareOptions careOptions;

    app.add_option("plant", inPath, "plant file to grow (.plt)")->required();
    auto* stepsOpt = app.add_option("--steps", steps, "number of growth steps");
    auto* daysOpt = app.add_option("--days", days, "days of growth: days * 86400 / stepPeriod steps");
    // Giving both lengths is a parse error, so at most one of the two is set below.
    stepsOpt->excludes(daysOpt);
    app.add_option("--seed", seed, "seed of the random generator")->capture_default_str();
    app.add_option("-o,--output", outPath, "plant file to write")->required();
    careOptions.Add(app);
    // Hooks run after every chunk of `every` steps (0: one chunk).
    uint32_t every = 0;
    ChunkFn afterChunk = nullptr;
    void* afterChunkContext = nullptr;
#ifdef PLANTSIM_RENDER
    FrameOptions frames;
    AddFrameOptions(app, frames);
#endif

    if (int rc = ParseArgs(app, argc, argv)) return rc < 0 ? 0 : rc;
    // This tests whether an option was given, not its value, so --steps 0 gets past it.
    if (!*stepsOpt && !*daysOpt) {
        std::fprintf(stderr, "plantsim grow: give the length of the run with --steps N or --days D\n");
        return 2;
    }
    const CareSettings care = careOptions.Given();

    Plant plant;
    if (!LoadOrComplain(inPath, plant)) return 1;
    // Days can be converted only once the plant is loaded, because the step period comes from the
    // file. With a period of 3600 seconds, 10 days make 10 * 86400 / 3600 = 240 steps. The result
    // replaces the steps variable, and the rest of the run no longer cares which option was used.
    if (*daysOpt && !StepsForDays(days, Get(plant, plant_rec::stepPeriod), &steps)) {
        std::fprintf(stderr, "plantsim grow: --days %s does not give a step count for '%s' (stepPeriod %d)\n",
                     FormatNumber(days).c_str(), inPath.c_str(), static_cast<int>(Get(plant, plant_rec::stepPeriod)));
        return 2;
    }
    std::string careError;
    // Care is set before the frames start and before the first step, so the whole run grows under
    // it.
    if (!ApplyCare(plant, care, &careError)) {
        std::fprintf(stderr, "plantsim grow: %s ('%s')\n", careError.c_str(), inPath.c_str());
        return 2;
    }

#ifdef PLANTSIM_RENDER
    // Without a frame directory the hook stays null and every stays 0, and the growth runs as one
    // chunk. Otherwise RecordFrame receives the address of frames, which must outlive
    // GrowInChunks.
    if (!frames.dir.empty()) {
        if (!StartFrames(frames, plant)) {
            std::fprintf(stderr, "plantsim grow: %s\n", frames.error.c_str());
            return 2;
        }
        every = frames.every;
        afterChunk = RecordFrame;
        afterChunkContext = &frames;
    }
#endif
    RandomState random;
    // The generator is seeded from the option alone, 1 by default, and not from the clock, so a
    // run can be repeated with the same seed.
    SeedRandom(random, seed);
    ProgressBar bar;
    // Descriptor 2 is standard error, where the bar is drawn. Runs under 1000 steps go without
    // one.
    bar.enabled = PLANTSIM_ISATTY(2) != 0 && steps >= 1000;
    if (!GrowInChunks(plant, random, steps, every, afterChunk, afterChunkContext, ShowProgress, &bar)) return 1;

#ifdef PLANTSIM_RENDER
    // An error recorded while growing is reported first, and FinishFrames is then not called.
    // Either failure returns before the plant is saved.
    if (!frames.error.empty() || !FinishFrames(frames)) {
        std::fprintf(stderr, "plantsim grow: %s\n", frames.error.c_str());
        return 1;
    }
#endif
    FileFailure failure;
    int32_t saved = SavePlantToPath(outPath, plant, &failure);
    if (saved != kSaveOk) {
        // No failed file call means that the save was refused because of the plant's contents, so
        // there is no system error to print.
        if (failure.call == FileCall::none) {
            std::fprintf(stderr, "plantsim: not writing plant file '%s': the grown plant would not load again\n",
                         outPath.c_str());
        } else {
            std::fprintf(stderr, "plantsim: cannot write plant file '%s': %s failed (system error %u)\n",
                         outPath.c_str(), FileCallName(failure.call), static_cast<unsigned>(failure.systemError));
        }
        return 1;
    }
    return 0;
}

// --- info -------------------------------------------------------------------
int RunInfoCommand(int argc, char** argv) {
    CLI::App app{"Prints a plant file's state as key: value lines.", "plantsim info"};
    std::string inPath;
    app.add_option("plant", inPath, "plant file (.plt)")->required();
    if (int rc = ParseArgs(app, argc, argv)) return rc < 0 ? 0 : rc;

    Plant plant;
    if (!LoadOrComplain(inPath, plant)) return 1;
    const int32_t period = Get(plant, plant_rec::stepPeriod), count = Get(plant, plant_rec::stepCount);
    std::printf("name: %s\n", GetText(plant, plant_rec::plantName).c_str());
    std::printf("age: %s\n", AgeText(period, count).c_str());
    std::printf("elements: %d\n", static_cast<int>(ElementCount(plant)));
    std::printf("stepCount: %d\n", static_cast<int>(count));
    std::printf("stepPeriod: %d\n", static_cast<int>(period));
    std::printf("water: %s\n", FormatNumber(Get(plant, plant_rec::waterLevel)).c_str());
    std::printf("fertilizer: %s\n", FormatNumber(Get(plant, plant_rec::fertilizerLevel)).c_str());
    std::printf("light: %s\n", FormatNumber(Get(plant, plant_rec::lightLevel)).c_str());
    std::printf("temperature: %s\n", FormatNumber(Get(plant, plant_rec::temperature)).c_str());
    std::printf("flags: 0x%08x\n", static_cast<unsigned>(Get(plant, plant_rec::flags)));
    std::printf("version: %s\n", FormatNumber(Get(plant, plant_rec::version)).c_str());
    // Buffered output may fail only when it is flushed, for example on a full disk, so the exit
    // code depends on the flush.
    return std::fflush(stdout) == 0 ? 0 : 1;
}

// One subcommand: the word that selects it, its function, whose result becomes the process's exit
// code, and its line in the usage text.
struct Command {
    const char* name;
    int (*run)(int argc, char** argv);
    const char* summary;
};

// Both the dispatch in main and the usage text read this table, so a new entry appears in both.
// The drawing commands exist only in builds with PLANTSIM_RENDER.
const Command kCommands[] = {
    {"grow", RunGrowCommand, "grow a plant file by N steps or D days"},
    {"info", RunInfoCommand, "print a plant file's state"},
#ifdef PLANTSIM_RENDER
    {"render", RunRenderCommand, "render a plant file to a PNG (and its draw list)"},
    {"watch", RunWatchCommand, "compile, grow and draw a species source again at every save"},
#endif
};

// The caller picks the stream: standard output when help was asked for, standard error after a
// mistake. Names are padded to 8 characters to line up the summaries.
void PrintUsage(FILE* to) {
    std::fprintf(to, "usage: plantsim COMMAND [options]   (plantsim COMMAND --help for its options)\n\ncommands:\n");
    for (const Command& c : kCommands) std::fprintf(to, "  %-8s %s\n", c.name, c.summary);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        PrintUsage(stderr);
        return 2;
    }
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        PrintUsage(stdout);
        return 0;
    }
    // Names must match exactly. The function gets the arguments shifted by one, so its argv[0] is
    // the subcommand's name, and CLI11 skips that as it would a program name.
    for (const Command& c : kCommands)
        if (std::strcmp(argv[1], c.name) == 0) return c.run(argc - 1, argv + 1);
    std::fprintf(stderr, "plantsim: unknown command '%s'\n", argv[1]);
    PrintUsage(stderr);
    return 2;
}
