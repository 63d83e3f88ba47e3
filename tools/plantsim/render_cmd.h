// plantsim's pictures: `plantsim render` (a PNG of the plant image, the
// clamped scale and rectangle, optionally the draw list as JSON) and the
// frames of `plantsim grow --frames DIR --every K` (a PNG every K steps and
// a contact sheet with the plant's age under each frame).
#pragma once

#include <CLI.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include "core/plant/plant_record.h"
#include "core/render/raster.h"
#include "core/render/render_plant.h"

int RunRenderCommand(int argc, char** argv);

// Parses "WxH" (both 1..65535).
bool ParseScreenSize(const std::string& text, int32_t* width, int32_t* height);

// Renders `p` as the host would on a screen of width x height.  The plant's
// plantScale is clamped as in a render.
int32_t RenderSoftware(Plant& p, int32_t width, int32_t height, SoftImage& img, RenderRect& rect);

// A PNG of the image: every pure black pixel fully transparent, every other
// pixel opaque.  False when the file cannot be written.
bool WriteImagePng(const std::string& path, const SoftImage& img);

// --frames for `plantsim grow`.
struct FrameOptions {
    std::string dir;
    uint32_t every = 0;
    std::string screen = "1024x768";
    int columns = 0;    // of the contact sheet; 0: a square grid
    std::string title;  // above the contact sheet
    int32_t width = 1024, height = 768;
    struct Frame {
        std::string file;
        std::string age;
        SoftImage img;
    };
    std::vector<Frame> frames;
    std::string error;
};

// Adds --frames, --every and --frame-screen to the grow command.
void AddFrameOptions(CLI::App& app, FrameOptions& f);
// Checks the options and renders the first frame (the plant as loaded).
bool StartFrames(FrameOptions& f, const Plant& p);
// A chunk hook for GrowInChunks: renders a copy of the plant as a frame.
bool RecordFrame(void* context, const Plant& p, uint32_t done);
// Writes the contact sheet (DIR/contact.png).
bool FinishFrames(FrameOptions& f);
