// plantsim render: the PNG (transparent black), the printed scale and
// rectangle, and the draw list JSON; the screen size option.
#include <doctest.h>

#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/plant/plant_file.h"
#include "tools/plantsim/render_cmd.h"
#include "tests/core/render/render_fixture.h"

namespace {

// The process id keeps test programs running at the same time out of each other's files. Repeated
// calls in one process return the same directory, since create_directories accepts one that
// already exists.
std::filesystem::path TempDir() {
    auto d = std::filesystem::temp_directory_path() / ("vdx-render-" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    return d;
}

// RGBA rows of a PNG, or empty.
std::vector<uint8_t> ReadPng(const std::string& path, int& w, int& h) {
    // libpng's simplified API needs the struct zeroed and the version set before the read begins.
    // If the read cannot begin, w and h keep the caller's values.
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    std::vector<uint8_t> out;
    if (!png_image_begin_read_from_file(&img, path.c_str())) return out;
    // The format must be chosen before PNG_IMAGE_SIZE, which derives the buffer size from it: four
    // bytes per pixel, so a 202 x 202 picture takes 163216 bytes.
    img.format = PNG_FORMAT_RGBA;
    out.resize(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, out.data(), 0, nullptr)) out.clear();
    w = static_cast<int>(img.width);
    h = static_cast<int>(img.height);
    return out;
}

// Taking args by value gives the command writable strings that live until it returns. argv has no
// closing null pointer, so only argc marks its end.
int Run(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    return RunRenderCommand(static_cast<int>(argv.size()), argv.data());
}

}  // namespace

TEST_CASE("ParseScreenSize") {
    int32_t w = 0, h = 0;
    CHECK(ParseScreenSize("1024x768", &w, &h));
    CHECK(w == 1024);
    CHECK(h == 768);
    // The cases cover absent numbers, zero and negative sizes, a third number, a width that is too
    // large and a wrong separator. "0x10" is a zero width here, not a hexadecimal number.
    for (const char* bad : {"", "1024", "1024x", "x768", "0x10", "10x0", "1024x768x2", "-5x7", "70000x10", "12*12"})
        CHECK_FALSE(ParseScreenSize(bad, &w, &h));
}

TEST_CASE("plantsim render writes the PNG and the draw list") {
    // One square 2 x 2 units, unitHeight 0.1 on a 1000 x 1000 screen: 100
    // pixels per unit, anchor (500, 800).
    PlantBuilder b;
    int32_t gm = 0;
    const int32_t type = StartRenderPlant(b, &gm);
    SetField(b, plant_rec::unitHeight, 0.1);
    SetField(b, plant_rec::maxWidth, 1.0);
    SetField(b, plant_rec::maxHeight, 1.0);
    const Desc zero = ConstDesc(b, 0.0);
    const uint32_t ramp = AppendRamp(b, zero, {AppendColour(b, 200, 100, 50)});
    const uint32_t mat = AppendPlainMaterial(b, ramp, ramp, zero, zero);
    // The square lies in the plane x = 0, with y running right and z up on the screen. At 100
    // pixels per unit its sides, y from -1 to 1 and z from 0 to 2, become 200 pixels each.
    const uint32_t shape = AppendShape(b, 1, {{0, -1, 0}, {0, 1, 0}, {0, 1, 2}, {0, -1, 2}},
                                       {{mat, {Ref(0, 1), Ref(1, 0), Ref(2, 2), Ref(3, 0)}}});
    AppearanceFields a;
    a.column = a.row = a.light = a.edge = zero;
    a.shapes = {shape};
    a.grid = {0, 0, 0, 0};
    SetGrowthModelAppearance(b, gm, static_cast<int32_t>(AppendAppearance(b, a)));
    SetCapacities(b, 1, 4);
    AddDrawnElement(b, type, {0, 0, 0}, {1, 1, 1});
    const auto dir = TempDir();
    const std::string plt = (dir / "square.plt").string(), png = (dir / "square.png").string(),
                      list = (dir / "square.json").string();
    const std::vector<uint8_t> file = BuildPlantFile(b);
    REQUIRE(WriteFileReplacing(plt, file) == 0);

    REQUIRE(Run({"render", plt, "-o", png, "--screen", "1000x1000", "--drawlist", list}) == 0);
    int w = 0, h = 0;
    const std::vector<uint8_t> rgba = ReadPng(png, w, h);
    // The size follows from the rectangle checked below: 601 - 399 = 202. The outline covers 0 to
    // 200 inclusive, which leaves row and column 201 unpainted.
    REQUIRE(w == 202);
    REQUIRE(h == 202);
    auto at = [&](int x, int y) { return &rgba[static_cast<std::size_t>((y * w + x) * 4)]; };
    CHECK(at(100, 100)[3] == 255);
    CHECK(at(201, 201)[3] == 0);  // black margin: transparent
    CHECK(at(201, 201)[0] == 0);

    std::ifstream in(list);
    const nlohmann::json j = nlohmann::json::parse(in);
    CHECK(j["plantScale"].get<double>() == 1.0);
    CHECK(j["rect"] == nlohmann::json({399, 599, 601, 801}));
    REQUIRE(j["faces"].size() == 1);
    const auto& f = j["faces"][0];
    CHECK(f["points"] == nlohmann::json({{0, 200}, {200, 200}, {200, 0}, {0, 0}}));
    // These are the flags given to Ref above, in the same order as the points.
    CHECK(f["flags"] == nlohmann::json({1, 0, 2, 0}));
    // The colour is taken from the draw list and compared with the PNG, so the test does not
    // depend on how shading changes 200, 100, 50. Red is in the lowest byte of fill, while the PNG
    // stores it first.
    const uint32_t fill = f["fill"].get<uint32_t>();
    CHECK(at(100, 100)[0] == (fill & 0xFF));  // red of the Windows colour value
    CHECK(at(100, 100)[2] == (fill >> 16 & 0xFF));
    CHECK(f["edge"].get<uint32_t>() != 0u);

    // The file itself is not changed by rendering.
    std::vector<uint8_t> after;
    REQUIRE(ReadWholeFile(plt, after));
    CHECK(after == file);

    // A malformed option value returns 2, a plant file that cannot be read returns 1.
    CHECK(Run({"render", plt, "-o", png, "--screen", "big"}) == 2);
    CHECK(Run({"render", (dir / "missing.plt").string(), "-o", png}) == 1);
    std::filesystem::remove_all(dir);
}
