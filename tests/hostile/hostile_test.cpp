// Hand-made hostile plant files: one fault each, laid out at test time from
// a small drawn plant.  Each must be refused with a reason that names the
// fault, or, where the file is odd but usable, accepted and then grow and
// render with finite results and save to a file that loads again.
//
//   hostile_test --write DIR    also writes every case as DIR/NAME.plt
//                               (for looking at them with plantsim), and
//                               the slow files as DIR/slow-NAME.plt
#define DOCTEST_CONFIG_IMPLEMENT
#include <doctest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/growth/growth.h"
#include "core/growth/random.h"
#include "core/plant/curve.h"
#include "core/plant/plant_file.h"
#include "core/plant/record_fields.h"
#include "core/render/raster.h"
#include "core/render/render_plant.h"
#include "core/plant/render_records.h"
#include "tests/core/render/render_fixture.h"
#include "slow_files.h"

namespace {

// A range test alone treats these two differently: kNaN makes every ordered comparison false,
// while kInf compares as larger than any finite double. The cases therefore spoil fields with one
// or the other, and CheckFinite uses std::isfinite, which is false for both.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The plant every case spoils: the root and three drawn elements of a type
// that branches into itself, a square shape with one material and ramp, and
// a growth curve of three points.
struct Base {
    // The offsets below count bytes from the start of b.record and stay 0 until MakeBase has
    // filled them in. A case patches a record through them, so they hold only for the builder in
    // the same Base.
    PlantBuilder b;
    int32_t type = 0, gm = 0, placement = 0, curve = 0;
    uint32_t colour = 0, ramp = 0, material = 0, shape = 0, vertexList = 0, appearance = 0;
};

// Records are appended from the inside out, because each one stores the offsets of those it uses:
// colour, ramp, material, shape, appearance, and then the growth model is pointed at the
// appearance. Elements come last. A new record has to be added before the first record that refers
// to it.
void MakeBase(Base& s) {
    s.type = StartRenderPlant(s.b, &s.gm);
    // StartRenderPlant has already given the type its first rule, so the placement's offset is
    // read back from that rule rather than returned.
    s.placement = GetAt(s.b, RuleOffset(s.type, 0), child_rule_rec::placement);
    // A few children per element, born now and then: the plant stays small.
    PutAt(s.b, s.type, element_type_rec::maxChildren, uint32_t{2});
    PutAt(s.b, RuleOffset(s.type, 0), child_rule_rec::maxCount, uint8_t{2});
    PutAt(s.b, RuleOffset(s.type, 0), child_rule_rec::birthByGrowth, MakeCurveRef(AppendConstantCurve(s.b, 0.2)));
    // Limits of 0 to 1 ask for no enlargement. Cases that need the size limits to act raise these
    // fields again afterwards.
    SetField(s.b, plant_rec::minWidth, 0.0);
    SetField(s.b, plant_rec::maxWidth, 1.0);
    SetField(s.b, plant_rec::minHeight, 0.0);
    SetField(s.b, plant_rec::maxHeight, 1.0);
    // Points lie as x, y pairs of doubles, so curve::points + 16 is the second point's x, + 24 its
    // y and + 32 the third point's x. The case curve-slope-overflows puts 1e-310 at + 16: the
    // first slope becomes (1.0 - 0.2) / 1e-310 = 8e309, beyond the largest double, near 1.8e308.
    // The cases that patch single points depend on this order and on there being three points.
    s.curve = AppendCurve(s.b, {{0.0, 0.2}, {10.0, 1.0}, {20.0, 0.5}});
    // The second argument is the x divisor and the third the y factor. With 1.0 for both, the
    // curve is read unchanged; curve-divisor-zero and curve-factor-inf replace one of them each.
    PutAt(s.b, s.gm, growth_model_rec::growthByDay, MakeCurveRef(s.curve, 1.0, 1.0));
    const Desc zero = ConstDesc(s.b, 0.0);
    s.colour = AppendColour(s.b, 40, 160, 60);
    s.ramp = AppendRamp(s.b, zero, {s.colour});
    s.material = AppendPlainMaterial(s.b, s.ramp, s.ramp, zero, zero);
    // A 2 by 2 square in the plane x = 0, with one face whose references 0 to 3 name its four
    // vertices. Reference 9 in face-vertex-missing is therefore beyond the list.
    s.shape = AppendShape(s.b, 1, {{0, -1, 0}, {0, 1, 0}, {0, 1, 2}, {0, -1, 2}},
                          {{s.material, {Ref(0), Ref(1), Ref(2), Ref(3)}}});
    // AppendShape returns the shape's offset alone, so the vertex list's offset is fetched from
    // the shape record. The shape_rec constants count 32-bit words, hence the factor 4 to reach a
    // byte address.
    s.vertexList = LoadAt<uint32_t>(s.b.record.data() + s.shape + 4 * shape_rec::vertexList);
    AppearanceFields a;
    a.column = a.row = a.light = a.edge = zero;
    a.shapes = {s.shape};
    a.grid = {0, 0, 0, 0};
    s.appearance = AppendAppearance(s.b, a);
    SetGrowthModelAppearance(s.b, s.gm, static_cast<int32_t>(s.appearance));
    // One face and four vertices, exactly what the shape has. One less of either is refused, as
    // the cases with (0, 4) and (1, 3) show, so a larger shape here needs larger capacities too.
    SetCapacities(s.b, 1, 4);
    // These become elements 1 to 3 behind the root, element 0. The cases address them by these
    // indices, and cut-in-species counts on four elements of 320 bytes each at the file's end, so
    // adding or removing one changes what those cases spoil.
    for (int i = 0; i < 3; ++i) AddDrawnElement(s.b, s.type, {0, 0, 2.0 * i}, {1, 1, 1}, 1.0);
}

// Overwrites one 32-bit word of a renderer record. The index counts words, not bytes: index 5
// patches the four bytes at `at` + 20. The value goes through a signed cast with its bits kept, so
// 0xFFFFFFF0u arrives unchanged.
void Word(Base& s, uint32_t at, std::size_t index, uint32_t v) {
    PatchInt32(s.b, static_cast<int32_t>(at + 4 * index), static_cast<int32_t>(v));
}
// F is deduced from the field alone, since F::type cannot take part in deduction. A plain literal
// such as -88 is thus converted to the field's own type before it is stored, and the number of
// bytes written is the field's, not the literal's. The index must name an element the builder
// already holds.
template <class F>
void ElementField(Base& s, int32_t index, F f, const typename F::type& v) {
    Put(ElementBytes(s.b, index), f, v);
}

// A long chain of elements, each one's orientRef and twistRef reaching back
// to element 1: the shape that made the ancestry check quadratic.  Its type
// makes no children (a rule with maxCount 0), so that growing it is cheap.
void LongChain(Base& s, int32_t length) {
    // The type has to name itself in its rule, but its offset is known only once it is appended.
    // The rule is therefore made with child type 0 and patched right after. The base type's rule
    // is pointed at the chain type as well, so that element 1, the parent of the first link, has a
    // rule naming that link's type.
    ElementTypeFields t = DefaultElementTypeFields(s.b, s.gm);
    t.rules.push_back(DefaultChildRuleFields(s.b, 0, s.placement));
    t.rules[0].maxCount = 0;
    const int32_t chain = AppendElementType(s.b, t);
    SetRuleChildType(s.b, chain, 0, chain);
    SetRuleChildType(s.b, s.type, 0, chain);
    int32_t parent = 1;
    // Each link's parent is the element appended just before it, while both references stay at
    // element 1. Link k is k steps below element 1, so a check that climbed parent by parent would
    // take 1 + 2 + ... + 40000 = 800,020,000 steps for one kind of reference at the length the
    // table uses.
    for (int32_t i = 0; i < length; ++i) {
        ElementFields e;
        e.parent = parent;
        e.type = chain;
        e.orientRef = 1;
        e.twistRef = 1;
        e.growth = 1.0;
        parent = AppendElement(s.b, e, false);
    }
}

// One row of the table. The name serves as the failure label and as the file name under --write,
// so it must be unique and fit for a file name; the test also looks up
// element-size-without-counters by name. Either function may be left empty, and Build skips it
// then.
struct Case {
    const char* name;
    std::function<void(Base&)> spoil;                   // on the builder
    // For edits that need the finished file, such as cutting it short or storing a header size
    // that disagrees with the data behind it.
    std::function<void(std::vector<uint8_t>&)> bytes;   // then on the file image
    const char* reason;  // part of the refusal's reason; null: accepted
};

// Builds the table anew at each call. The functions in it outlive this call, so they hold fixedAt
// by value; a capture by reference would dangle once the table is returned.
std::vector<Case> Cases() {
    const uint32_t fixedAt = plant_rec::plantScale.offset;  // a fixed field the render writes
    return {
        // Renderer records overlapping the fixed fields.
        {"appearance-over-plantScale", [=](Base& s) { SetGrowthModelAppearance(s.b, s.gm, fixedAt); }, {},
         "appearance lies outside the species area"},
        {"shape-in-fixed", [=](Base& s) { Word(s, s.appearance, appearance_rec::shapes, plant_rec::clock.offset); }, {},
         "shape lies outside the species area"},
        {"vertex-list-in-fixed", [=](Base& s) { Word(s, s.shape, shape_rec::vertexList, plant_rec::clock.offset); }, {},
         "vertex list lies outside the species area"},
        {"material-in-fixed", [=](Base& s) { Word(s, s.shape, shape_rec::faces + face_rec::material, plant_rec::waterLevel.offset); }, {},
         "material lies outside the species area"},
        {"ramp-in-fixed", [=](Base& s) { Word(s, s.material, material_rec::fill1Front, plant_rec::lightLevel.offset); }, {},
         "colour ramp lies outside the species area"},
        {"colour-entry-in-fixed", [=](Base& s) { Word(s, s.ramp, ramp::entries, plant_rec::plantScale.offset); }, {},
         "colour entry lies outside the species area"},
        {"ramp-curve-in-fixed", [=](Base& s) { Word(s, s.ramp, ramp::position, plant_rec::waterLevel.offset); }, {},
         "colour ramp position"},
        {"appearance-curve-in-fixed", [=](Base& s) { Word(s, s.appearance, appearance_rec::lightByAngle, fixedAt - 16); }, {},
         "appearance lightByAngle"},
        {"appearance-past-end", [=](Base& s) { SetGrowthModelAppearance(s.b, s.gm, INT32_MAX - 8); }, {},
         "appearance lies outside"},
        {"shape-table-huge", [=](Base& s) { Word(s, s.appearance, appearance_rec::columns, 1u << 30); }, {},
         "shape table runs past"},
        {"mix-grid-past-end", [=](Base& s) { Word(s, s.appearance, appearance_rec::gridWidth, 0xFFFFFFF0u); }, {},
         "mix grid runs past"},
        {"face-vertex-missing", [=](Base& s) { Word(s, s.shape, shape_rec::faces + face_rec::refs + 2, 9); }, {},
         "references a vertex the shape does not have"},
        {"face-count-above-capacity", [=](Base& s) { SetCapacities(s.b, 0, 4); }, {}, "more faces than faceCapacity"},
        {"vertex-count-above-capacity", [=](Base& s) { SetCapacities(s.b, 1, 3); }, {},
         "more vertices than vertexCapacity"},
        {"shape-unit-zero", [=](Base& s) { Word(s, s.shape, shape_rec::unit, 0); }, {}, "coordinate unit of 0"},
        {"ramp-without-entries", [=](Base& s) { Word(s, s.ramp, ramp::count, 0); }, {}, "no entries"},

        // Work and memory a small file asks for.
        {"capacity-step-3000000", [](Base& s) { SetField(s.b, plant_rec::capacityStep, 3000000); }, {}, nullptr},
        {"capacity-step-limit", [](Base& s) { SetField(s.b, plant_rec::capacityStep, kMaxCapacityStep); }, {}, nullptr},
        {"capacity-step-zero", [](Base& s) { SetField(s.b, plant_rec::capacityStep, 0); }, {}, nullptr},
        {"vertex-capacity-huge", [](Base& s) { SetCapacities(s.b, 1, 50000000); }, {}, nullptr},
        {"face-capacity-huge", [](Base& s) { SetCapacities(s.b, 50000000, 4); }, {}, nullptr},
        {"capacities-negative", [](Base& s) { SetCapacities(s.b, -1, -1); }, {}, "negative face or vertex capacity"},
        {"long-chain-far-references", [](Base& s) { LongChain(s, 40000); }, {}, nullptr},

        // Child rule limits the growth's signed byte cannot count.
        {"max-count-200", [](Base& s) { PutAt(s.b, RuleOffset(s.type, 0), child_rule_rec::maxCount, uint8_t{200}); }, {},
         nullptr},
        {"max-count-127", [](Base& s) { PutAt(s.b, RuleOffset(s.type, 0), child_rule_rec::maxCount, uint8_t{127}); }, {}, nullptr},
        {"rule-child-count-200",
         [](Base& s) { ElementBytes(s.b, 1)[element_rec::ruleChildCounts] = 200; }, {}, nullptr},

        // Numbers that are not numbers.
        {"curve-point-nan", [](Base& s) { PutAt(s.b, s.curve, Field<double, curve::points + 24>{}, kNaN); }, {},
         "not a finite number"},
        {"curve-point-inf", [](Base& s) { PutAt(s.b, s.curve, Field<double, curve::points + 32>{}, -kInf); }, {},
         "not a finite number"},
        {"curve-repeat-nan", [](Base& s) { PutAt(s.b, s.curve, Field<double, curve::repeatCount>{}, kNaN); }, {},
         "not a finite number"},
        {"curve-repeat-backwards",
         [](Base& s) {
             // Both numbers are finite, so they pass the check that stops curve-repeat-nan. The
             // refusal has to come from comparing the ends of the repeated stretch, as the
             // expected reason says.
             PutAt(s.b, s.curve, Field<double, curve::repeatCount>{}, 1e-290);
             PutAt(s.b, s.curve, Field<double, curve::repeatStart>{}, 1e-300);
         },
         {}, "end is not beyond its start"},
        {"curve-repeat-endless",
         [](Base& s) {
             // Both ends are finite and in order, but their distance, 1e308 - (-1e308) = 2e308,
             // overflows to infinity. The same refusal is expected here as for a stretch that runs
             // backwards.
             PutAt(s.b, s.curve, Field<double, curve::repeatCount>{}, 2.0);
             PutAt(s.b, s.curve, Field<double, curve::repeatStart>{}, -1e308);
             PutAt(s.b, s.curve, Field<double, curve::repeatEnd>{}, 1e308);
         },
         {}, "end is not beyond its start"},
        {"curve-slope-overflows",
         [](Base& s) { PutAt(s.b, s.curve, Field<double, curve::points + 16>{}, 1e-310); }, {}, "finite slope"},
        {"curve-step-upright",  // equal x, different y: a step, no slope
         [](Base& s) { PutAt(s.b, s.curve, Field<double, curve::points + 16>{}, 0.0); }, {}, nullptr},
        {"curve-factor-inf",
         [](Base& s) { PutAt(s.b, s.gm, growth_model_rec::growthByDay, MakeCurveRef(s.curve, 1.0, kInf)); }, {}, "y factor"},
        {"curve-divisor-zero",
         [](Base& s) { PutAt(s.b, s.gm, growth_model_rec::growthByDay, MakeCurveRef(s.curve, 0.0, 1.0)); }, {}, "x divisor"},
        {"curve-divisor-nan",
         [](Base& s) { SetField(s.b, plant_rec::seasonByDay, MakeCurveRef(s.b.oneCurve, kNaN, 1.0)); }, {}, "x divisor"},
        {"plant-scale-nan", [](Base& s) { SetField(s.b, plant_rec::plantScale, kNaN); }, {}, "not a finite number"},
        {"unit-height-inf", [](Base& s) { SetField(s.b, plant_rec::unitHeight, kInf); }, {}, "not a finite number"},
        {"water-level-nan", [](Base& s) { SetField(s.b, plant_rec::waterLevel, kNaN); }, {}, nullptr},
        {"light-direction-nan", [](Base& s) { SetField(s.b, plant_rec::lightDirection, Vec3{kNaN, 0, 1}); }, {},
         "not a finite number"},
        {"max-height-inf", [](Base& s) { SetField(s.b, plant_rec::maxHeight, kInf); }, {}, "not a finite number"},
        {"root-position-nan", [](Base& s) { ElementField(s, 0, element_rec::position, Vec3{0, kNaN, 0}); }, {},
         "element 0: the number at byte 288"},
        {"root-axis-inf", [](Base& s) { ElementField(s, 0, element_rec::axisZ, Vec3{0, 0, kInf}); }, {},
         "element 0: the number at byte 248"},
        {"element-growth-nan", [](Base& s) { ElementField(s, 2, element_rec::growth, kNaN); }, {}, "element 2"},
        {"element-scale-inf", [](Base& s) { ElementField(s, 1, element_rec::scaleXY, kInf); }, {}, "element 1"},
        {"element-direction-nan", [](Base& s) { ElementField(s, 3, element_rec::localDirection, Vec3{kNaN, 0, 1}); }, {},
         nullptr},
        // An element's frame and position are worked out again before use.
        {"element-position-nan", [](Base& s) { ElementField(s, 2, element_rec::position, Vec3{kNaN, 0, 0}); }, {}, nullptr},
        {"growth-model-nan", [](Base& s) { PutAt(s.b, s.gm, growth_model_rec::waterMax, kNaN); }, {}, "growth model at"},
        {"placement-inf", [](Base& s) { PutAt(s.b, s.placement, placement_rec::attachRadius, kInf); }, {}, "placement at"},

        // A plant far smaller than a pixel: its size limits ask for an
        // infinite scale, which the render must not store.
        {"plant-below-a-pixel",
         [](Base& s) {
             // 1e-310 is below the smallest normal double but not zero, so it is an extent that
             // can still be divided by. Enlarging it to the minimum of 0.05 set below would take a
             // factor of 0.05 / 1e-310 = 5e308, which is infinite as a double. Render then checks
             // that plantScale is still finite.
             const CurveRef tiny = MakeCurveRef(AppendConstantCurve(s.b, 1e-310));
             PutAt(s.b, s.type, element_type_rec::extentXByGrowth, tiny);
             PutAt(s.b, s.type, element_type_rec::extentYByGrowth, tiny);
             PutAt(s.b, s.type, element_type_rec::extentZByGrowth, tiny);
             SetField(s.b, plant_rec::minHeight, 0.05);
             SetField(s.b, plant_rec::minWidth, 0.05);
         },
         {}, nullptr},

        // A plant far from the origin with size limits far beyond the
        // screen: its faces reach far outside the small image placed for it.
        {"plant-far-from-origin",
         [](Base& s) {
             ElementField(s, 0, element_rec::position, Vec3{0, 1e13, 1e13});
             // A vertex takes three words, so word 5 is the last coordinate of vertex 1 (3 * 1 +
             // 2), which changes from (0, 1, 0) to (0, 1, 1).
             Word(s, s.vertexList, 5, 1);  // slanted edges: walked, not spanned
             // The maxima have to rise together with the minima: MakeBase leaves them at 1, which
             // would put a minimum of 1e7 above its maximum.
             SetField(s.b, plant_rec::minWidth, 1e7);
             SetField(s.b, plant_rec::maxWidth, 2e7);
             SetField(s.b, plant_rec::minHeight, 1e7);
             SetField(s.b, plant_rec::maxHeight, 2e7);
         },
         {}, nullptr},

        // Offsets that point elsewhere.
        {"type-negative", [](Base& s) { ElementField(s, 1, element_rec::type, -88); }, {}, "type offset -88"},
        {"type-in-icon", [](Base& s) { ElementField(s, 1, element_rec::type, 64); }, {}, "type offset 64"},
        {"type-past-end", [](Base& s) { ElementField(s, 1, element_rec::type, INT32_MAX); }, {}, "outside the species area"},
        {"growth-model-in-fixed", [](Base& s) { SetTypeGrowthModel(s.b, s.type, 2300); }, {}, "growth model at 2300"},
        {"placement-in-fixed", [](Base& s) { SetRulePlacement(s.b, s.type, 0, 3000); }, {}, "placement offset 3000"},
        {"fixed-curve-in-icon", [](Base& s) { SetField(s.b, plant_rec::growthByLight, MakeCurveRef(8)); }, {},
         "growth_by_light"},
        {"curve-straddles-fixed-end",
         [](Base& s) { SetField(s.b, plant_rec::growthByLight, MakeCurveRef(static_cast<int32_t>(plant_rec::fixedEnd) - 8)); }, {},
         "outside the species area"},
        {"type-straddles-fixed-end",
         [](Base& s) { ElementField(s, 1, element_rec::type, static_cast<int32_t>(plant_rec::fixedEnd) - 40); }, {},
         "outside the species area"},

        // Counts.
        {"element-count-negative", {}, [](std::vector<uint8_t>& f) { StoreAt<int32_t>(f.data() + 2296, -1); },
         "elementCount -1"},
        {"element-count-past-file", {}, [](std::vector<uint8_t>& f) { StoreAt<int32_t>(f.data() + 2296, 1 << 20); },
         "run past the end of the file"},
        {"rule-count-past-end", [](Base& s) { PutAt(s.b, s.type, element_type_rec::ruleCount, uint8_t{255}); }, {},
         "child rules"},
        {"curve-count-huge", [](Base& s) { PutAt(s.b, s.curve, Field<double, curve::pointCount>{}, 1e9); }, {},
         "runs past the record"},
        {"curve-count-zero", [](Base& s) { PutAt(s.b, s.curve, Field<double, curve::pointCount>{}, 0.0); }, {},
         "point count 0"},
        {"curve-count-nan", [](Base& s) { PutAt(s.b, s.curve, Field<double, curve::pointCount>{}, kNaN); }, {},
         "point count"},
        {"face-ref-count-huge", [=](Base& s) { Word(s, s.shape, shape_rec::faces + face_rec::refCount, 0x7FFFFFFF); }, {},
         "vertex references than vertexCapacity"},

        // Sizes.
        {"header-size-small", {}, [](std::vector<uint8_t>& f) { StoreAt<int32_t>(f.data() + 2240, 100); },
         "headerSize 100"},
        {"header-size-negative", {}, [](std::vector<uint8_t>& f) { StoreAt<int32_t>(f.data() + 2240, -5); },
         "headerSize -5"},
        {"header-size-past-file", {}, [](std::vector<uint8_t>& f) { StoreAt<int32_t>(f.data() + 2240, 1 << 30); },
         "larger than the file"},
        {"element-size-small", {}, [](std::vector<uint8_t>& f) { StoreAt<int32_t>(f.data() + 2244, 300); },
         "elementSize 300"},
        {"element-size-huge", {}, [](std::vector<uint8_t>& f) { StoreAt<int32_t>(f.data() + 2244, 1 << 30); },
         "elementSize"},
        {"element-size-without-counters", {}, [](std::vector<uint8_t>& f) { StoreAt<int32_t>(f.data() + 2244, 304); },
         nullptr},  // whatever the bytes then mean, the check decides; see below

        // Truncation.
        {"cut-in-icon", {}, [](std::vector<uint8_t>& f) { f.resize(100); }, "fewer than the 3568"},
        {"cut-in-fixed", {}, [](std::vector<uint8_t>& f) { f.resize(3000); }, "fewer than the 3568"},
        {"cut-in-species", {}, [](std::vector<uint8_t>& f) { f.resize(f.size() - 4 * 320 - 1); }, "headerSize"},
        {"cut-in-elements", {}, [](std::vector<uint8_t>& f) { f.resize(f.size() - 1); }, "run past the end"},
        {"empty-file", {}, [](std::vector<uint8_t>& f) { f.clear(); }, "fewer than the 3568"},

        // Recursion and references between elements.
        {"type-names-itself", {}, {}, nullptr},  // the base already branches into itself
        {"broken-type-behind-a-cycle",
         [](Base& s) {
             // The first rule leads back to the base type and closes a cycle; the bad placement, 1
             // << 24 = 16777216, sits in the second. A check that follows rules must go on to the
             // second after meeting a type it already knows, or it would miss the fault.
             ElementTypeFields t = DefaultElementTypeFields(s.b, s.gm);
             t.rules.push_back(DefaultChildRuleFields(s.b, s.type, s.placement));
             t.rules.push_back(DefaultChildRuleFields(s.b, 0, 1 << 24));
             const int32_t broken = AppendElementType(s.b, t);
             // No element is of the broken type. It is reached only through this rule of the base
             // type, so the case also requires the loader to check types that are merely named as
             // children.
             SetRuleChildType(s.b, s.type, 0, broken);
         },
         {}, "placement offset 16777216"},
        {"parent-self", [](Base& s) { ElementField(s, 2, element_rec::parent, 2); }, {}, "element 2: parent 2"},
        {"parent-later", [](Base& s) { ElementField(s, 1, element_rec::parent, 3); }, {}, "element 1: parent 3"},
        {"orient-ref-sibling", [](Base& s) { ElementField(s, 3, element_rec::orientRef, 2); }, {},
         "element 3: orientRef 2 is not an ancestor"},
        {"twist-ref-self", [](Base& s) { ElementField(s, 1, element_rec::twistRef, 1); }, {}, "element 1: twistRef 1"},
        {"twist-ref-later", [](Base& s) { ElementField(s, 1, element_rec::twistRef, 3); }, {}, "element 1: twistRef 3"},
        {"rule-beyond-parent", [](Base& s) { ElementField(s, 1, element_rec::rule, uint8_t{4}); }, {}, "element 1: rule 4"},
        {"step-period-zero", [](Base& s) { SetField(s.b, plant_rec::stepPeriod, 0); }, {}, "stepPeriod 0"},

        // Arithmetic that leaves the doubles: growth keeps every state finite.
        {"water-use-overflows",  // 1e300 a step at every count, times 1e10 at every temperature
         [](Base& s) {
             // Every number here is finite and loads, but the products are not: 1e300 * 1e10 =
             // 1e310 for water, from two curves, and -1e310 for fertilizer, from one curve and its
             // own y factor. The overflow thus arises once between curves and once within a single
             // curve reference.
             SetField(s.b, plant_rec::waterUseByCount, MakeCurveRef(AppendConstantCurve(s.b, 1e300)));
             SetField(s.b, plant_rec::waterUseByTemperature, MakeCurveRef(AppendConstantCurve(s.b, 1e10)));
             SetField(s.b, plant_rec::fertilizerUseByCount, MakeCurveRef(AppendConstantCurve(s.b, -1e300), 1.0, 1e10));
         },
         {}, nullptr},
        {"growth-rate-overflows",
         [](Base& s) { PutAt(s.b, s.gm, growth_model_rec::growthByDay, MakeCurveRef(AppendConstantCurve(s.b, 1e300), 1.0, 1e300)); },
         {}, nullptr},
        {"newborn-state-overflows",  // a newborn's water state is the effect curve at the ideal level
         [](Base& s) {
             // The curve's value times its y factor is 1e600, so the effect is infinite at every
             // level although both stored numbers pass the loader. CheckFinite later looks at the
             // newborn elements too.
             SetField(s.b, plant_rec::waterEffectByLevel, MakeCurveRef(AppendConstantCurve(s.b, 1e300), 1.0, 1e300));
             PutAt(s.b, s.gm, growth_model_rec::waterMax, 1e308);
         },
         {}, nullptr},
        {"attachment-overflows",
         [](Base& s) {
             // The product of any two of these is 1e600, far beyond a double. With minimum and
             // maximum equal, there is no smaller scale between them that would avoid the
             // overflow.
             PutAt(s.b, s.placement, placement_rec::attachRadius, 1e300);
             PutAt(s.b, s.placement, placement_rec::attachScaleMin, 1e300);
             PutAt(s.b, s.placement, placement_rec::attachScaleMax, 1e300);
         },
         {}, nullptr},
        {"rates-overflow",
         [](Base& s) {
             // Each value fits a double, but the distance between them, 2e308, does not.
             PutAt(s.b, s.gm, growth_model_rec::waterRateSpread, 1e308);
             PutAt(s.b, s.gm, growth_model_rec::waterFallBase, -1e308);
         },
         {}, nullptr},
        // Empty lists, large capacities and counts the format allows.
        {"shape-without-vertices-at-offset-0",
         [=](Base& s) {
             // Offset 0 lies outside the species area, where a list with vertices in it is
             // refused, as in vertex-list-in-fixed; it is acceptable here because the list is
             // empty. The face's reference count must drop to 0 as well, or its references 0 to 3
             // would name vertices the shape no longer has.
             Word(s, s.shape, shape_rec::vertexCount, 0);
             Word(s, s.shape, shape_rec::vertexList, 0);
             Word(s, s.shape, shape_rec::faces + face_rec::refCount, 0);
         },
         {}, nullptr},
        {"capacities-int-max", [](Base& s) { SetCapacities(s.b, INT32_MAX, INT32_MAX); }, {}, nullptr},
        {"capacity-step-int-max", [](Base& s) { SetField(s.b, plant_rec::capacityStep, INT32_MAX); }, {}, nullptr},
        {"max-count-255", [](Base& s) { PutAt(s.b, RuleOffset(s.type, 0), child_rule_rec::maxCount, uint8_t{255}); }, {}, nullptr},
        {"rule-child-count-255", [](Base& s) { ElementBytes(s.b, 1)[element_rec::ruleChildCounts] = 255; }, {}, nullptr},
        {"effects-and-levels-not-numbers",
         [](Base& s) {
             // Unlike plantScale or unitHeight, these fields may hold such values on loading.
             // Growth has to replace them: the test expects finite numbers afterwards and a saved
             // file that loads again.
             SetField(s.b, plant_rec::waterEffect, kNaN);
             SetField(s.b, plant_rec::fertilizerEffect, -kInf);
             SetField(s.b, plant_rec::waterLevel, -kInf);
             SetField(s.b, plant_rec::fertilizerLevel, kNaN);
         },
         {}, nullptr},
        {"element-side-nan", [](Base& s) { ElementField(s, 2, element_rec::localSide, Vec3{kNaN, kNaN, kNaN}); }, {}, nullptr},

        // Strings without their terminator are read up to the field's end.
        {"name-unterminated",
         [](Base& s) { std::memset(s.b.record.data() + plant_rec::plantName.offset, 'A', plant_rec::plantName.size); }, {}, nullptr},
        {"tips-unterminated",
         [](Base& s) { std::memset(s.b.record.data() + plant_rec::careTips.offset, 'x', plant_rec::careTips.size); }, {}, nullptr},
        {"labels-unterminated",
         [](Base& s) {
             // Each fill covers exactly its own field, so no zero byte is left in it and the
             // fields around it stay as they were.
             std::memset(s.b.record.data() + plant_rec::potColourLabel.offset, 'p', plant_rec::potColourLabel.size);
             std::memset(s.b.record.data() + plant_rec::saucerColourLabel.offset, 's', plant_rec::saucerColourLabel.size);
         },
         {}, nullptr},
    };
}

// Starts from a fresh base at each call, so no case sees another's changes. The order matters:
// spoil works on offsets in the builder, bytes on positions in the finished file. Tests and
// --write both come through here, so a written file is made by the same steps as the tested one.
std::vector<uint8_t> Build(const Case& c) {
    Base s;
    MakeBase(s);
    // Calling an empty std::function throws, and many rows leave one of the two empty;
    // type-names-itself leaves both.
    if (c.spoil) c.spoil(s);
    std::vector<uint8_t> file = BuildPlantFile(s.b);
    if (c.bytes) c.bytes(file);
    return file;
}

// Accepts every result but lack of memory, since a spoiled plant may well leave nothing to draw.
// The plant is not const because rendering stores plantScale in it, and that stored value is what
// the last check reads.
void Render(Plant& p) {
    SoftImage image;
    const DrawTarget target = SoftwareTarget(&image);
    RenderParams params;
    params.screenWidth = 400;
    params.screenHeight = 300;
    // unitHeight is a fraction of the screen's height: 0.01 gives 3 pixels per unit on this screen
    // of 300 lines.
    params.pixelsPerUnit = Get(p, plant_rec::unitHeight) * params.screenHeight;
    RenderRect rect{};
    const int32_t result = RenderPlant(p, params, target, &rect);
    CHECK(result != kRenderNoMemory);
    CHECK(std::isfinite(Get(p, plant_rec::plantScale)));
}

// Every double the plant now holds, fixed fields and all elements.
void CheckFinite(const Plant& p) {
    // A span runs from begin up to, not including, end, both in bytes, and is walked in steps of
    // 8, the size of a double.
    for (const DoubleSpan& d : kFixedDoubles)
        for (std::size_t o = d.begin; o < d.end; o += 8) CHECK(std::isfinite(LoadAt<double>(p.record.data() + o)));
    // The count is read after growth, so elements born during the test are covered along with the
    // four from the base.
    for (int32_t i = 0; i < ElementCount(p); ++i)
        for (const DoubleSpan& d : kElementDoubles)
            for (std::size_t o = d.begin; o < d.end; o += 8) {
                CAPTURE(i);
                // The byte offset within the element, counted as in the loader's reasons:
                // root-position-nan spoils the position's second number and is reported at byte
                // 288, so the position starts at 280.
                CAPTURE(o);
                CHECK(std::isfinite(LoadAt<double>(ElementAt(p, i) + o)));
            }
}

}  // namespace

TEST_CASE("hostile plant files are refused with a reason or grow and render soundly") {
    // The temporary table lives until the loop ends, so c stays valid. All rows share one test
    // case, which is why the captured name is needed to tell which row failed.
    for (const Case& c : Cases()) {
        const std::string name = c.name;
        CAPTURE(name);
        const std::vector<uint8_t> file = Build(c);
        Plant p;
        std::string why;
        const int32_t result = LoadPlantBytes(file, p, &why);
        if (c.reason != nullptr) {
            CHECK(result != kLoadOk);
            CHECK_MESSAGE(why.find(c.reason) != std::string::npos, why);
            // A refusal must leave nothing half loaded behind. There is then no plant to grow, so
            // the row ends here.
            CHECK(p.record.empty());
            continue;
        }
        // This row's null reason does not mean acceptance. It is refused, but the wording is left
        // open, so only the result code and the presence of some reason are checked. The branch
        // must stay ahead of the check for kLoadOk below.
        if (std::strcmp(c.name, "element-size-without-counters") == 0) {
            // 304-byte elements leave no room for the rule counters the
            // types need: refused, whatever else the shifted bytes say.
            CHECK(result == kLoadInconsistent);
            CHECK_FALSE(why.empty());
            continue;
        }
        CHECK_MESSAGE(result == kLoadOk, why);
        // CHECK records a failure and carries on, so growing a plant that did not load has to be
        // prevented here. REQUIRE would end the whole test case and leave the remaining rows
        // untested.
        if (result != kLoadOk) continue;
        // Allows a length equal to the field's size, which is what a name without a terminator
        // gives, but nothing longer.
        CHECK(GetText(p, plant_rec::plantName).size() < plant_rec::plantName.size + 1);
        // The fixed seed makes a failure repeatable, and each row starts from the same state. The
        // state then carries on from the first growth to the second.
        RandomState r;
        SeedRandom(r, 7);
        GrowthStep(p, r, 4);
        Render(p);
        // The second growth works on a plant that has already been rendered, so it also meets the
        // plantScale the render stored.
        GrowthStep(p, r, 3);
        Render(p);
        CheckFinite(p);
        Plant again;
        // The grown plant goes through the same loader as the original file. Growth that left a
        // wrong parent, an unusable count or a number the loader rejects would show up here.
        CHECK_MESSAGE(LoadPlantBytes(SerializePlant(p), again, &why) == kLoadOk, why);
    }
}

// Render tolerates a plant that draws nothing, so the accepted cases alone would not reveal a base
// that had stopped drawing. This test demands kRenderDone and visible pixels from the unspoiled
// plant.
TEST_CASE("the base of the hostile files is a sound plant that draws") {
    const Case plain{"plain", {}, {}, nullptr};
    Plant p;
    std::string why;
    REQUIRE_MESSAGE(LoadPlantBytes(Build(plain), p, &why) == kLoadOk, why);
    SoftImage image;
    RenderParams params;
    params.screenWidth = 400;
    params.screenHeight = 300;
    params.pixelsPerUnit = Get(p, plant_rec::unitHeight) * params.screenHeight;
    RenderRect rect{};
    RandomState r;
    SeedRandom(r, 7);
    GrowthStep(p, r, 0);
    REQUIRE(RenderPlant(p, params, SoftwareTarget(&image), &rect) == kRenderDone);
    int coloured = 0;
    // Adds 1 for each pixel that is not 0. A finished render does not by itself prove that
    // anything reached the image.
    for (uint32_t px : image.pixels) coloured += px != 0;
    CHECK(coloured > 0);
}

TEST_CASE("files that once made every render take seconds load, grow and render") {
    // The host's sequence on each, on a small screen: the loader's verdict
    // and the growth are not what this looks at, only that every render
    // finishes (the test's time limit catches one that does not) without
    // running out of memory.
    for (const SlowFile* f = kSlowFiles; f->name != nullptr; ++f) {
        const std::string name = f->name;
        CAPTURE(name);
        Plant p;
        std::string why;
        // Either verdict is fine for these files, but a refusal must still give its reason.
        if (LoadPlantBytes(std::vector<uint8_t>(f->bytes, f->bytes + f->size), p, &why) != kLoadOk) {
            CHECK_FALSE(why.empty());
            continue;
        }
        RandomState r;
        // Seeding with the file's size gives each file its own sequence, the same on every run.
        SeedRandom(r, static_cast<uint32_t>(f->size));
        // The plant and the random state carry over from 3 steps to the next 2, while the image is
        // new for each round.
        for (int32_t steps : {3, 2}) {
            GrowthStep(p, r, steps);
            SoftImage image;
            RenderParams params;
            params.screenWidth = 320;
            params.screenHeight = 240;
            params.pixelsPerUnit = Get(p, plant_rec::unitHeight) * params.screenHeight;
            RenderRect rect{};
            CHECK(RenderPlant(p, params, SoftwareTarget(&image), &rect) != kRenderNoMemory);
        }
    }
}

// Writes the table's files (and the slow files) for a look with plantsim.
int WriteHostileFiles(const char* dir) {
    // A file that cannot be written is reported and counted, and the rest are still attempted.
    int failed = 0;
    for (const SlowFile* f = kSlowFiles; f->name != nullptr; ++f) {
        // The prefix keeps a slow file from replacing a table case of the same name.
        const std::string path = std::string(dir) + "/slow-" + f->name + ".plt";
        if (WriteFileReplacing(path, std::vector<uint8_t>(f->bytes, f->bytes + f->size)) != kSaveOk) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            ++failed;
        }
    }
    for (const Case& c : Cases()) {
        const std::string path = std::string(dir) + "/" + c.name + ".plt";
        const std::vector<uint8_t> file = Build(c);
        if (WriteFileReplacing(path, file) != kSaveOk) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            ++failed;
        }
    }
    // Reduced to 0 or 1 because main returns it as the exit status. Where only the low eight bits
    // of a status are kept, a bare count of 256 would read as success.
    return failed ? 1 : 0;
}

// DOCTEST_CONFIG_IMPLEMENT supplies the test runner without a main, so this one is needed. With
// exactly --write and a directory, the files are written and no test runs; any other arguments go
// to doctest, whose run() returns nonzero when a test fails.
int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--write") == 0) return WriteHostileFiles(argv[2]);
    doctest::Context context(argc, argv);
    return context.run();
}
