// The bundled species as people know them, as the renderer draws them:
// the shading of a face never takes it below a dark shade of its own colour
// (the lighting shift is added to the lightness, so a dark colour with a
// strong shift comes out nearly black), and no part of the plant passes
// through the wall or the bottom of its pot.  Each species is grown under
// automatic care and looked at several times over two years.
#include <doctest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/growth/growth.h"
#include "core/growth/random.h"
#include "core/plant/curve.h"
#include "core/plant/plant_file.h"
#include "core/plant/render_records.h"
#include "core/plant/species.h"
#include "tools/plantc/plantc.h"
#include "core/render/raster.h"
#include "core/render/render_plant.h"

namespace {

// The first weeks, then about two months apart for two years.
const int kDays[] = {3, 10, 30, 60, 120, 180, 240, 300, 365, 430, 500, 560, 620, 690, 750};

std::vector<std::string> SpeciesNames() {
    std::vector<std::string> out;
    for (const auto& f : std::filesystem::directory_iterator(VDX_SPECIES_SOURCE_DIR))
        if (f.path().extension() == ".toml") out.push_back(f.path().stem().string());
    std::sort(out.begin(), out.end());
    return out;
}

Plant LoadSpecies(const std::string& name) {
    std::ifstream in(std::string(VDX_SPECIES_SOURCE_DIR) + "/" + name + ".toml", std::ios::binary);
    REQUIRE_MESSAGE(in, name);
    std::stringstream ss;
    ss << in.rdbuf();
    CompileOptions options;
    options.renderIcon = false;
    std::vector<uint8_t> bytes;
    std::string error;
    REQUIRE_MESSAGE(CompileSpecies(ss.str(), name + ".toml", options, bytes, error), error);
    Plant p;
    REQUIRE_MESSAGE(LoadPlantBytes(bytes, p, &error) == kLoadOk, error);
    Put(p, plant_rec::flags, Get(p, plant_rec::flags) | plantflag::autoCare);
    return p;
}

uint32_t Word(const Plant& p, std::size_t offset, std::size_t index) {
    return RecordWord(p.record.data(), offset, index);
}

uint32_t AppearanceOf(const Plant& p, const uint8_t* e) {
    SpeciesView model = GrowthModelOf(p, ElementTypeOf(p, Get(e, element_rec::type)));
    return static_cast<uint32_t>(model[growth_model_rec::appearance]);
}

uint32_t CurveIndex(double v, uint32_t count) {
    if (!(v >= 1.0)) return 0;
    return v >= static_cast<double>(count - 1) ? count - 1 : static_cast<uint32_t>(v);
}

// The shape the renderer draws for element e now (0: none).
uint32_t ShapeOf(const Plant& p, const uint8_t* e) {
    const uint32_t a = AppearanceOf(p, e);
    const uint32_t columns = Word(p, a, appearance_rec::columns), rows = Word(p, a, appearance_rec::rows);
    if (columns == 0 || rows == 0) return 0;
    const uint8_t* base = p.record.data();
    const uint32_t column =
        CurveIndex(EvalCurve(base, DescriptorAt(base, a, appearance_rec::columnByGrowth), Get(e, element_rec::growth)), columns);
    const uint32_t row =
        CurveIndex(EvalCurve(base, DescriptorAt(base, a, appearance_rec::rowByWater), Get(e, element_rec::waterState)), rows);
    return Word(p, a, appearance_rec::shapes + static_cast<std::size_t>(row) * columns + column);
}

// Calls f(face offset) for every face of a shape.
template <class F>
void ForEachFace(const Plant& p, uint32_t shape, F f) {
    std::size_t face = shape + 4 * shape_rec::faces;
    for (uint32_t k = 0; k < Word(p, shape, shape_rec::faceCount); ++k) {
        f(static_cast<uint32_t>(face));
        face += 4 * (face_rec::refs + Word(p, static_cast<uint32_t>(face), face_rec::refCount));
    }
}

// Whether a material's fill reads one of the user's colours (pot, saucer).
bool UserColoured(const Plant& p, uint32_t material) {
    for (std::size_t k = material_rec::fill1Front; k <= material_rec::fill3High; ++k) {
        const uint32_t r = Word(p, material, k);
        for (uint32_t j = 0; j < Word(p, r, ramp::count); ++j)
            if (p.record[Word(p, r, ramp::entries + j)] >= usercolour::firstIndex) return true;
    }
    return false;
}

bool DrawsUserColours(const Plant& p, uint32_t appearance) {
    const uint32_t n = Word(p, appearance, appearance_rec::columns) * Word(p, appearance, appearance_rec::rows);
    for (uint32_t s = 0; s < n; ++s) {
        bool found = false;
        ForEachFace(p, Word(p, appearance, appearance_rec::shapes + s),
                    [&](uint32_t face) { found = found || UserColoured(p, Word(p, face, face_rec::material)); });
        if (found) return true;
    }
    return false;
}

std::set<uint32_t> Appearances(const Plant& p) {
    std::set<uint32_t> out;
    for (int32_t i = 1; i < ElementCount(p); ++i) out.insert(AppearanceOf(p, ElementAt(p, i)));
    return out;
}

void GrowTo(Plant& p, RandomState& r, int days) {
    const int64_t want = static_cast<int64_t>(days) * 86400 / Get(p, plant_rec::stepPeriod);
    const int64_t now = std::max<int32_t>(0, Get(p, plant_rec::stepCount));
    if (want > now) GrowthStep(p, r, static_cast<uint32_t>(want - now));
}

struct Snapshot {
    int day;
    Plant plant;
};

// The species grown under automatic care, at each of kDays (grown once for
// both test cases).
const std::vector<Snapshot>& Grown(const std::string& name) {
    static std::map<std::string, std::vector<Snapshot>> cache;
    auto it = cache.find(name);
    if (it != cache.end()) return it->second;
    Plant p = LoadSpecies(name);
    RandomState r;
    SeedRandom(r, 17);
    std::vector<Snapshot> out;
    for (int day : kDays) {
        GrowTo(p, r, day);
        out.push_back(Snapshot{day, p});
    }
    return cache[name] = std::move(out);
}

// ---------------------------------------------------------------------------
// Shading.

void KeepFill(void* context, const RenderPoint*, const uint8_t*, int32_t, uint32_t fill, uint32_t) {
    static_cast<std::vector<uint32_t>*>(context)->push_back(fill);
}

std::vector<uint32_t> FaceFills(Plant p) {
    std::vector<uint32_t> fills;
    DrawTarget t{};
    t.context = &fills;
    t.begin = [](void*, int32_t, int32_t) { return true; };
    t.polygon = [](void*, const RenderPoint*, int32_t, uint32_t) {};
    t.segment = [](void*, RenderPoint, RenderPoint, uint32_t) {};
    t.pixel = [](void*, RenderPoint, uint32_t) {};
    t.face = KeepFill;
    RenderParams params;
    params.screenWidth = 800;
    params.screenHeight = 600;
    params.pixelsPerUnit = Get(p, plant_rec::unitHeight) * 600.0;
    RenderRect rect{};
    // Nothing but the pot above the soil (a resting bulb): no faces.
    const int32_t result = RenderPlant(p, params, t, &rect);
    REQUIRE((result == kRenderDone || result == kRenderNothing));
    return fills;
}

double Lightness(uint32_t c) {
    const int r = c & 0xFF, g = c >> 8 & 0xFF, b = c >> 16 & 0xFF;
    return (std::max({r, g, b}) + std::min({r, g, b})) / 510.0;
}

// ---------------------------------------------------------------------------
// The pot: its outer surface as a radius by height, and its soil, in the
// pot's own units (its extents are 1 along its axes).

struct Pot {
    const uint8_t* e = nullptr;
    double zLow = 0, zRim = 0;
    std::vector<double> radius;  // outer radius at zLow + k * step
    double step = 0;
    double soilZ = 0, soilRadius = 0;  // the soil's lowest surface point, its radius

    double RadiusAt(double z) const {
        const double k = (z - zLow) / step;
        if (k < 0 || k > static_cast<double>(radius.size() - 1)) return 0;
        const std::size_t i = static_cast<std::size_t>(k);
        return std::max(radius[i], radius[std::min(i + 1, radius.size() - 1)]);
    }
};

Vec3 VertexUnits(const Plant& p, uint32_t shape, uint32_t index) {
    const double unit = Word(p, shape, shape_rec::unit);
    const uint8_t* v = p.record.data() + Word(p, shape, shape_rec::vertexList) + shape_rec::vertexBytes * index;
    return Vec3{LoadAt<int32_t>(v) / unit, LoadAt<int32_t>(v + 4) / unit, LoadAt<int32_t>(v + 8) / unit};
}

uint32_t RefIndex(const Plant& p, uint32_t face, uint32_t k) { return Word(p, face, face_rec::refs + k) & face_rec::indexMask; }

bool FindPot(const Plant& p, Pot& pot) {
    for (int32_t i = 1; i < ElementCount(p); ++i) {
        const uint8_t* e = ElementAt(p, i);
        if (!DrawsUserColours(p, AppearanceOf(p, e))) continue;
        const uint32_t shape = ShapeOf(p, e);
        if (shape == 0) continue;
        pot.e = e;
        pot.zLow = 1e9, pot.zRim = -1e9;
        pot.soilZ = 1e9;
        ForEachFace(p, shape, [&](uint32_t face) {
            const bool soil = !UserColoured(p, Word(p, face, face_rec::material));
            for (uint32_t k = 0; k < Word(p, face, face_rec::refCount); ++k) {
                const Vec3 v = VertexUnits(p, shape, RefIndex(p, face, k));
                if (soil) {
                    pot.soilZ = std::min(pot.soilZ, v.z);
                    pot.soilRadius = std::max(pot.soilRadius, std::hypot(v.x, v.y));
                } else {
                    pot.zLow = std::min(pot.zLow, v.z), pot.zRim = std::max(pot.zRim, v.z);
                }
            }
        });
        if (pot.soilZ > pot.zRim) pot.soilZ = pot.zRim;
        constexpr int kLevels = 400;
        pot.step = (pot.zRim - pot.zLow) / kLevels;
        pot.radius.assign(kLevels + 1, 0.0);
        ForEachFace(p, shape, [&](uint32_t face) {
            const uint32_t n = Word(p, face, face_rec::refCount);
            const bool soil = !UserColoured(p, Word(p, face, face_rec::material));
            for (uint32_t k = 0; k < n; ++k) {
                const Vec3 a = VertexUnits(p, shape, RefIndex(p, face, k));
                const Vec3 b = VertexUnits(p, shape, RefIndex(p, face, (k + 1) % n));
                if (soil) continue;
                for (int s = 0; s <= 64; ++s) {
                    const double t = s / 64.0;
                    const double x = a.x + (b.x - a.x) * t, y = a.y + (b.y - a.y) * t, z = a.z + (b.z - a.z) * t;
                    const std::size_t level = static_cast<std::size_t>(std::lround((z - pot.zLow) / pot.step));
                    if (level < pot.radius.size()) pot.radius[level] = std::max(pot.radius[level], std::hypot(x, y));
                }
            }
        });
        // Fill levels that no sample met from their neighbours below.
        for (std::size_t k = 1; k < pot.radius.size(); ++k)
            if (pot.radius[k] == 0) pot.radius[k] = pot.radius[k - 1];
        return true;
    }
    return false;
}

// A point of plant space in the pot's units.
Vec3 InPot(const Pot& pot, const Vec3& w) {
    const Vec3 pos = Get(pot.e, element_rec::position);
    const Vec3 d{w.x - pos.x, w.y - pos.y, w.z - pos.z};
    auto along = [&](const Vec3& axis, double extent) {
        return (d.x * axis.x + d.y * axis.y + d.z * axis.z) / extent;
    };
    return Vec3{along(Get(pot.e, element_rec::axisX), Get(pot.e, element_rec::extentX)),
                along(Get(pot.e, element_rec::axisY), Get(pot.e, element_rec::extentY)),
                along(Get(pot.e, element_rec::axisZ), Get(pot.e, element_rec::extentZ))};
}

// Inside the pot's wall, its rim or its bottom.  The soil inside the wall
// is left out: bases, bulbs and crowns sit in it.
bool ThroughPot(const Pot& pot, const Vec3& q) {
    constexpr double kTolerance = 0.01;
    if (q.z < pot.zLow || q.z > pot.zRim - kTolerance) return false;
    const double r = std::hypot(q.x, q.y);
    if (r >= pot.RadiusAt(q.z) - kTolerance) return false;
    const bool inSoil = r < pot.soilRadius && q.z >= pot.zLow + 0.05 * (pot.zRim - pot.zLow);
    return !inSoil;
}

Vec3 World(const uint8_t* e, const Vec3& local) {
    const Vec3 ax = Get(e, element_rec::axisX), ay = Get(e, element_rec::axisY), az = Get(e, element_rec::axisZ), pos = Get(e, element_rec::position);
    const double x = local.x * Get(e, element_rec::extentX), y = local.y * Get(e, element_rec::extentY),
                 z = local.z * Get(e, element_rec::extentZ);
    return Vec3{x * ax.x + y * ay.x + z * az.x + pos.x, x * ax.y + y * ay.y + z * az.y + pos.y,
                x * ax.z + y * ay.z + z * az.z + pos.z};
}

}  // namespace

TEST_CASE("shading keeps every face of the bundled species a shade of its own colour") {
    for (const std::string& name : SpeciesNames()) {
        CAPTURE(name);
        for (const Snapshot& snap : Grown(name)) {
            CAPTURE(snap.day);
            const Plant& p = snap.plant;
            // The pot's colours are the user's choice: leave the pot out.
            Plant lit = p;
            for (uint32_t a : Appearances(lit))
                if (DrawsUserColours(lit, a)) StoreAt<uint32_t>(lit.record.data() + a + 4 * appearance_rec::columns, 0);
            // The same faces without the lighting shift: each face's own colour.
            Plant unlit = lit;
            for (uint32_t a : Appearances(unlit))
                StoreAt<uint32_t>(unlit.record.data() + a + 4 * (appearance_rec::lightByAngle + 2), 0);
            const std::vector<uint32_t> shaded = FaceFills(lit), own = FaceFills(unlit);
            REQUIRE(shaded.size() == own.size());
            int darkest = -1;
            double worst = 1.0;
            for (std::size_t i = 0; i < shaded.size(); ++i) {
                const double ratio = Lightness(shaded[i]) / std::max(Lightness(own[i]), 1e-9);
                if (ratio < worst) worst = ratio, darkest = static_cast<int>(i);
            }
            if (darkest < 0) continue;
            CAPTURE(darkest);
            CAPTURE(Lightness(shaded[darkest]));
            CAPTURE(Lightness(own[darkest]));
            // Half the lightness, less a step of rounding.
            CHECK(Lightness(shaded[darkest]) >= 0.5 * Lightness(own[darkest]) - 1.0 / 255);
        }
    }
}

TEST_CASE("no part of the bundled species passes through its pot") {
    for (const std::string& name : SpeciesNames()) {
        CAPTURE(name);
        for (const Snapshot& snap : Grown(name)) {
            CAPTURE(snap.day);
            const Plant& p = snap.plant;
            Pot pot;
            REQUIRE(FindPot(p, pot));
            for (int32_t i = 1; i < ElementCount(p); ++i) {
                const uint8_t* e = ElementAt(p, i);
                if (e == pot.e) continue;
                const uint32_t shape = ShapeOf(p, e);
                if (shape == 0 || DrawsUserColours(p, AppearanceOf(p, e))) continue;
                // A part on its way out (a death trend under way) may collapse.
                if (Get(e, element_rec::waterTrend) != 0 || Get(e, element_rec::fertilizerTrend) != 0) continue;
                bool through = false;
                Vec3 where{};
                // The faces' edges, densely sampled.
                ForEachFace(p, shape, [&](uint32_t face) {
                    const uint32_t n = Word(p, face, face_rec::refCount);
                    for (uint32_t k = 0; k < n && !through; ++k) {
                        const Vec3 a = InPot(pot, World(e, VertexUnits(p, shape, RefIndex(p, face, k))));
                        const Vec3 b = InPot(pot, World(e, VertexUnits(p, shape, RefIndex(p, face, (k + 1) % n))));
                        if (std::min(a.z, b.z) > pot.zRim) continue;  // above the rim all along
                        const double length = std::hypot(b.x - a.x, b.y - a.y, b.z - a.z);
                        const int samples = std::max(8, static_cast<int>(length / 0.01));  // a wall is 0.03 or more thick
                        for (int s = 0; s <= samples && !through; ++s) {
                            const double t = static_cast<double>(s) / samples;
                            const Vec3 q{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
                            if (ThroughPot(pot, q)) through = true, where = q;
                        }
                    }
                });
                CAPTURE(i);
                CAPTURE(where.x);
                CAPTURE(where.y);
                CAPTURE(where.z);
                CAPTURE(std::hypot(where.x, where.y));
                CAPTURE(pot.RadiusAt(where.z));
                CAPTURE(pot.soilZ);
                CAPTURE(pot.soilRadius);
                CHECK_FALSE(through);
            }
        }
    }
}
