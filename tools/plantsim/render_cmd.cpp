/*
 * Draws a plant into a software image and saves it as a PNG, either once for the render command or
 * repeatedly while a plant grows. The command goes from options to loading, RenderPlant, the PNG
 * and the optional JSON list, and stops at the first failure. For a growing plant, StartFrames
 * must succeed first, because it sets the frame size and records the opening frame; RecordFrame
 * then adds one frame per chunk, and FinishFrames lays them out on a sheet. The frames and the
 * last error text are shared through FrameOptions.
 */
#include "tools/plantsim/render_cmd.h"
#include "tools/plantsim/contact.h"

#include <cairo.h>
#include <png.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "core/plant/plant_file.h"
#include "tools/plantsim/plantsim_core.h"

namespace {

// Returns 0 to go on, -1 when CLI11 has ended the run successfully (as after --help), and 2 for
// bad options. The -1 keeps a finished help request apart from "go on"; the caller turns it into
// exit code 0.
int ParseRenderArgs(CLI::App& app, int argc, char** argv) {
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? -1 : 2;
    }
    return 0;
}

// The software target plus the faces of the draw list.
struct ListTarget {
    SoftImage img;
    nlohmann::json faces = nlohmann::json::array();
    // Set this before MakeListTarget, which reads it once to decide whether faces are collected.
    bool wantFaces = false;
};

// The callbacks are plain function pointers and cannot capture, so each one gets the ListTarget
// back from `context`. The target holds only a pointer to `t`, which must outlive the render.
DrawTarget MakeListTarget(ListTarget& t) {
    DrawTarget d{};
    d.context = &t;
    d.begin = [](void* c, int32_t w, int32_t h) { return RasterBegin(static_cast<ListTarget*>(c)->img, w, h); };
    d.polygon = [](void* c, const RenderPoint* p, int32_t n, uint32_t col) {
        RasterPolygon(static_cast<ListTarget*>(c)->img, p, n, col);
    };
    d.segment = [](void* c, RenderPoint a, RenderPoint b, uint32_t col) {
        RasterSegment(static_cast<ListTarget*>(c)->img, a, b, col);
    };
    d.pixel = [](void* c, RenderPoint p, uint32_t col) { RasterPixel(static_cast<ListTarget*>(c)->img, p, col); };
    // Without a draw list the face callback stays null from the `{}` initialisation, and no JSON
    // is built.
    if (t.wantFaces)
        d.face = [](void* c, const RenderPoint* p, const uint8_t* f, int32_t n, uint32_t fill, uint32_t edge) {
            nlohmann::json points = nlohmann::json::array(), flags = nlohmann::json::array();
            for (int32_t k = 0; k < n; ++k) {
                // Points and flags stay parallel: entry k of both arrays belongs to the same
                // point, each point being an [x, y] pair.
                points.push_back({p[k].x, p[k].y});
                flags.push_back(f[k]);
            }
            static_cast<ListTarget*>(c)->faces.push_back(
                {{"fill", fill}, {"edge", edge}, {"points", std::move(points)}, {"flags", std::move(flags)}});
        };
    return d;
}

const char* RenderFailureText(int32_t result) {
    switch (result) {
        case kRenderNothing: return "no element of the plant has anything to draw";
        case kRenderNoImage: return "the image would have no usable size";
        case kRenderNoMemory: return "not enough memory for the render";
        case kRenderStopped: return "the render was stopped";
        default: return "the render failed";
    }
}

RenderParams ParamsFor(const Plant& p, int32_t width, int32_t height) {
    RenderParams r;
    r.screenWidth = width;
    r.screenHeight = height;
    // The scale follows the screen height alone: a unitHeight of 0.01 on a 768 high screen gives
    // 7.68 pixels per unit, and a wider screen changes nothing here.
    r.pixelsPerUnit = Get(p, plant_rec::unitHeight) * static_cast<double>(height);
    return r;
}

}  // namespace

bool ParseScreenSize(const std::string& text, int32_t* width, int32_t* height) {
    unsigned w = 0, h = 0;
    char x = 0, extra = 0;
    // Exactly three items must match: "1024x768" gives 3, "1024" gives 1, and "1024x768px" gives 4
    // because `extra` picks up the trailing p.
    if (std::sscanf(text.c_str(), "%u%c%u%c", &w, &x, &h, &extra) != 3 || (x != 'x' && x != 'X')) return false;
    // The outputs are written only after this test, so a refused text leaves the caller's width
    // and height as they were.
    if (w < 1 || h < 1 || w > 65535 || h > 65535) return false;
    *width = static_cast<int32_t>(w);
    *height = static_cast<int32_t>(h);
    return true;
}

// Uses the same parameters as the render command but draws straight into `img`, with no face list.
// Returns RenderPlant's result code, which the caller must compare with kRenderDone before using
// the image.
int32_t RenderSoftware(Plant& p, int32_t width, int32_t height, SoftImage& img, RenderRect& rect) {
    return RenderPlant(p, ParamsFor(p, width, height), SoftwareTarget(&img), &rect);
}

bool WriteImagePng(const std::string& path, const SoftImage& img) {
    if (img.width <= 0 || img.height <= 0) return false;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr) {
        // Either pointer may still be null here; libpng's destroy function accepts that.
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    // One row of RGBA bytes, reused for every line of the image.
    std::vector<uint8_t> row(static_cast<std::size_t>(img.width) * 4);
    // libpng reports errors by longjmp; nothing with a destructor is
    // created between here and the end of the writing.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(img.width), static_cast<png_uint_32>(img.height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int32_t y = 0; y < img.height; ++y) {
        // The product is formed in size_t because y * width can pass the int32_t limit on a large
        // image.
        const uint32_t* src = img.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(img.width);
        for (int32_t x = 0; x < img.width; ++x) {
            // The top byte is dropped first, so it affects neither the colour nor the test for
            // black. 0xFF0000 becomes 255, 0, 0, 255, while 0x000001 is not black and stays
            // opaque.
            const uint32_t px = src[x] & 0xFFFFFF;
            uint8_t* d = row.data() + 4 * static_cast<std::size_t>(x);
            d[0] = static_cast<uint8_t>(px >> 16);
            d[1] = static_cast<uint8_t>(px >> 8);
            d[2] = static_cast<uint8_t>(px);
            d[3] = px == 0 ? 0 : 255;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    // fclose flushes the remaining bytes, so a full disk may show up only here.
    return std::fclose(f) == 0;
}

// Exit codes: 0 for success or help, 2 for bad options, 1 when loading, rendering or writing
// fails.
int RunRenderCommand(int argc, char** argv) {
    CLI::App app{"Renders a plant file as the desktop would show it and writes the image as a PNG.",
                 "plantsim render"};
    std::string inPath, outPath, screen = "1024x768", listPath;
    app.add_option("plant", inPath, "plant file (.plt)")->required();
    app.add_option("-o,--output", outPath, "PNG file to write")->required();
    app.add_option("--screen", screen, "screen size WIDTHxHEIGHT")->capture_default_str();
    app.add_option("--drawlist", listPath, "JSON file to write the faces to, in drawing order");
    if (int rc = ParseRenderArgs(app, argc, argv)) return rc < 0 ? 0 : rc;
    int32_t width = 0, height = 0;
    if (!ParseScreenSize(screen, &width, &height)) {
        std::fprintf(stderr, "plantsim render: --screen wants WIDTHxHEIGHT, for example 1024x768 (got '%s')\n",
                     screen.c_str());
        return 2;
    }
    Plant plant;
    std::string reason;
    const int32_t loaded = LoadPlantFromPath(inPath, plant, &reason);
    if (loaded != kLoadOk) {
        std::fprintf(stderr, "plantsim: cannot load plant file '%s': %s (error code %d)\n", inPath.c_str(),
                     reason.empty() ? "loading failed" : reason.c_str(), static_cast<int>(loaded));
        return 1;
    }
    ListTarget t;
    t.wantFaces = !listPath.empty();
    RenderRect rect{};
    // Renders the loaded plant itself, not a copy, because the clamped plantScale is read back
    // from it below.
    const int32_t result = RenderPlant(plant, ParamsFor(plant, width, height), MakeListTarget(t), &rect);
    if (result != kRenderDone) {
        std::fprintf(stderr, "plantsim render: nothing written for '%s': %s\n", inPath.c_str(),
                     RenderFailureText(result));
        return 1;
    }
    if (!WriteImagePng(outPath, t.img)) {
        std::fprintf(stderr, "plantsim render: cannot write '%s'\n", outPath.c_str());
        return 1;
    }
    // Must follow the render; read earlier, this would be the scale stored in the file.
    const double scale = Get(plant, plant_rec::plantScale);
    if (!listPath.empty()) {
        nlohmann::json list = {{"plantScale", scale},
                               {"rect", {rect.left, rect.top, rect.right, rect.bottom}},
                               {"faces", std::move(t.faces)}};
        std::ofstream out(listPath, std::ios::binary);
        out << list.dump() << '\n';
        // Closing flushes the buffer, so the test that follows also sees errors from the last
        // write.
        out.close();
        if (!out) {
            std::fprintf(stderr, "plantsim render: cannot write '%s'\n", listPath.c_str());
            return 1;
        }
    }
    std::printf("plantScale: %s\n", FormatNumber(scale).c_str());
    std::printf("rect: %d %d %d %d\n", static_cast<int>(rect.left), static_cast<int>(rect.top),
                static_cast<int>(rect.right), static_cast<int>(rect.bottom));
    // Output that cannot be delivered, to a closed pipe for example, counts as a failure.
    return std::fflush(stdout) == 0 ? 0 : 1;
}

// --- frames -------------------------------------------------------------------

void AddFrameOptions(CLI::App& app, FrameOptions& f) {
    app.add_option("--frames", f.dir, "folder for a PNG every --every steps and a contact sheet");
    app.add_option("--every", f.every, "steps between frames (with --frames)");
    app.add_option("--frame-screen", f.screen, "screen size of the frames, WIDTHxHEIGHT")->capture_default_str();
    app.add_option("--sheet-columns", f.columns, "columns of the contact sheet (default: a square grid)");
    app.add_option("--sheet-title", f.title, "a line of text above the contact sheet");
}

namespace {

// Adds one entry for the plant's present state. Returns false only when a PNG cannot be written,
// with the reason in f.error; a render that draws nothing still adds an entry.
bool AddFrame(FrameOptions& f, const Plant& grown) {
    Plant copy = grown;  // the render clamps plantScale; the grown plant stays as it is
    FrameOptions::Frame fr;
    RenderRect rect{};
    const int32_t result = RenderSoftware(copy, f.width, f.height, fr.img, rect);
    // Name and age come from the plant's own step count, not from the steps of this run: a
    // stepCount of 120 gives frame-000120.png. The zero padding keeps the names in step order when
    // sorted.
    const int32_t count = Get(grown, plant_rec::stepCount);
    char name[64];
    std::snprintf(name, sizeof name, "frame-%06u.png", static_cast<unsigned>(count));
    fr.file = (std::filesystem::path(f.dir) / name).string();
    fr.age = AgeText(Get(grown, plant_rec::stepPeriod), count);
    if (result == kRenderDone) {
        if (!WriteImagePng(fr.file, fr.img)) {
            f.error = "cannot write '" + fr.file + "'";
            return false;
        }
    } else {
        fr.img = SoftImage{};  // nothing to draw yet: an empty cell on the sheet
    }
    f.frames.push_back(std::move(fr));
    return true;
}

}  // namespace

bool StartFrames(FrameOptions& f, const Plant& p) {
    // An empty folder name means frames are off, which is a success.
    if (f.dir.empty()) return true;
    if (f.every == 0) {
        f.error = "--frames needs --every K (K > 0)";
        return false;
    }
    // Fills f.width and f.height, which every later frame uses, so it has to come before AddFrame.
    if (!ParseScreenSize(f.screen, &f.width, &f.height)) {
        f.error = "--frame-screen wants WIDTHxHEIGHT";
        return false;
    }
    std::error_code ec;
    std::filesystem::create_directories(f.dir, ec);
    // This test decides, not the result of create_directories: a folder that was already there is
    // fine.
    if (!std::filesystem::is_directory(f.dir, ec)) {
        f.error = "cannot create the folder '" + f.dir + "'";
        return false;
    }
    return AddFrame(f, p);
}

// `context` must be the FrameOptions that StartFrames prepared. A false return makes GrowInChunks
// stop, and f.error then tells why.
bool RecordFrame(void* context, const Plant& p, uint32_t) {
    return AddFrame(*static_cast<FrameOptions*>(context), p);
}

bool FinishFrames(FrameOptions& f) {
    if (f.dir.empty() || f.frames.empty()) return true;
    std::vector<ContactCell> cells;
    cells.reserve(f.frames.size());
    // The cells point at the images inside f.frames, so that vector must not change until the
    // sheet is written.
    for (const auto& fr : f.frames) cells.push_back({&fr.img, fr.age});
    ContactSheetOptions options;
    options.columns = f.columns;
    options.title = f.title;
    return WriteContactSheet(cells, options, (std::filesystem::path(f.dir) / "contact.png").string(), f.error);
}
