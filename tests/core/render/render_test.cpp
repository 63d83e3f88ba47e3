// RenderPlant: passes, fit, placement, painter's order, sides, edge flags,
// the stop request, and the load-time checks of the renderer's records.
#include <doctest.h>

#include <vector>

#include "core/plant/plant_file.h"
#include "core/render/colour.h"
#include "core/render/raster.h"
#include "core/render/render_plant.h"
#include "core/plant/render_validate.h"
#include "tests/core/render/render_fixture.h"

namespace {

// Holds a copy of one face callback's arguments. points and flags run in parallel, one flag per
// corner. fill and edge keep the form in which the renderer passes them, so they must go through
// PixelOfColour before they are compared with image pixels.
struct DrawnFace {
    std::vector<RenderPoint> points;
    std::vector<uint8_t> flags;
    uint32_t fill, edge;
};

// Software image plus the faces in drawing order.
struct Capture {
    // The target made by CaptureTarget keeps pointers to this struct and to img, so a Capture must
    // stay alive and in place until the render returns. begins shows whether the renderer got as
    // far as setting up an image.
    SoftImage img;
    std::vector<DrawnFace> faces;
    int begins = 0;
};

// Starts from the software target and then puts the Capture in as context. The lambdas capture
// nothing, since the target holds plain function pointers, so each one gets its state back by
// casting x. A callback set here must therefore not be given another context type.
DrawTarget CaptureTarget(Capture& c) {
    DrawTarget t = SoftwareTarget(&c.img);
    t.context = &c;
    t.begin = [](void* x, int32_t w, int32_t h) {
        auto* c = static_cast<Capture*>(x);
        ++c->begins;
        return RasterBegin(c->img, w, h);
    };
    t.polygon = [](void* x, const RenderPoint* p, int32_t n, uint32_t col) {
        RasterPolygon(static_cast<Capture*>(x)->img, p, n, col);
    };
    t.segment = [](void* x, RenderPoint a, RenderPoint b, uint32_t col) {
        RasterSegment(static_cast<Capture*>(x)->img, a, b, col);
    };
    t.pixel = [](void* x, RenderPoint p, uint32_t col) { RasterPixel(static_cast<Capture*>(x)->img, p, col); };
    // Copies both arrays into vectors, because the tests look at them only after RenderPlant has
    // returned. The push order is the drawing order that the painter's order test relies on.
    t.face = [](void* x, const RenderPoint* p, const uint8_t* f, int32_t n, uint32_t fill, uint32_t edge) {
        static_cast<Capture*>(x)->faces.push_back(DrawnFace{{p, p + n}, {f, f + n}, fill, edge});
    };
    return t;
}

// With 100 pixels per unit a 2 unit square is 200 pixels wide before any fitting. The other
// parameters keep their defaults.
RenderParams Screen800x600() {
    RenderParams r;
    r.screenWidth = 800;
    r.screenHeight = 600;
    r.pixelsPerUnit = 100.0;
    return r;
}

// Rows are stored one after another without padding, so pixel (3, 2) of a 202 wide image is entry
// 2 * 202 + 3 = 407. Nothing is range checked here: x and y must lie inside the image.
uint32_t PixelAt(const SoftImage& img, int x, int y) {
    return img.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(img.width) + static_cast<std::size_t>(x)];
}

// One square element 2 x 2 model units (y -1..1, z 0..2) in the x = 0
// plane facing +x; fill and edge colours from one-entry ramps.
struct SquarePlant {
    PlantBuilder b;
    int32_t type = 0, gm = 0;
    // Byte offsets into the builder's record, as returned by the Append calls. They are kept so
    // that the damage cases can overwrite single words, such as the one at fillRamp + 16.
    uint32_t fillRamp = 0, edgeRamp = 0, material = 0, appearance = 0;
    uint32_t fillColour = 0, edgeColour = 0;  // as MixFaceColour gives them
};

// The same flag goes to all four corners of the face. The caller can still change fields in the
// builder afterwards, as long as it does so before BuildPlant.
void MakeSquare(SquarePlant& s, uint32_t flag) {
    s.type = StartRenderPlant(s.b, &s.gm);
    // The size limits are fractions of the screen. From 0 to 1 they leave the 200 pixel square
    // alone on an 800 x 600 screen, so the scale stays 1 unless a test narrows them.
    SetField(s.b, plant_rec::minWidth, 0.0);
    SetField(s.b, plant_rec::maxWidth, 1.0);
    SetField(s.b, plant_rec::minHeight, 0.0);
    SetField(s.b, plant_rec::maxHeight, 1.0);
    const Desc zero = ConstDesc(s.b, 0.0);
    s.fillRamp = AppendRamp(s.b, zero, {AppendColour(s.b, 200, 100, 50)});
    s.edgeRamp = AppendRamp(s.b, zero, {AppendColour(s.b, 20, 40, 220)});
    s.material = AppendPlainMaterial(s.b, s.fillRamp, s.edgeRamp, zero, zero);
    // The corner order decides which way the face looks: (0, 2, 0) cross (0, 0, 2) is (4, 0, 0),
    // so the normal points to +x.
    const uint32_t shape = AppendShape(s.b, 1, {{0, -1, 0}, {0, 1, 0}, {0, 1, 2}, {0, -1, 2}},
                                       {{s.material, {Ref(0, flag), Ref(1, flag), Ref(2, flag), Ref(3, flag)}}});
    AppearanceFields a;
    a.column = a.row = a.light = a.edge = zero;
    a.shapes = {shape};
    a.grid = {0, 0, 0, 0};
    s.appearance = AppendAppearance(s.b, a);
    SetGrowthModelAppearance(s.b, s.gm, static_cast<int32_t>(s.appearance));
    // One face and four vertices, exactly what the shape needs. Lower values make
    // ValidateAppearance refuse the plant.
    SetCapacities(s.b, 1, 4);
    // The root is not drawn, so the square needs an element of its own to appear at all.
    AddDrawnElement(s.b, s.type, {0, 0, 0}, {1, 1, 1});
}

// Counts a pixel as drawn when it is not 0, which works because no face in these tests is meant to
// come out black.
int CountColoured(const SoftImage& img) {
    int n = 0;
    for (uint32_t px : img.pixels) n += px != 0;
    return n;
}

}  // namespace

TEST_CASE("a 2 x 2 plant at 100 pixels per unit gets the 202 x 202 rectangle") {
    SquarePlant s;
    MakeSquare(s, 0);
    Plant p = BuildPlant(s.b);
    std::string why;
    REQUIRE(ValidatePlant(p, &why));
    Capture c;
    RenderRect r{};
    REQUIRE(RenderPlant(p, Screen800x600(), CaptureTarget(c), &r) == kRenderDone);
    // The square is 2 * 100 = 200 pixels wide and centred on 400, so it spans 300 to 500; one
    // pixel of margin on each side gives 299 and 501. Vertically 280 to 480 becomes 279 to 481 in
    // the same way.
    CHECK(r.left == 299);
    CHECK(r.top == 279);
    CHECK(r.right == 501);
    CHECK(r.bottom == 481);
    CHECK(c.img.width == 202);
    CHECK(c.img.height == 202);
    // RenderPlant writes the factor it used back into the plant, and 1.0 means that no limit
    // applied.
    CHECK(Get(p, plant_rec::plantScale) == 1.0);
    // The square covers 0..200 in both directions, outline included.
    CHECK(CountColoured(c.img) == 201 * 201);
    CHECK(PixelAt(c.img, 0, 0) != 0);
    CHECK(PixelAt(c.img, 200, 200) != 0);
    CHECK(PixelAt(c.img, 201, 100) == 0);
    CHECK(PixelAt(c.img, 100, 201) == 0);
    REQUIRE(c.faces.size() == 1);
    // Model y -1..1 becomes image x 0..200, and model z 0..2 becomes image y 200..0, because image
    // rows count downwards. The corners keep the order they have in the shape.
    const std::vector<RenderPoint> expect{{0, 200}, {200, 200}, {200, 0}, {0, 0}};
    for (std::size_t k = 0; k < 4; ++k) {
        CHECK(c.faces[0].points[k].x == expect[k].x);
        CHECK(c.faces[0].points[k].y == expect[k].y);
    }
    // The mask marks exactly the black pixels.
    std::vector<uint8_t> mask;
    RebuildSoftMask(c.img, mask);
    int transparent = 0;
    for (uint8_t m : mask) transparent += m;
    // The difference is 40804 - 40401 = 403 pixels: the empty last column of 202 plus the
    // remaining 201 of the empty last row.
    CHECK(transparent == 202 * 202 - 201 * 201);
}

TEST_CASE("edge flags: 0 leaves the fill-coloured border, 1 outlines the whole face, 2 sets the corners") {
    for (uint32_t flag : {0u, 1u, 2u}) {
        CAPTURE(flag);
        SquarePlant s;
        MakeSquare(s, flag);
        Plant p = BuildPlant(s.b);
        Capture c;
        RenderRect r{};
        REQUIRE(RenderPlant(p, Screen800x600(), CaptureTarget(c), &r) == kRenderDone);
        REQUIRE(c.faces.size() == 1);
        // The recorded colours are converted to the image's pixel format here, as the loop below
        // compares them with raw pixels.
        const uint32_t fill = PixelOfColour(c.faces[0].fill), edge = PixelOfColour(c.faces[0].edge);
        // If the two colours were equal, the counts below could not tell an outline from the fill.
        REQUIRE(fill != edge);
        int fills = 0, edges = 0;
        for (int y = 0; y <= 200; ++y)
            for (int x = 0; x <= 200; ++x) {
                const bool border = x == 0 || y == 0 || x == 200 || y == 200;
                const bool corner = (x == 0 || x == 200) && (y == 0 || y == 200);
                const uint32_t px = PixelAt(c.img, x, y);
                // Flag 0 expects no edge pixel at all, so the border must then have the fill
                // colour rather than stay empty.
                const bool wantEdge = flag == 1 ? border : flag == 2 ? corner : false;
                CHECK(px == (wantEdge ? edge : fill));
                fills += px == fill;
                edges += px == edge;
            }
        // The outline of a 201 x 201 square has 4 * 201 - 4 = 800 pixels, as each corner belongs
        // to two sides. Flag 2 leaves just the 4 corners.
        CHECK(edges == (flag == 1 ? 800 : flag == 2 ? 4 : 0));
        for (uint8_t f : c.faces[0].flags) CHECK(f == flag);
    }
}

TEST_CASE("fit: too tall is scaled to maxHeight, and then the width limit wins") {
    SquarePlant s;
    MakeSquare(s, 0);
    SetField(s.b, plant_rec::maxHeight, 0.2);  // at most 120 pixels high
    Plant p = BuildPlant(s.b);
    Capture c;
    RenderRect r{};
    REQUIRE(RenderPlant(p, Screen800x600(), CaptureTarget(c), &r) == kRenderDone);
    // The square would be 200 pixels high and the limit is 0.2 * 600 = 120, so the factor is 120 /
    // 200 = 0.6. It is compared approximately because 0.6 has no exact binary form.
    CHECK(Get(p, plant_rec::plantScale) == doctest::Approx(0.6));
    CHECK(r.bottom - r.top == 122);  // 120 plus the margin
    REQUIRE(c.faces.size() == 1);
    // Corner 2 is at the top of the square (z = 2) and corner 0 at the bottom (z = 0).
    CHECK(c.faces[0].points[2].y == 0);
    CHECK(c.faces[0].points[0].y == 120);  // polygons are drawn at the reduced scale

    // A minimum width that needs scale 2 overrides the height limit.
    Put(p, plant_rec::minWidth, 0.5);
    Capture c2;
    REQUIRE(RenderPlant(p, Screen800x600(), CaptureTarget(c2), &r) == kRenderDone);
    // The minimum width is 0.5 * 800 = 400 pixels and the square has 200 at scale 1, which gives
    // 2. The plant still held 0.6 from the first render, so this also shows that the new factor
    // replaces the old one and does not multiply it.
    CHECK(Get(p, plant_rec::plantScale) == 800.0 * 0.5 / 2.0 / 100.0);
    CHECK(r.right - r.left == 402);
    // 400 pixels plus the margin, far above the 120 that maxHeight allows: width is applied last.
    CHECK(r.bottom - r.top == 402);
    CHECK(c2.faces[0].points[1].x == 400);
}

TEST_CASE("the stop request abandons the render; the clamp stays only after the extent pass") {
    SquarePlant s;
    MakeSquare(s, 0);
    // Forces a factor other than 1, so that plantScale tells whether the clamp has run.
    SetField(s.b, plant_rec::maxHeight, 0.2);
    // A second drawn element gives each pass two points at which it can be stopped.
    AddDrawnElement(s.b, s.type, {0.5, 0.2, 0.3}, {0.5, 0.5, 0.5});
    struct Stop {
        int calls = 0, stopAt = 0;
    };
    for (int stopAt : {1, 2, 3, 4}) {
        CAPTURE(stopAt);
        // Built anew in each round, because a render that gets past the extent pass changes
        // plantScale in the plant.
        Plant p = BuildPlant(s.b);
        Stop st{0, stopAt};
        RenderParams params = Screen800x600();
        params.stopContext = &st;
        params.stopRequested = [](void* x) {
            auto* s = static_cast<Stop*>(x);
            // Answers true from call number stopAt onwards, so stopAt = 3 lets two questions pass
            // and stops at the third.
            return ++s->calls >= s->stopAt;
        };
        Capture c;
        // The -7 values are a marker: a stopped render must leave the caller's rectangle
        // untouched.
        RenderRect r{-7, -7, -7, -7};
        CHECK(RenderPlant(p, params, CaptureTarget(c), &r) == kRenderStopped);
        CHECK(r.left == -7);  // no new rectangle
        // Once it has been told to stop, the renderer must not ask again.
        CHECK(st.calls == stopAt);
        if (stopAt <= 2) {  // in the extent pass (two elements)
            CHECK(Get(p, plant_rec::plantScale) == 1.0);
            CHECK(c.begins == 0);
        } else {
            CHECK(Get(p, plant_rec::plantScale) == doctest::Approx(0.6));
            CHECK(c.begins == 1);
            // The question comes before each element is drawn, and each element has one face.
            // Stopping at call 3 therefore leaves 0 faces and at call 4 leaves 1, with the image
            // already begun in both cases.
            CHECK(c.faces.size() == static_cast<std::size_t>(stopAt - 3));
        }
    }
}

TEST_CASE("element 0 is never drawn and elements without columns take no part") {
    SquarePlant s;
    MakeSquare(s, 0);
    // The root's type has the square too: a plant of the root alone draws nothing.
    Plant root = BuildPlant(s.b);
    Put(root, plant_rec::elementCount, 1);
    // With elementCount set to 1 only the root is left. The result is kRenderNothing, and the
    // target's begin is not called.
    Capture c0;
    RenderRect r{};
    CHECK(RenderPlant(root, Screen800x600(), CaptureTarget(c0), &r) == kRenderNothing);
    CHECK(c0.begins == 0);

    // An element far away whose appearance has no columns does not widen the extent.
    GrowthModelFields g = DefaultGrowthModelFields(s.b);
    // An appearance record of 80 zero bytes, so its column count is 0. The validation below must
    // accept it, since it is a legal way to hide an element.
    g.appearance = AppendZeros(s.b, 4 * 20);
    const int32_t hiddenType = AppendElementType(s.b, DefaultElementTypeFields(s.b, AppendGrowthModel(s.b, g)));
    // At 50 units the element lies 5000 pixels away from the square, so the rectangle would change
    // visibly if it were counted.
    AddDrawnElement(s.b, hiddenType, {0, 50, 50}, {1, 1, 1});
    Plant p = BuildPlant(s.b);
    REQUIRE(ValidatePlant(p));
    Capture c;
    REQUIRE(RenderPlant(p, Screen800x600(), CaptureTarget(c), &r) == kRenderDone);
    CHECK(r.left == 299);
    CHECK(r.right == 501);
    CHECK(r.top == 279);
    CHECK(c.faces.size() == 1);
}

TEST_CASE("painter's order: equal-depth faces in SortByKey order, elements by position x") {
    PlantBuilder b;
    int32_t gm = 0;
    const int32_t type = StartRenderPlant(b, &gm);
    const Desc zero = ConstDesc(b, 0.0);
    const uint32_t rampA = AppendRamp(b, zero, {AppendColour(b, 200, 30, 30)});
    const uint32_t rampB = AppendRamp(b, zero, {AppendColour(b, 30, 30, 200)});
    const uint32_t matA = AppendPlainMaterial(b, rampA, rampA, zero, zero);
    const uint32_t matB = AppendPlainMaterial(b, rampB, rampB, zero, zero);
    // Two overlapping squares in one plane: equal centre depth.
    const uint32_t shape = AppendShape(b, 1, {{0, -1, 0}, {0, 1, 0}, {0, 1, 2}, {0, -1, 2}},
                                       {{matA, {Ref(0), Ref(1), Ref(2), Ref(3)}}, {matB, {Ref(0), Ref(1), Ref(2), Ref(3)}}});
    AppearanceFields a;
    a.column = a.row = a.light = a.edge = zero;
    a.shapes = {shape};
    a.grid = {0, 0, 0, 0};
    SetGrowthModelAppearance(b, gm, static_cast<int32_t>(AppendAppearance(b, a)));
    // Two faces share the same four vertices, hence 2 and 4.
    SetCapacities(b, 2, 4);
    AddDrawnElement(b, type, {0, 0, 0}, {1, 1, 1});
    Plant p = BuildPlant(b);
    Capture c;
    RenderRect r{};
    REQUIRE(RenderPlant(p, Screen800x600(), CaptureTarget(c), &r) == kRenderDone);
    REQUIRE(c.faces.size() == 2);
    // Keys equal: the sort swaps the two, so face 1 is drawn first and face 0 on top.
    CHECK((c.faces[0].fill & 0xFF) < 100);
    CHECK((c.faces[1].fill & 0xFF) > 100);
    // Both faces cover this pixel, so it shows the one drawn last.
    CHECK(PixelAt(c.img, 50, 50) == PixelOfColour(c.faces[1].fill));

    // Elements: the one of smaller position x is drawn first.
    PlantBuilder b2 = b;
    // This element is added last but has the smaller x. If it is drawn first, the order comes from
    // position and not from the element index.
    AddDrawnElement(b2, type, {-3, 5, 0}, {1, 1, 1});
    Plant p2 = BuildPlant(b2);
    Capture c2;
    REQUIRE(RenderPlant(p2, Screen800x600(), CaptureTarget(c2), &r) == kRenderDone);
    // Two elements with two faces each. Entries 0 and 1 belong to the first element drawn, 2 and 3
    // to the second.
    REQUIRE(c2.faces.size() == 4);
    CHECK(c2.faces[0].points[0].x > c2.faces[2].points[0].x);  // the element at y = 5 (x = -3) first
    CHECK(c2.faces[2].points[0].x == 0);
}

TEST_CASE("front and back ramps: a normal with x exactly 0 is front-facing") {
    PlantBuilder b;
    int32_t gm = 0;
    const int32_t type = StartRenderPlant(b, &gm);
    const Desc zero = ConstDesc(b, 0.0);
    const uint32_t front = AppendRamp(b, zero, {AppendColour(b, 220, 40, 40)});
    const uint32_t back = AppendRamp(b, zero, {AppendColour(b, 40, 40, 220)});
    // Entry 0 is used for faces turned to the viewer and entry 1 for faces turned away. Only entry
    // 1 has the other colour, so a wrong side shows up in the counts.
    const uint32_t mat = AppendMaterial(b, {front, back, front, front, front, front},
                                        {front, back, front, front, front, front}, zero, zero);
    const uint32_t shape = AppendShape(
        b, 1, {{0, -1, 0}, {0, 1, 0}, {0, 1, 2}, {1, 1, 0}},
        {{mat, {Ref(0), Ref(1), Ref(2)}},    // normal +x: front
         {mat, {Ref(0), Ref(2), Ref(1)}},    // normal -x: back
         {mat, {Ref(0), Ref(1), Ref(3)}}});  // normal (0, 0, -1): x exactly 0, front
    AppearanceFields a;
    a.column = a.row = a.light = a.edge = zero;
    a.shapes = {shape};
    a.grid = {100u << 8, 100u << 8, 100u << 8, 100u << 8};  // the first ramp takes everything
    SetGrowthModelAppearance(b, gm, static_cast<int32_t>(AppendAppearance(b, a)));
    SetCapacities(b, 3, 4);
    AddDrawnElement(b, type, {0, 0, 0}, {1, 1, 1});
    Plant p = BuildPlant(b);
    REQUIRE(ValidatePlant(p));
    Capture c;
    RenderRect r{};
    REQUIRE(RenderPlant(p, Screen800x600(), CaptureTarget(c), &r) == kRenderDone);
    REQUIRE(c.faces.size() == 3);
    // The expected colours come from MixFaceColour with the same weights, 100 for the first ramp
    // and 0 for the others, so the test checks the choice of ramp and not the shading arithmetic.
    const uint32_t frontColour = MixFaceColour(p, 0.0, front, 100, front, 0, front, 0.0);
    const uint32_t backColour = MixFaceColour(p, 0.0, back, 100, front, 0, front, 0.0);
    // Faces are counted by colour because the depth sort may draw them in another order than the
    // shape lists them.
    int fronts = 0, backs = 0;
    for (const DrawnFace& f : c.faces) {
        fronts += f.fill == frontColour;
        backs += f.fill == backColour;
    }
    CHECK(fronts == 2);
    CHECK(backs == 1);
}

TEST_CASE("curve results used as indexes are clamped into the appearance") {
    // Covers a value below the range, one inside, one above, and one too large for any integer
    // type. Converting 1e300 to an integer is undefined in C++, so the clamp has to come before
    // the conversion.
    for (double col : {-3.0, 0.5, 7.0, 1e300}) {
        CAPTURE(col);
        SquarePlant s;
        s.type = StartRenderPlant(s.b, &s.gm);
        const Desc zero = ConstDesc(s.b, 0.0);
        const uint32_t ramp = AppendRamp(s.b, zero, {AppendColour(s.b, 200, 100, 50)});
        const uint32_t mat = AppendPlainMaterial(s.b, ramp, ramp, zero, zero);
        const uint32_t shape = AppendShape(s.b, 1, {{0, -1, 0}, {0, 1, 0}, {0, 1, 2}}, {{mat, {Ref(0), Ref(1), Ref(2)}}});
        AppearanceFields a;
        a.columns = 2;
        a.rows = 2;
        a.column = ConstDesc(s.b, col);
        // The row gets the opposite sign, so both ends are tried at once: with 7 the column clamps
        // to 1 and the row to 0, with -3 the column to 0 and the row to 1.
        a.row = ConstDesc(s.b, -col);
        a.light = a.edge = zero;
        // u and v far outside the grid: weights 0 rather than a read past it.
        a.shapes = {shape, shape, shape, shape};
        a.grid = {0, 0, 0, 0};
        SetGrowthModelAppearance(s.b, s.gm, static_cast<int32_t>(AppendAppearance(s.b, a)));
        SetCapacities(s.b, 1, 3);
        AddDrawnElement(s.b, s.type, {0, 0, 0}, {1, 1, 1});
        Plant p = BuildPlant(s.b);
        REQUIRE(ValidatePlant(p));
        Capture c;
        RenderRect r{};
        CHECK(RenderPlant(p, Screen800x600(), CaptureTarget(c), &r) == kRenderDone);
        // All four cells of the 2 x 2 table hold the same triangle, so whichever cell is picked
        // must give exactly one face.
        CHECK(c.faces.size() == 1);
    }
}

TEST_CASE("ValidateAppearance rejects records that reach outside the plant record") {
    struct Broken {
        const char* what;
        // Applies one kind of damage to a freshly made square. The entries need no captures, so a
        // plain function pointer is enough.
        void (*make)(SquarePlant&);
    } cases[] = {
        {"vertex count above vertexCapacity", [](SquarePlant& s) { SetCapacities(s.b, 1, 3); }},
        {"face count above faceCapacity", [](SquarePlant& s) { SetCapacities(s.b, 0, 4); }},
        {"shape offset outside", [](SquarePlant& s) { PatchInt32(s.b, static_cast<int32_t>(s.appearance + 4 * 18), 0x7FFFFFF0); }},
        {"ramp entry outside",
         [](SquarePlant& s) { PatchInt32(s.b, static_cast<int32_t>(s.fillRamp + 16), static_cast<int32_t>(s.b.record.size() + 64)); }},
        {"ramp without entries", [](SquarePlant& s) { PatchInt32(s.b, static_cast<int32_t>(s.fillRamp), 0); }},
        {"ramp count past the record", [](SquarePlant& s) { PatchInt32(s.b, static_cast<int32_t>(s.fillRamp), 1 << 28); }},
        {"material curve outside", [](SquarePlant& s) { PatchInt32(s.b, static_cast<int32_t>(s.material + 48), -8); }},
        {"appearance curve outside", [](SquarePlant& s) { PatchInt32(s.b, static_cast<int32_t>(s.appearance + 24), 1 << 30); }},
        {"huge shape table", [](SquarePlant& s) { PatchInt32(s.b, static_cast<int32_t>(s.appearance), 1 << 20); }},
    };
    {
        SquarePlant good;
        MakeSquare(good, 1);
        Plant p = BuildPlant(good.b);
        std::string why;
        // The undamaged plant must pass first; otherwise the refusals below could have a cause
        // other than the damage.
        CHECK(ValidateAppearance(p, static_cast<int32_t>(good.appearance), &why));
        CHECK_FALSE(ValidateAppearance(p, -4, &why));
        // The offset itself is inside the record, but only 8 bytes follow it, too few for an
        // appearance.
        CHECK_FALSE(ValidateAppearance(p, static_cast<int32_t>(p.record.size()) - 8, &why));
    }
    for (const Broken& k : cases) {
        CAPTURE(k.what);
        SquarePlant s;
        MakeSquare(s, 1);
        k.make(s);
        Plant p = BuildPlant(s.b);
        std::string why;
        CHECK_FALSE(ValidateAppearance(p, static_cast<int32_t>(s.appearance), &why));
        CHECK_FALSE(why.empty());
        // The check of the whole plant must reach the same appearance through the growth model and
        // refuse it too.
        CHECK_FALSE(ValidatePlant(p));
    }
}

TEST_CASE("a generated plant renders with every face inside the image") {
    Plant p = MakeGeneratedPlant(300, 7);
    std::string why;
    REQUIRE_MESSAGE(ValidatePlant(p, &why), why);
    Capture c;
    RenderRect r{};
    REQUIRE(RenderPlant(p, Screen800x600(), CaptureTarget(c), &r) == kRenderDone);
    CHECK(c.img.width == r.right - r.left);
    CHECK(c.img.height == r.bottom - r.top);
    CHECK(c.faces.size() > 300);
    for (const DrawnFace& f : c.faces)
        for (const RenderPoint& pt : f.points) {
            // The image is half open: with width 202 the last valid column is 201, so x equal to
            // the width already counts as outside.
            CHECK(pt.x >= 0);
            CHECK(pt.y >= 0);
            CHECK(pt.x < c.img.width);
            CHECK(pt.y < c.img.height);
        }
    // Faces could lie inside the image and still paint nothing, so a minimum of coloured pixels is
    // asked for as well.
    CHECK(CountColoured(c.img) > 1000);
}

TEST_CASE("plants with damaged renderer records either fail the load checks or render safely") {
    const Plant good = MakeGeneratedPlant(30, 3);
    // A fixed start value for the generator below, so each run damages the same words and a
    // failing trial can be repeated.
    uint32_t s = 99;
    int rendered = 0, rejected = 0;
    for (int trial = 0; trial < 3000; ++trial) {
        Plant p = good;
        // Damage one to three words of the species area.
        const int hits = 1 + trial % 3;
        for (int k = 0; k < hits; ++k) {
            // A linear congruential step; unsigned overflow simply wraps. The low bits of such a
            // generator repeat after short periods, so the code below takes its values from higher
            // ones.
            s = s * 1103515245u + 12345u;
            const std::size_t words = (p.record.size() - plant_rec::fixedEnd) / 4;
            // Steps in whole words from fixedEnd, so the fixed fields stay intact and the four
            // bytes written end inside the record.
            const std::size_t at = plant_rec::fixedEnd + 4 * ((s >> 8) % words);
            s = s * 1103515245u + 12345u;
            // Mostly values that sit on a limit: zero, one, minus one, the largest int32, the
            // offset just past the record and the one of its last word. Small numbers and
            // arbitrary ones are mixed in.
            const uint32_t choices[] = {0u, 1u, 0xFFFFFFFFu, 0x7FFFFFFFu, static_cast<uint32_t>(p.record.size()),
                                        static_cast<uint32_t>(p.record.size() - 4), s >> 4, (s >> 20) & 15,
                                        0x30000000u | ((s >> 12) & 7)};
            StoreAt(p.record.data() + at, choices[(s >> 27) % 9]);
        }
        // Only plants that pass the load checks may reach the renderer, which relies on them. A
        // refusal is a valid outcome and is just counted.
        if (!ValidatePlant(p)) {
            ++rejected;
            continue;
        }
        Capture c;
        RenderRect r{};
        const int32_t result = RenderPlant(p, Screen800x600(), CaptureTarget(c), &r);
        // No stop request is set in the parameters, so kRenderStopped cannot be a correct result.
        // kRenderNothing can, since the damage may hide all elements.
        CHECK(result != kRenderStopped);
        if (result == kRenderDone) {
            ++rendered;
            CHECK(c.img.width == r.right - r.left);
        }
    }
    MESSAGE(rendered << " damaged plants rendered, " << rejected << " rejected");
    // Both outcomes must occur. If all plants were refused the renderer would not have been tried,
    // and if none were, the load checks would not have been.
    CHECK(rendered > 0);
    CHECK(rejected > 0);
}
