// `plantsim watch`: a live preview for species authors.  Compiles a species
// source, grows it, writes the frames and a contact sheet, and does it all
// again each time the source changes.
#pragma once

#include <cstdint>
#include <string>

#include "tools/plantsim/plantsim_core.h"

int RunWatchCommand(int argc, char** argv);

struct WatchSettings {
    std::string source;  // species source (.toml)
    std::string out;     // folder for the frames and contact.png
    bool bySteps = false;
    uint32_t steps = 0;
    double days = 365;
    uint32_t every = 0;  // steps between frames; 0: twelve frames over the run
    uint32_t seed = 1;
    CareSettings care;
    std::string screen = "1024x768";
    int columns = 0;
    std::string title;
};

struct WatchResult {
    int32_t elements = 0;   // at the end of the run
    std::size_t frames = 0;
    std::string age;        // of the plant at the end
};

// One round: reads and compiles the source, grows the plant and writes
// OUT/frame-*.png and OUT/contact.png (the sheet replaced in one move, so a
// viewer never sees half of one).  False with `error` set otherwise; a
// compile error reads "FILE:LINE: what".
bool WatchRound(const WatchSettings& s, WatchResult& result, std::string& error);
