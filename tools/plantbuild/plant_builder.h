// Building plant files from code: tests, fixtures and the species compiler
// lay out a PlantRecord (icon area, fixed fields, species area) and an
// Element array with these functions instead of spelling offsets by hand.
//
// Typical use:
//
//     PlantBuilder b;
//     InitPlantBuilder(b);                       // fixed fields with defaults
//     int32_t gm = AppendGrowthModel(b, DefaultGrowthModelFields(b));
//     ElementTypeFields t = DefaultElementTypeFields(b, gm);
//     int32_t type = AppendElementType(b, t);
//     AppendRootElement(b, type);
//     std::vector<uint8_t> file = BuildPlantFile(b);   // or BuildPlant(b)
//
// Every Append* returns the record offset of what it appended (aligned to
// 8 bytes); offsets can be patched afterwards with PutAt / PatchInt32 (for
// example a type that names itself as a child type).  The builder never
// checks anything: it can also build broken files for the loader's tests.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/plant/curve.h"
#include "core/plant/plant_record.h"
#include "core/plant/record_fields.h"
#include "core/plant/species.h"

constexpr int32_t kBuilderDefaultElementSize = 320;  // 304 + room for 16 rules

struct CurvePoint {
    double x, y;
};

struct PlantBuilder {
    std::vector<uint8_t> record;    // icon + fixed fields + species area so far
    std::vector<uint8_t> elements;  // elementCount * elementSize bytes
    int32_t elementSize = kBuilderDefaultElementSize;
    int32_t oneCurve = 0;   // constant 1 (one point (0, 1)), made by InitPlantBuilder
    int32_t zeroCurve = 0;  // constant 0 (one point (0, 0)), made by InitPlantBuilder
};

// Starts a plant: 2240 zero icon bytes, fixed fields with defaults, and the
// two constant curves at the start of the species area.  Defaults (those
// of the [plant] fields from kPlantFields, as a species source gets them):
// the product version, stepPeriod 60, plantScale 1, anchor (0.5, 0.8), unitHeight
// 0.01, width 0.05..0.5, height 0.05..0.8, capacityStep 16, flags
// autoCareAllowed, temperature 20, light 0.5, water and fertilizer levels 1
// (ideals the same), lightDirection (-0.577, -0.577, 0.577), plant name
// "Test plant".  All eight fixed curve references name the constant-1
// curve (divisor 1, factor 1) except the three use curves (waterUseByCount,
// waterUseByTemperature, fertilizerUseByCount) whose factor is 0, so a
// plant built with the defaults uses no water or fertilizer.
void InitPlantBuilder(PlantBuilder& b, int32_t elementSize = kBuilderDefaultElementSize);

// Fixed fields and any other record field: Put through the layout headers.
template <class F>
inline void SetField(PlantBuilder& b, F f, const typename F::type& v) {
    Put(b.record.data(), f, v);
}
template <class F>
inline typename F::type GetField(const PlantBuilder& b, F f) {
    return Get(b.record.data(), f);
}
// A field of a species record at record offset `at` (for example
// PutAt(b, gm, growth_model_rec::waterMin, -5.0)).
template <class F>
inline void PutAt(PlantBuilder& b, int32_t at, F, const typename F::type& v) {
    StoreAt(b.record.data() + at + F::offset, v);
}
template <class F>
inline typename F::type GetAt(const PlantBuilder& b, int32_t at, F) {
    return LoadAt<typename F::type>(b.record.data() + at + F::offset);
}
void PatchInt32(PlantBuilder& b, int32_t at, int32_t v);
void SetText(PlantBuilder& b, std::size_t offset, std::size_t size, const std::string& v);
template <std::size_t O, std::size_t S>
inline void SetText(PlantBuilder& b, TextField<O, S>, const std::string& v) {
    SetText(b, O, S, v);
}

// Species area -------------------------------------------------------------
// Pads the record with zeros to a multiple of `align` and returns the end.
int32_t AlignRecord(PlantBuilder& b, std::size_t align = 8);
// Appends raw bytes (a renderer record, a deliberately broken record ...).
int32_t AppendBlob(PlantBuilder& b, std::span<const uint8_t> bytes, std::size_t align = 8);
// Appends `size` zero bytes.
int32_t AppendZeros(PlantBuilder& b, std::size_t size, std::size_t align = 8);
// Appends 32-bit words (renderer records are word lists).
int32_t AppendWords(PlantBuilder& b, std::span<const uint32_t> words, std::size_t align = 8);

int32_t AppendCurve(PlantBuilder& b, std::span<const CurvePoint> points, double repeatCount = 0.0,
                    double repeatStart = 0.0, double repeatEnd = 0.0);
int32_t AppendCurve(PlantBuilder& b, std::initializer_list<CurvePoint> points, double repeatCount = 0.0,
                    double repeatStart = 0.0, double repeatEnd = 0.0);
int32_t AppendConstantCurve(PlantBuilder& b, double y);  // one point (0, y)

inline CurveRef MakeCurveRef(int32_t curveOffset, double xDivisor = 1.0, double yFactor = 1.0) {
    return CurveRef{curveOffset, 0, xDivisor, yFactor};
}

struct ChildRuleFields {
    int32_t childType = 0;
    uint8_t maxCount = 1;
    CurveRef birthByGrowth{};
    int32_t placement = 0;
};

struct ElementTypeFields {
    int32_t growthModel = 0;
    CurveRef extentXByGrowth{};
    CurveRef extentYByGrowth{};
    CurveRef extentZByGrowth{};
    uint32_t maxChildren = 0;
    std::vector<ChildRuleFields> rules;  // at most 255
};

// The numbers of a species record start at the value a species source that
// leaves them out gets (the tables in record_fields.h); the curves start
// empty and get the builder's constant curves from the Default* functions.
struct GrowthModelFields {
    int32_t appearance = 0;
    double scaleXYMin = FieldDefault(kGrowthModelFields, growth_model_rec::scaleXYMin);
    double scaleXYMax = FieldDefault(kGrowthModelFields, growth_model_rec::scaleXYMax);
    double scaleZMin = FieldDefault(kGrowthModelFields, growth_model_rec::scaleZMin);
    double scaleZMax = FieldDefault(kGrowthModelFields, growth_model_rec::scaleZMax);
    int32_t twistMode = static_cast<int32_t>(FieldDefault(kGrowthModelFields, growth_model_rec::twistMode));
    int32_t twistAxes = static_cast<int32_t>(FieldDefault(kGrowthModelFields, growth_model_rec::twistAxes));
    CurveRef twistByGrowth{};
    CurveRef extentByWater{};
    CurveRef droopByWater{};
    CurveRef trendByDay{};
    CurveRef trendByWater{};
    CurveRef fertilizerTrendByFertilizer{};
    CurveRef trendByGrowth{};
    CurveRef birthByDay{};
    CurveRef ageFactor{};
    CurveRef birthByParentWater{};
    CurveRef birthByParentRate{};
    CurveRef branchingByRate{};
    double waterFallBase = FieldDefault(kGrowthModelFields, growth_model_rec::waterFallBase);
    double waterRiseBase = FieldDefault(kGrowthModelFields, growth_model_rec::waterRiseBase);
    double waterRateSpread = FieldDefault(kGrowthModelFields, growth_model_rec::waterRateSpread);
    double fertilizerFallBase = FieldDefault(kGrowthModelFields, growth_model_rec::fertilizerFallBase);
    double fertilizerRiseBase = FieldDefault(kGrowthModelFields, growth_model_rec::fertilizerRiseBase);
    double fertilizerRateSpread = FieldDefault(kGrowthModelFields, growth_model_rec::fertilizerRateSpread);
    double waterTrendSpeed = FieldDefault(kGrowthModelFields, growth_model_rec::waterTrendSpeed);
    double fertilizerTrendSpeed = FieldDefault(kGrowthModelFields, growth_model_rec::fertilizerTrendSpeed);
    double waterLowTrend = FieldDefault(kGrowthModelFields, growth_model_rec::waterLowTrend);
    double waterHighTrend = FieldDefault(kGrowthModelFields, growth_model_rec::waterHighTrend);
    double fertilizerLowTrend = FieldDefault(kGrowthModelFields, growth_model_rec::fertilizerLowTrend);
    double fertilizerHighTrend = FieldDefault(kGrowthModelFields, growth_model_rec::fertilizerHighTrend);
    double waterMin = FieldDefault(kGrowthModelFields, growth_model_rec::waterMin);
    double waterMax = FieldDefault(kGrowthModelFields, growth_model_rec::waterMax);
    double fertilizerMin = FieldDefault(kGrowthModelFields, growth_model_rec::fertilizerMin);
    double fertilizerMax = FieldDefault(kGrowthModelFields, growth_model_rec::fertilizerMax);
    CurveRef growthByWater{};
    CurveRef growthByFertilizer{};
    CurveRef adaptByGrowth{};
    CurveRef growthByDay{};
};

struct PlacementFields {
    double attachRadius = FieldDefault(kPlacementFields, placement_rec::attachRadius);
    double attachPolar = FieldDefault(kPlacementFields, placement_rec::attachPolar);
    double attachAzimuth = FieldDefault(kPlacementFields, placement_rec::attachAzimuth);
    double attachScaleMin = FieldDefault(kPlacementFields, placement_rec::attachScaleMin);
    double attachScaleMax = FieldDefault(kPlacementFields, placement_rec::attachScaleMax);
    uint8_t counted = static_cast<uint8_t>(FieldDefault(kPlacementFields, placement_rec::counted));
    int32_t orientSelector = static_cast<int32_t>(FieldDefault(kPlacementFields, placement_rec::orientSelector));
    int32_t twistSelector = static_cast<int32_t>(FieldDefault(kPlacementFields, placement_rec::twistSelector));
    int32_t frameSelector = static_cast<int32_t>(FieldDefault(kPlacementFields, placement_rec::frameSelector));
    int32_t sideSelector = static_cast<int32_t>(FieldDefault(kPlacementFields, placement_rec::sideSelector));
    double polarMin = FieldDefault(kPlacementFields, placement_rec::polarMin);
    double polarMax = FieldDefault(kPlacementFields, placement_rec::polarMax);
    double polarFlip = FieldDefault(kPlacementFields, placement_rec::polarFlip);
    double azimuthMin = FieldDefault(kPlacementFields, placement_rec::azimuthMin);
    double azimuthMax = FieldDefault(kPlacementFields, placement_rec::azimuthMax);
    double azimuthFlip = FieldDefault(kPlacementFields, placement_rec::azimuthFlip);
    double rollMin = FieldDefault(kPlacementFields, placement_rec::rollMin);
    double rollMax = FieldDefault(kPlacementFields, placement_rec::rollMax);
    double rollFlip = FieldDefault(kPlacementFields, placement_rec::rollFlip);
};

// Field sets whose curves all name the builder's constant curves, with the
// constant the species source gives a curve it leaves out, except that the
// builder's elements grow: every extent, growthByDay and the rule births are
// 1 where a source leaves them 0.  So every factor curve is 1 (extents,
// growth factors, births, branching, droop, wilting); the trend
// probabilities and the twist are 0.  A growth model with these values grows
// by 1 per step, never starts a trend and never dies.
GrowthModelFields DefaultGrowthModelFields(const PlantBuilder& b);
ElementTypeFields DefaultElementTypeFields(const PlantBuilder& b, int32_t growthModel);
ChildRuleFields DefaultChildRuleFields(const PlantBuilder& b, int32_t childType, int32_t placement);

// Each Append* writes every field of the record kind's table with its
// default first, then the members of the field set.
int32_t AppendElementType(PlantBuilder& b, const ElementTypeFields& t);
int32_t AppendGrowthModel(PlantBuilder& b, const GrowthModelFields& g);
int32_t AppendPlacement(PlantBuilder& b, const PlacementFields& p);

// Record offset of child rule i of the type at `typeOffset`.
inline int32_t RuleOffset(int32_t typeOffset, int ruleIndex) {
    return typeOffset + static_cast<int32_t>(element_type_rec::rules + element_type_rec::ruleSize * static_cast<std::size_t>(ruleIndex));
}
// Patches after the fact (recursive types, shared records).
void SetRuleChildType(PlantBuilder& b, int32_t typeOffset, int ruleIndex, int32_t childType);
void SetRulePlacement(PlantBuilder& b, int32_t typeOffset, int ruleIndex, int32_t placement);
void SetTypeGrowthModel(PlantBuilder& b, int32_t typeOffset, int32_t growthModel);
void SetGrowthModelAppearance(PlantBuilder& b, int32_t growthModel, int32_t appearance);

// Element array ------------------------------------------------------------
struct ElementFields {
    int32_t parent = -1;
    uint8_t rule = 0;
    int32_t type = 0;
    uint8_t counted = 0;
    int32_t orientRef = 0, twistRef = 0;
    double growth = 0.0;
    double extentX = 0.0, extentY = 0.0, extentZ = 0.0;
    double scaleXY = 1.0, scaleZ = 1.0;
    double waterState = 1.0, fertilizerState = 1.0;
    int8_t waterTrend = 0, fertilizerTrend = 0;
    double waterFallRate = -0.01, waterRiseRate = 0.01;
    double fertilizerFallRate = -0.01, fertilizerRiseRate = 0.01;
    Vec3 localSide{0.0, 1.0, 0.0};
    Vec3 localDirection{0.0, 0.0, 1.0};
    Vec3 axisX{1.0, 0.0, 0.0};
    Vec3 axisY{0.0, 1.0, 0.0};
    Vec3 axisZ{0.0, 0.0, 1.0};
    Vec3 attachment{0.0, 0.0, 0.0};
    Vec3 position{0.0, 0.0, 0.0};
};

// Appends an element and returns its index.  With updateParentCounters
// (the default) the parent's childCount and its ruleChildCounts entry
// `rule` go up by one, so that a tree built element by element keeps its
// counters right.
int32_t AppendElement(PlantBuilder& b, const ElementFields& e, bool updateParentCounters = true);
// The root frame: parent -1, identity axes, position 0, counted 1.
int32_t AppendRootElement(PlantBuilder& b, int32_t type);
// Bytes of element i (valid until the next AppendElement).
uint8_t* ElementBytes(PlantBuilder& b, int32_t index);
int32_t BuilderElementCount(const PlantBuilder& b);

// Finishing ----------------------------------------------------------------
// Writes headerSize (record size), elementSize, elementCount and capacity
// (= elementCount) into the record.
void FinalizePlant(PlantBuilder& b);
// The plant file image: record then elements (finalizes first).
std::vector<uint8_t> BuildPlantFile(PlantBuilder& b);
// The in-memory plant, as the loader would make it (element array with the
// zero slot), without any checks (finalizes first).
Plant BuildPlant(PlantBuilder& b);

// Test plants --------------------------------------------------------------
struct TestPlantParts {
    int32_t growthModel = 0;  // shared by both types
    int32_t placement = 0;
    int32_t rootType = 0;     // one rule (maxCount 4) making stemType
    int32_t stemType = 0;     // no rules; extents from the constant-1 curve
    int32_t appearance = 0;   // a zero blob of kTestAppearanceSize bytes: 0 columns, not drawn
};
constexpr std::size_t kTestAppearanceSize = 256;

// A minimal valid plant: the defaults of InitPlantBuilder, one growth model
// (DefaultGrowthModelFields), the root type with one rule that makes stem
// elements, the stem type without rules, and two elements: the root and
// one stem (rule 0, growth 0, states 1).  Tweak `b` before building.
void MakeTestPlant(PlantBuilder& b, TestPlantParts* parts = nullptr,
                   int32_t elementSize = kBuilderDefaultElementSize);
// The same, built into a Plant / a file image in one call.
Plant MakeTestPlantLoaded(TestPlantParts* parts = nullptr);
std::vector<uint8_t> MakeTestPlantFile(TestPlantParts* parts = nullptr);
