/*
 * Turns a species source into pictures of the grown plant, and repeats this whenever the file's
 * time or size changes. Each round starts afresh: WatchRound reads and compiles the source, loads
 * the result from memory, applies the care, grows the plant with RecordFrame as the chunk
 * callback, and puts the new sheet in place. RunWatchCommand parses the options once, then
 * alternates between a round and polling the source. A failed round is reported and the watch goes
 * on, so the next save gets another try.
 */
#include "tools/plantsim/watch.h"

#include <CLI.hpp>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <thread>
#include <vector>

#include "tools/plantsim/care_options.h"
#include "tools/plantsim/contact.h"
#include "core/plant/plant_file.h"
#include "tools/plantc/plantc.h"
#include "tools/plantsim/render_cmd.h"

namespace fs = std::filesystem;

namespace {

// What tells a saved source from the one seen before.  Editors that save
// by writing a new file and renaming it change both.
struct SourceStamp {
    bool exists = false;
    fs::file_time_type time{};
    std::uintmax_t size = 0;
    bool operator==(const SourceStamp&) const = default;
};

// Both queries must succeed. If the file vanishes between them, the default stamp is returned,
// never one that is half filled.
SourceStamp StampOf(const std::string& path) {
    SourceStamp s;
    std::error_code ec;
    s.time = fs::last_write_time(path, ec);
    if (ec) return SourceStamp{};
    s.size = fs::file_size(path, ec);
    if (ec) return SourceStamp{};
    s.exists = true;
    return s;
}

// Frames of an earlier round that this one may not overwrite (a run that
// now ends sooner, or another --every) would mislead: they go first.
void RemoveOldFrames(const std::string& dir) {
    std::error_code ec;
    // With `ec` given, a folder that cannot be opened yields an empty loop instead of an
    // exception.
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        const std::string name = e.path().filename().string();
        // rfind from position 0 can only match at the start, so it tests the prefix. Other names,
        // contact.png among them, are left alone.
        if (name.rfind("frame-", 0) == 0 && e.path().extension() == ".png") fs::remove(e.path(), ec);
    }
}

}  // namespace

bool WatchRound(const WatchSettings& s, WatchResult& result, std::string& error) {
    std::vector<uint8_t> text;
    if (!ReadWholeFile(s.source, text)) {
        error = s.source + ": cannot read the file";
        return false;
    }
    CompileOptions options;
    options.renderIcon = false;  // the preview shows the plant itself
    std::vector<uint8_t> file;
    if (!CompileSpecies(std::string(text.begin(), text.end()), s.source, options, file, error)) return false;
    Plant plant;
    std::string reason;
    // On failure the loader's reason is kept, as it is the only hint why compiled bytes were
    // refused.
    if (LoadPlantBytes(file, plant, &reason) != kLoadOk) {
        error = s.source + ": the compiled plant does not load: " + reason;
        return false;
    }
    uint32_t steps = s.steps;
    // The period comes from the compiled plant, so the same --days can give another step count
    // after an edit. With --steps the conversion is skipped.
    if (!s.bySteps && !StepsForDays(s.days, Get(plant, plant_rec::stepPeriod), &steps)) {
        error = s.source + ": --days " + FormatNumber(s.days) + " gives no step count at stepPeriod " +
                std::to_string(Get(plant, plant_rec::stepPeriod));
        return false;
    }
    if (!ApplyCare(plant, s.care, &error)) {
        error = s.source + ": " + error;
        return false;
    }

    FrameOptions frames;
    frames.dir = s.out;
    // 120 steps give a frame every 10, so 12 chunks after the opening frame; 100 steps give 100 /
    // 12 = 8, so 12 full chunks and one of 4. Below 12 steps the division would give 0, which
    // StartFrames refuses, hence 1.
    frames.every = s.every != 0 ? s.every : (steps >= 12 ? steps / 12 : 1);
    frames.screen = s.screen;
    frames.columns = s.columns;
    frames.title = s.title;
    std::error_code ec;
    fs::create_directories(s.out, ec);
    // Runs after the source has compiled and the care was accepted, so a mistake in the source
    // leaves the last good frames in place. It must come before StartFrames, which already writes
    // the first new frame.
    RemoveOldFrames(s.out);
    if (!StartFrames(frames, plant)) {
        error = frames.error;
        return false;
    }
    RandomState random;
    // Seeded again for each round, so every round begins from the same random state.
    SeedRandom(random, s.seed);
    // The return value is not needed: RecordFrame stops the growth only after setting
    // frames.error, which is tested next.
    GrowInChunks(plant, random, steps, frames.every, RecordFrame, &frames);
    if (!frames.error.empty()) {
        error = frames.error;
        return false;
    }

    std::vector<ContactCell> cells;
    for (const auto& fr : frames.frames) cells.push_back({&fr.img, fr.age});
    ContactSheetOptions sheet;
    sheet.columns = s.columns;
    sheet.title = s.title.empty() ? fs::path(s.source).filename().string() : s.title;
    const fs::path final = fs::path(s.out) / "contact.png";
    // The partial file lies in the same folder as the final one, so the rename stays within one
    // file system.
    const fs::path partial = fs::path(s.out) / "contact.png.part";
    if (!WriteContactSheet(cells, sheet, partial.string(), error)) return false;
    fs::rename(partial, final, ec);
    if (ec) {
        // The message is built before the clean-up, because fs::remove overwrites `ec`.
        error = "cannot replace '" + final.string() + "': " + ec.message();
        fs::remove(partial, ec);
        return false;
    }
    result.elements = ElementCount(plant);
    result.frames = frames.frames.size();
    result.age = AgeText(Get(plant, plant_rec::stepPeriod), Get(plant, plant_rec::stepCount));
    return true;
}

int RunWatchCommand(int argc, char** argv) {
    CLI::App app{"Compiles a species source, grows it and writes its frames and DIR/contact.png; then does it "
                 "again each time the source is saved (Ctrl+C ends it).",
                 "plantsim watch"};
    // On Windows, CLI11 would otherwise read an argument that starts with a slash as an option,
    // not as a path.
    app.allow_windows_style_options(false);
    WatchSettings s;
    CareOptions care;
    double interval = 0.25;
    unsigned rounds = 0;
    app.add_option("source", s.source, "species source (.toml)")->required();
    app.add_option("--out", s.out, "folder for the frames and contact.png")->required();
    auto* stepsOpt = app.add_option("--steps", s.steps, "number of growth steps");
    auto* daysOpt = app.add_option("--days", s.days, "days of growth (default 365)");
    stepsOpt->excludes(daysOpt);
    app.add_option("--every", s.every, "steps between frames (default: twelve frames over the run)");
    app.add_option("--seed", s.seed, "seed of the random generator")->capture_default_str();
    care.Add(app);
    app.add_option("--frame-screen", s.screen, "screen size of the frames, WIDTHxHEIGHT")->capture_default_str();
    app.add_option("--sheet-columns", s.columns, "columns of the contact sheet (default: a square grid)");
    app.add_option("--sheet-title", s.title, "a line above the contact sheet (default: the source's name)");
    app.add_option("--poll", interval, "seconds between looks at the source")->capture_default_str()
        ->check(CLI::Range(0.01, 60.0));
    app.add_option("--rounds", rounds, "stop after this many rounds (0: watch until interrupted)");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e);
    }
    // Whether --steps was given cannot be told from its value, since 0 is also the default.
    s.bySteps = stepsOpt->count() > 0;
    s.care = care.Given();

    const auto pause = std::chrono::duration<double>(interval);
    // Taken before the round reads the source, so a save made while the round is running still
    // differs from `seen` and starts another one.
    SourceStamp seen = StampOf(s.source);
    for (unsigned round = 1;; ++round) {
        const auto start = std::chrono::steady_clock::now();
        WatchResult result;
        std::string error;
        const bool made = WatchRound(s, result, error);
        if (made) {
            const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            std::printf("plantsim watch: %s: %zu frames, %s, %d elements (%.1f s)\n",
                        (fs::path(s.out) / "contact.png").string().c_str(), result.frames, result.age.c_str(),
                        static_cast<int>(result.elements), took);
        } else {
            std::printf("plantsim watch: %s\n", error.c_str());
        }
        std::fflush(stdout);
        // With a limit on the rounds, the exit code is that of the last round alone; 0 never ends
        // the loop.
        if (rounds != 0 && round >= rounds) return made ? 0 : 1;
        std::printf("plantsim watch: waiting for changes to %s\n", s.source.c_str());
        std::fflush(stdout);
        // A save changes the time or the size; a source that is gone for a
        // moment (saved by renaming) is waited for.
        for (;;) {
            std::this_thread::sleep_for(pause);
            const SourceStamp now = StampOf(s.source);
            // While the source is missing, `seen` stays as it was. If the file comes back with the
            // same time and size, no new round starts.
            if (now.exists && !(now == seen)) {
                seen = now;
                break;
            }
        }
    }
}
