/*
 * Lays out renderer records as 32-bit words in a PlantBuilder, from the bottom up: curves and
 * colours, then ramps, materials, shapes and the appearance. Each append helper returns the
 * position of its record, and the next record stores that number, so a record must be appended
 * before whatever refers to it. Where the reference runs the other way, as from a growth model to
 * its appearance, it is patched in afterwards. StartRenderPlant must come first, because elements
 * need its type and root; MakeGeneratedPlant runs the whole sequence with pseudo-random elements.
 */
#include "tests/core/render/render_fixture.h"

#include <cmath>

Desc LineDesc(PlantBuilder& b, double x0, double y0, double x1, double y1) {
    return Desc{static_cast<uint32_t>(AppendCurve(b, {CurvePoint{x0, y0}, CurvePoint{x1, y1}})), 1, 1};
}

uint32_t AppendColour(PlantBuilder& b, uint8_t red, uint8_t green, uint8_t blue, uint8_t weight) {
    // Red takes the top byte and weight the lowest: 200, 100, 50 with weight 0 gives 0xC8643200.
    // The casts come before the shifts because a uint8_t would be promoted to signed int, which a
    // red of 128 or more shifted by 24 would overflow.
    const uint32_t w = static_cast<uint32_t>(weight) | static_cast<uint32_t>(blue) << 8 |
                       static_cast<uint32_t>(green) << 16 | static_cast<uint32_t>(red) << 24;
    return static_cast<uint32_t>(AppendWords(b, std::vector<uint32_t>{w}, 4));
}

uint32_t AppendRamp(PlantBuilder& b, Desc position, const std::vector<uint32_t>& entries) {
    // The entry count and the three descriptor words come before the entries, so a ramp of three
    // colours takes seven words. Entries are positions returned by AppendColour, which lets
    // several ramps share one colour.
    std::vector<uint32_t> w{static_cast<uint32_t>(entries.size()), position.curve, position.divisor, position.factor};
    w.insert(w.end(), entries.begin(), entries.end());
    return static_cast<uint32_t>(AppendWords(b, w, 4));
}

uint32_t AppendMaterial(PlantBuilder& b, const std::array<uint32_t, 6>& fill, const std::array<uint32_t, 6>& edge,
                        Desc u, Desc v) {
    // The record has a fixed length of 18 words: six fill ramps, six edge ramps, then the u and v
    // descriptors.
    std::vector<uint32_t> w(fill.begin(), fill.end());
    w.insert(w.end(), edge.begin(), edge.end());
    w.insert(w.end(), {u.curve, u.divisor, u.factor, v.curve, v.divisor, v.factor});
    return static_cast<uint32_t>(AppendWords(b, w, 4));
}

uint32_t AppendPlainMaterial(PlantBuilder& b, uint32_t fill, uint32_t edge, Desc u, Desc v) {
    return AppendMaterial(b, {fill, fill, fill, fill, fill, fill}, {edge, edge, edge, edge, edge, edge}, u, v);
}

uint32_t AppendShape(PlantBuilder& b, uint32_t unit, const std::vector<std::array<int32_t, 3>>& vertices,
                     const std::vector<FaceFields>& faces) {
    std::vector<uint32_t> vl;
    for (const auto& v : vertices)
        for (int32_t c : v) vl.push_back(static_cast<uint32_t>(c));
    // The vertex list is a separate block that must exist before the shape record can store its
    // position. With no vertices nothing is appended and the position is 0. Negative coordinates
    // keep their two's complement bits, so -1 is stored as 0xFFFFFFFF.
    const uint32_t list = vl.empty() ? 0 : static_cast<uint32_t>(AppendWords(b, vl, 4));
    std::vector<uint32_t> w{unit, static_cast<uint32_t>(vertices.size()), list, static_cast<uint32_t>(faces.size())};
    // Faces follow one another inline at varying length, two words plus one per reference, so a
    // face is found only by stepping over those before it. A shape with a single quad takes 4 + 2
    // + 4 = 10 words.
    for (const FaceFields& f : faces) {
        w.push_back(f.material);
        w.push_back(static_cast<uint32_t>(f.refs.size()));
        w.insert(w.end(), f.refs.begin(), f.refs.end());
    }
    return static_cast<uint32_t>(AppendWords(b, w, 4));
}

uint32_t AppendAppearance(PlantBuilder& b, const AppearanceFields& a) {
    // Six header words and four descriptors fill words 0 to 17. The lengths of shapes and grid are
    // not stored, so the number of shapes alone decides where the grid begins: with three shapes,
    // at word 21.
    std::vector<uint32_t> w{a.columns, a.rows, a.gridWidth, 0, a.uThreshold, a.vThreshold};
    for (const Desc& d : {a.column, a.row, a.light, a.edge}) w.insert(w.end(), {d.curve, d.divisor, d.factor});
    w.insert(w.end(), a.shapes.begin(), a.shapes.end());
    w.insert(w.end(), a.grid.begin(), a.grid.end());
    return static_cast<uint32_t>(AppendWords(b, w, 4));
}

int32_t StartRenderPlant(PlantBuilder& b, int32_t* growthModel) {
    InitPlantBuilder(b);
    const int32_t gm = AppendGrowthModel(b, DefaultGrowthModelFields(b));
    const int32_t placement = AppendPlacement(b, PlacementFields{});
    // One rule making elements of the type itself, so that every drawn
    // element can hang below the root or another drawn element.
    ElementTypeFields t = DefaultElementTypeFields(b, gm);
    t.maxChildren = 8;
    t.rules.push_back(DefaultChildRuleFields(b, 0, placement));
    t.rules[0].maxCount = 8;
    const int32_t type = AppendElementType(b, t);
    // The rule refers to the type that contains it, whose position is known only once the type has
    // been appended, so it is set here.
    SetRuleChildType(b, type, 0, type);
    AppendRootElement(b, type);
    if (growthModel != nullptr) *growthModel = gm;
    return type;
}

int32_t AddDrawnElement(PlantBuilder& b, int32_t type, Vec3 position, Vec3 extent, double growth, Vec3 axisX,
                        Vec3 axisY, Vec3 axisZ) {
    ElementFields e;
    // Fills the tree four children at a time: counts 1 to 4 give parent 0, counts 5 to 8 give
    // parent 1. The parent is thus always an earlier element, and four children stay within the
    // limit of eight set in StartRenderPlant.
    e.parent = (BuilderElementCount(b) - 1) / 4;
    e.type = type;
    e.growth = growth;
    e.extentX = extent.x;
    e.extentY = extent.y;
    e.extentZ = extent.z;
    e.axisX = axisX;
    e.axisY = axisY;
    e.axisZ = axisZ;
    e.position = position;
    return AppendElement(b, e);
}

void SetCapacities(PlantBuilder& b, int32_t faces, int32_t vertices) {
    SetField(b, plant_rec::faceCapacity, faces);
    SetField(b, plant_rec::vertexCapacity, vertices);
}

namespace {

struct Lcg {
    uint32_t s;
    double Next() {  // [0, 1)
        s = s * 1664525u + 1013904223u;
        // Dropping the low eight bits, the least random ones of such a generator, leaves 24 bits.
        // The largest result is 16777215 / 16777216, so 1.0 is never reached.
        return static_cast<double>(s >> 8) / 16777216.0;
    }
    double Range(double lo, double hi) { return lo + (hi - lo) * Next(); }
};

Vec3 Cross(const Vec3& a, const Vec3& b) {
    return Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// The vector must not be zero, as its length is the divisor.
Vec3 Unit(const Vec3& a) {
    const double l = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    return Vec3{a.x / l, a.y / l, a.z / l};
}

}  // namespace

Plant MakeGeneratedPlant(int32_t elements, uint32_t seed) {
    PlantBuilder b;
    int32_t gm = 0;
    const int32_t type = StartRenderPlant(b, &gm);
    SetField(b, plant_rec::potColour, ColourEntry{40, 30, 60, 170});
    SetField(b, plant_rec::lightDirection, Vec3{0.6, -0.5, 0.62});
    SetField(b, plant_rec::unitHeight, 0.1);

    const uint32_t leafDark = AppendColour(b, 30, 90, 20);
    const uint32_t leafLight = AppendColour(b, 120, 200, 60, 20);
    const uint32_t yellow = AppendColour(b, 220, 210, 40, 50);
    const uint32_t brown = AppendColour(b, 110, 70, 30);
    const uint32_t pot = AppendColour(b, 0, 0, 0, 128);
    const uint32_t red = AppendColour(b, 200, 30, 40, 100);
    // The line ends at 2.99, just under 3, the number of entries in green and flower and of
    // columns in the appearance below.
    const Desc byGrowth = LineDesc(b, 0.0, 0.0, 10.0, 2.99);
    const uint32_t green = AppendRamp(b, byGrowth, {leafDark, leafLight, yellow});
    const uint32_t stem = AppendRamp(b, byGrowth, {brown, leafDark});
    const uint32_t user = AppendRamp(b, ConstDesc(b, 0.0), {pot});
    const uint32_t flower = AppendRamp(b, byGrowth, {red, yellow, leafLight});
    const Desc u = LineDesc(b, 0.0, 0.0, 2.0, 1.5);
    const Desc v = LineDesc(b, 0.0, 0.2, 2.0, 1.2);
    const uint32_t leafMat = AppendMaterial(b, {green, stem, flower, green, stem, user}, {stem, green, user, flower, green, stem}, u, v);
    const uint32_t potMat = AppendMaterial(b, {user, user, stem, green, flower, user}, {stem, stem, stem, green, green, green}, u, v);

    // Shapes: a two-sided leaf, a box-ish stem of quads, a self-intersecting
    // star, and a shape with a two-point face and a one-point face.
    const uint32_t leaf = AppendShape(
        b, 100, {{0, 0, 0}, {0, 40, 50}, {0, 0, 100}, {0, -40, 50}, {20, 10, 60}},
        {{leafMat, {Ref(0, 1), Ref(1, 1), Ref(2, 0), Ref(3, 1)}},
         {leafMat, {Ref(0, 2), Ref(3, 0), Ref(4, 1), Ref(1, 2)}},
         {potMat, {Ref(4, 1), Ref(2, 1), Ref(1, 0)}}});
    const uint32_t stemShape = AppendShape(
        b, 10, {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}, {-1, -1, 10}, {1, -1, 10}, {1, 1, 10}, {-1, 1, 10}},
        {{leafMat, {Ref(0), Ref(1), Ref(5), Ref(4)}},
         {leafMat, {Ref(1, 1), Ref(2, 1), Ref(6, 1), Ref(5, 1)}},
         {potMat, {Ref(2), Ref(3, 2), Ref(7, 2), Ref(6, 2)}},
         {leafMat, {Ref(3, 1), Ref(0), Ref(4, 1), Ref(7)}}});
    // The vertices lie on a circle of radius 1000, each 144 degrees on from the last. Joining them
    // in index order therefore crosses the edges into a five-pointed star; listing them around the
    // circle would give a plain pentagon.
    const uint32_t star = AppendShape(
        b, 1000, {{0, 0, 1000}, {0, 588, -809}, {0, -951, 309}, {0, 951, 309}, {0, -588, -809}},
        {{leafMat, {Ref(0, 1), Ref(1, 1), Ref(2, 1), Ref(3, 1), Ref(4, 1)}},
         {potMat, {Ref(0, 2), Ref(2, 2)}},
         {potMat, {Ref(3, 2)}}});
    AppearanceFields a;
    a.columns = 3;
    a.rows = 1;
    a.gridWidth = 3;
    a.uThreshold = 1;
    a.vThreshold = 1;
    a.column = LineDesc(b, 0.0, 0.0, 10.0, 2.99);
    a.row = ConstDesc(b, 0.0);
    a.light = LineDesc(b, -1.0, -0.25, 1.0, 0.25);
    a.edge = LineDesc(b, 0.0, -0.3, 200.0, 0.2);
    a.shapes = {leaf, stemShape, star};
    a.grid = {60u << 8 | 50, 40u << 8 | 30, 10u << 8 | 90, 30u << 8 | 20, 80u << 8 | 10, 0u << 8 | 100,
              20u << 8 | 40, 50u << 8 | 50, 70u << 8 | 70};
    const uint32_t appearance = AppendAppearance(b, a);
    SetGrowthModelAppearance(b, gm, static_cast<int32_t>(appearance));
    // The stem is the largest shape on both counts, with four faces and eight vertices. A bigger
    // shape needs these numbers raised.
    SetCapacities(b, 4, 8);

    Lcg r{seed};
    for (int32_t i = 0; i < elements; ++i) {
        // Braced initialisers are evaluated left to right, so the draws happen in x, y, z order
        // with every compiler. Adding, removing or reordering a draw changes all later values for
        // the same seed.
        const Vec3 pos{r.Range(-1.0, 1.0), r.Range(-1.2, 1.2), r.Range(0.0, 3.0)};
        const Vec3 dir = Unit(Vec3{r.Range(-1, 1), r.Range(-1, 1), r.Range(-0.2, 1)});
        // The cross product with a fixed slanted vector gives a direction at right angles to dir.
        // It is shorter than 1 unless the two are perpendicular, hence Unit.
        const Vec3 side0 = Unit(Cross(dir, Vec3{0.3, 0.2, 0.9}));
        // No Unit is needed, since side0 and dir are perpendicular and of length 1. For dir = (0,
        // 0, 1), side0 is about (-0.555, 0.832, 0) and xaxis about (0.832, 0.555, 0), a
        // right-handed set of axes.
        const Vec3 xaxis = Cross(side0, dir);
        const double size = r.Range(0.05, 0.6);
        ElementFields e;
        e.parent = (BuilderElementCount(b) - 1) / 4;
        e.type = type;
        e.growth = r.Range(0.0, 10.0);
        e.waterState = r.Range(0.0, 2.0);
        e.fertilizerState = r.Range(0.0, 2.0);
        // Width and depth are fractions of the length: a size of 0.5 gives extentX between 0.1 and
        // 0.5.
        e.extentX = size * r.Range(0.2, 1.0);
        e.extentY = size * r.Range(0.3, 1.0);
        e.extentZ = size;
        e.axisX = xaxis;
        e.axisY = side0;
        e.axisZ = dir;
        e.position = pos;
        AppendElement(b, e);
    }
    return BuildPlant(b);
}
