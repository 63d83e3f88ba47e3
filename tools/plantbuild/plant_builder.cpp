#include "tools/plantbuild/plant_builder.h"

#include <algorithm>

namespace {

// The builder names only its two constant curves: every curve a table
// leaves at a default must be one of them.
consteval bool CurveDefaultsAreZeroOrOne(std::span<const RecordField> fields) {
    for (const RecordField& f : fields)
        if (f.kind == FieldKind::curve && f.def != 0.0 && f.def != 1.0) return false;
    return true;
}
static_assert(CurveDefaultsAreZeroOrOne(kGrowthModelFields) && CurveDefaultsAreZeroOrOne(kElementTypeFields) &&
              CurveDefaultsAreZeroOrOne(kChildRuleFields) && CurveDefaultsAreZeroOrOne(kEnvironmentFields) &&
              CurveDefaultsAreZeroOrOne(kPlacementFields));

CurveRef ConstantCurveRef(const PlantBuilder& b, double y) {
    return MakeCurveRef(y == 0.0 ? b.zeroCurve : b.oneCurve);
}

// Writes the default of every field of `fields` into the record at `at`.
void PutDefaults(PlantBuilder& b, int32_t at, std::span<const RecordField> fields) {
    uint8_t* r = b.record.data() + at;
    for (const RecordField& f : fields) {
        switch (f.kind) {
            case FieldKind::curve: StoreAt(r + f.offset, ConstantCurveRef(b, f.def)); break;
            case FieldKind::number:
            case FieldKind::angle: StoreAt(r + f.offset, f.def); break;
            case FieldKind::pair:
            case FieldKind::angle_range:
            case FieldKind::numbers:
                for (std::size_t i = 0; i < FieldSize(f) / 8; ++i) StoreAt(r + f.offset + 8 * i, FieldDefaultAt(f, i));
                break;
            case FieldKind::integer: StoreAt(r + f.offset, static_cast<int32_t>(f.def)); break;
            case FieldKind::flag: StoreAt(r + f.offset, static_cast<uint8_t>(f.def)); break;
            case FieldKind::text: break;  // texts have no default
            case FieldKind::flag_set: StoreAt(r + f.offset, static_cast<uint32_t>(f.def)); break;
        }
    }
}

}  // namespace

void InitPlantBuilder(PlantBuilder& b, int32_t elementSize) {
    b.record.assign(plant_rec::fixedEnd, 0);
    b.elements.clear();
    b.elementSize = elementSize;

    SetField(b, plant_rec::headerSize, static_cast<int32_t>(plant_rec::fixedEnd));
    SetField(b, plant_rec::elementSize, elementSize);
    PutDefaults(b, 0, kPlantFields);
    SetField(b, plant_rec::temperature, 20.0);
    SetField(b, plant_rec::lightLevel, 0.5);
    SetField(b, plant_rec::waterLevel, 1.0);
    SetField(b, plant_rec::fertilizerLevel, 1.0);
    SetField(b, plant_rec::waterEffect, 1.0);
    SetField(b, plant_rec::fertilizerEffect, 1.0);
    SetField(b, plant_rec::idealWater, 1.0);
    SetField(b, plant_rec::idealFertilizer, 1.0);
    SetField(b, plant_rec::idealTemperature, 20.0);
    SetField(b, plant_rec::idealLight, 0.5);
    SetText(b, plant_rec::plantName, "Test plant");
    SetField(b, plant_rec::potColour, ColourEntry{0, 0x20, 0x40, 0xA0});
    SetField(b, plant_rec::saucerColour, ColourEntry{0, 0x20, 0x40, 0xA0});
    SetField(b, plant_rec::defaultPotColour, ColourEntry{0, 0x20, 0x40, 0xA0});
    SetField(b, plant_rec::defaultSaucerColour, ColourEntry{0, 0x20, 0x40, 0xA0});

    b.oneCurve = AppendConstantCurve(b, 1.0);
    b.zeroCurve = AppendConstantCurve(b, 0.0);
    PutDefaults(b, 0, kEnvironmentFields);
    // A test plant uses no water or fertilizer.
    const CurveRef noUse = MakeCurveRef(b.oneCurve, 1.0, 0.0);
    SetField(b, plant_rec::waterUseByCount, noUse);
    SetField(b, plant_rec::waterUseByTemperature, noUse);
    SetField(b, plant_rec::fertilizerUseByCount, noUse);
}

void PatchInt32(PlantBuilder& b, int32_t at, int32_t v) { StoreAt(b.record.data() + at, v); }

void SetText(PlantBuilder& b, std::size_t offset, std::size_t size, const std::string& v) {
    if (size == 0) return;
    std::size_t n = std::min(v.size(), size - 1);
    std::memcpy(b.record.data() + offset, v.data(), n);
    std::memset(b.record.data() + offset + n, 0, size - n);
}

int32_t AlignRecord(PlantBuilder& b, std::size_t align) {
    if (align > 1) {
        while (b.record.size() % align != 0) b.record.push_back(0);
    }
    return static_cast<int32_t>(b.record.size());
}

int32_t AppendBlob(PlantBuilder& b, std::span<const uint8_t> bytes, std::size_t align) {
    int32_t at = AlignRecord(b, align);
    b.record.insert(b.record.end(), bytes.begin(), bytes.end());
    return at;
}

int32_t AppendZeros(PlantBuilder& b, std::size_t size, std::size_t align) {
    int32_t at = AlignRecord(b, align);
    b.record.resize(b.record.size() + size, 0);
    return at;
}

int32_t AppendWords(PlantBuilder& b, std::span<const uint32_t> words, std::size_t align) {
    int32_t at = AppendZeros(b, words.size() * 4, align);
    for (std::size_t i = 0; i < words.size(); ++i) StoreAt(b.record.data() + at + 4 * i, words[i]);
    return at;
}

int32_t AppendCurve(PlantBuilder& b, std::span<const CurvePoint> points, double repeatCount, double repeatStart,
                    double repeatEnd) {
    int32_t at = AppendZeros(b, curve::points + curve::pointSize * points.size());
    uint8_t* c = b.record.data() + at;
    StoreAt(c + curve::pointCount, static_cast<double>(points.size()));
    StoreAt(c + curve::repeatCount, repeatCount);
    StoreAt(c + curve::repeatStart, repeatStart);
    StoreAt(c + curve::repeatEnd, repeatEnd);
    for (std::size_t i = 0; i < points.size(); ++i) {
        StoreAt(c + curve::points + curve::pointSize * i, points[i].x);
        StoreAt(c + curve::points + curve::pointSize * i + 8, points[i].y);
    }
    return at;
}

int32_t AppendCurve(PlantBuilder& b, std::initializer_list<CurvePoint> points, double repeatCount,
                    double repeatStart, double repeatEnd) {
    return AppendCurve(b, std::span<const CurvePoint>(points.begin(), points.size()), repeatCount, repeatStart,
                       repeatEnd);
}

int32_t AppendConstantCurve(PlantBuilder& b, double y) { return AppendCurve(b, {CurvePoint{0.0, y}}); }

GrowthModelFields DefaultGrowthModelFields(const PlantBuilder& b) {
    const auto curve = [&b](double y) { return ConstantCurveRef(b, y); };
    constexpr std::span<const RecordField> t = kGrowthModelFields;
    GrowthModelFields g;
    g.twistByGrowth = curve(FieldDefault(t, growth_model_rec::twistByGrowth));
    g.extentByWater = curve(FieldDefault(t, growth_model_rec::extentByWater));
    g.droopByWater = curve(FieldDefault(t, growth_model_rec::droopByWater));
    g.trendByDay = curve(FieldDefault(t, growth_model_rec::trendByDay));
    g.trendByWater = curve(FieldDefault(t, growth_model_rec::trendByWater));
    g.fertilizerTrendByFertilizer = curve(FieldDefault(t, growth_model_rec::fertilizerTrendByFertilizer));
    g.trendByGrowth = curve(FieldDefault(t, growth_model_rec::trendByGrowth));
    g.birthByDay = curve(FieldDefault(t, growth_model_rec::birthByDay));
    g.ageFactor = curve(FieldDefault(t, growth_model_rec::ageFactor));
    g.birthByParentWater = curve(FieldDefault(t, growth_model_rec::birthByParentWater));
    g.birthByParentRate = curve(FieldDefault(t, growth_model_rec::birthByParentRate));
    g.branchingByRate = curve(FieldDefault(t, growth_model_rec::branchingByRate));
    g.growthByWater = curve(FieldDefault(t, growth_model_rec::growthByWater));
    g.growthByFertilizer = curve(FieldDefault(t, growth_model_rec::growthByFertilizer));
    g.adaptByGrowth = curve(FieldDefault(t, growth_model_rec::adaptByGrowth));
    g.growthByDay = curve(1.0);  // the builder's elements grow
    return g;
}

// Extents and births are 1: the builder's elements have a size and are born.
ElementTypeFields DefaultElementTypeFields(const PlantBuilder& b, int32_t growthModel) {
    ElementTypeFields t;
    t.growthModel = growthModel;
    t.extentXByGrowth = ConstantCurveRef(b, 1.0);
    t.extentYByGrowth = ConstantCurveRef(b, 1.0);
    t.extentZByGrowth = ConstantCurveRef(b, 1.0);
    t.maxChildren = 0;
    return t;
}

ChildRuleFields DefaultChildRuleFields(const PlantBuilder& b, int32_t childType, int32_t placement) {
    ChildRuleFields r;
    r.childType = childType;
    r.maxCount = 1;
    r.birthByGrowth = ConstantCurveRef(b, 1.0);
    r.placement = placement;
    return r;
}

int32_t AppendElementType(PlantBuilder& b, const ElementTypeFields& t) {
    const std::size_t rules = std::min<std::size_t>(t.rules.size(), 255);
    int32_t at = AppendZeros(b, element_type_rec::fixedSize + element_type_rec::ruleSize * rules);
    PutDefaults(b, at, kElementTypeFields);
    PutAt(b, at, element_type_rec::growthModel, t.growthModel);
    PutAt(b, at, element_type_rec::extentXByGrowth, t.extentXByGrowth);
    PutAt(b, at, element_type_rec::extentYByGrowth, t.extentYByGrowth);
    PutAt(b, at, element_type_rec::extentZByGrowth, t.extentZByGrowth);
    PutAt(b, at, element_type_rec::maxChildren, t.maxChildren);
    PutAt(b, at, element_type_rec::ruleCount, static_cast<uint8_t>(rules));
    for (std::size_t i = 0; i < rules; ++i) {
        const int32_t r = RuleOffset(at, static_cast<int>(i));
        PutDefaults(b, r, kChildRuleFields);
        PutAt(b, r, child_rule_rec::childType, t.rules[i].childType);
        PutAt(b, r, child_rule_rec::maxCount, t.rules[i].maxCount);
        PutAt(b, r, child_rule_rec::birthByGrowth, t.rules[i].birthByGrowth);
        PutAt(b, r, child_rule_rec::placement, t.rules[i].placement);
    }
    return at;
}

int32_t AppendGrowthModel(PlantBuilder& b, const GrowthModelFields& g) {
    int32_t at = AppendZeros(b, growth_model_rec::size);
    PutDefaults(b, at, kGrowthModelFields);
    PutAt(b, at, growth_model_rec::appearance, g.appearance);
    PutAt(b, at, growth_model_rec::scaleXYMin, g.scaleXYMin);
    PutAt(b, at, growth_model_rec::scaleXYMax, g.scaleXYMax);
    PutAt(b, at, growth_model_rec::scaleZMin, g.scaleZMin);
    PutAt(b, at, growth_model_rec::scaleZMax, g.scaleZMax);
    PutAt(b, at, growth_model_rec::twistMode, g.twistMode);
    PutAt(b, at, growth_model_rec::twistAxes, g.twistAxes);
    PutAt(b, at, growth_model_rec::twistByGrowth, g.twistByGrowth);
    PutAt(b, at, growth_model_rec::extentByWater, g.extentByWater);
    PutAt(b, at, growth_model_rec::droopByWater, g.droopByWater);
    PutAt(b, at, growth_model_rec::trendByDay, g.trendByDay);
    PutAt(b, at, growth_model_rec::trendByWater, g.trendByWater);
    PutAt(b, at, growth_model_rec::fertilizerTrendByFertilizer, g.fertilizerTrendByFertilizer);
    PutAt(b, at, growth_model_rec::trendByGrowth, g.trendByGrowth);
    PutAt(b, at, growth_model_rec::birthByDay, g.birthByDay);
    PutAt(b, at, growth_model_rec::ageFactor, g.ageFactor);
    PutAt(b, at, growth_model_rec::birthByParentWater, g.birthByParentWater);
    PutAt(b, at, growth_model_rec::birthByParentRate, g.birthByParentRate);
    PutAt(b, at, growth_model_rec::branchingByRate, g.branchingByRate);
    PutAt(b, at, growth_model_rec::waterFallBase, g.waterFallBase);
    PutAt(b, at, growth_model_rec::waterRiseBase, g.waterRiseBase);
    PutAt(b, at, growth_model_rec::waterRateSpread, g.waterRateSpread);
    PutAt(b, at, growth_model_rec::fertilizerFallBase, g.fertilizerFallBase);
    PutAt(b, at, growth_model_rec::fertilizerRiseBase, g.fertilizerRiseBase);
    PutAt(b, at, growth_model_rec::fertilizerRateSpread, g.fertilizerRateSpread);
    PutAt(b, at, growth_model_rec::waterTrendSpeed, g.waterTrendSpeed);
    PutAt(b, at, growth_model_rec::fertilizerTrendSpeed, g.fertilizerTrendSpeed);
    PutAt(b, at, growth_model_rec::waterLowTrend, g.waterLowTrend);
    PutAt(b, at, growth_model_rec::waterHighTrend, g.waterHighTrend);
    PutAt(b, at, growth_model_rec::fertilizerLowTrend, g.fertilizerLowTrend);
    PutAt(b, at, growth_model_rec::fertilizerHighTrend, g.fertilizerHighTrend);
    PutAt(b, at, growth_model_rec::waterMin, g.waterMin);
    PutAt(b, at, growth_model_rec::waterMax, g.waterMax);
    PutAt(b, at, growth_model_rec::fertilizerMin, g.fertilizerMin);
    PutAt(b, at, growth_model_rec::fertilizerMax, g.fertilizerMax);
    PutAt(b, at, growth_model_rec::growthByWater, g.growthByWater);
    PutAt(b, at, growth_model_rec::growthByFertilizer, g.growthByFertilizer);
    PutAt(b, at, growth_model_rec::adaptByGrowth, g.adaptByGrowth);
    PutAt(b, at, growth_model_rec::growthByDay, g.growthByDay);
    return at;
}

int32_t AppendPlacement(PlantBuilder& b, const PlacementFields& p) {
    int32_t at = AppendZeros(b, placement_rec::size);
    PutDefaults(b, at, kPlacementFields);
    PutAt(b, at, placement_rec::attachRadius, p.attachRadius);
    PutAt(b, at, placement_rec::attachPolar, p.attachPolar);
    PutAt(b, at, placement_rec::attachAzimuth, p.attachAzimuth);
    PutAt(b, at, placement_rec::attachScaleMin, p.attachScaleMin);
    PutAt(b, at, placement_rec::attachScaleMax, p.attachScaleMax);
    PutAt(b, at, placement_rec::counted, p.counted);
    PutAt(b, at, placement_rec::orientSelector, p.orientSelector);
    PutAt(b, at, placement_rec::twistSelector, p.twistSelector);
    PutAt(b, at, placement_rec::frameSelector, p.frameSelector);
    PutAt(b, at, placement_rec::sideSelector, p.sideSelector);
    PutAt(b, at, placement_rec::polarMin, p.polarMin);
    PutAt(b, at, placement_rec::polarMax, p.polarMax);
    PutAt(b, at, placement_rec::polarFlip, p.polarFlip);
    PutAt(b, at, placement_rec::azimuthMin, p.azimuthMin);
    PutAt(b, at, placement_rec::azimuthMax, p.azimuthMax);
    PutAt(b, at, placement_rec::azimuthFlip, p.azimuthFlip);
    PutAt(b, at, placement_rec::rollMin, p.rollMin);
    PutAt(b, at, placement_rec::rollMax, p.rollMax);
    PutAt(b, at, placement_rec::rollFlip, p.rollFlip);
    return at;
}

void SetRuleChildType(PlantBuilder& b, int32_t typeOffset, int ruleIndex, int32_t childType) {
    PutAt(b, RuleOffset(typeOffset, ruleIndex), child_rule_rec::childType, childType);
}
void SetRulePlacement(PlantBuilder& b, int32_t typeOffset, int ruleIndex, int32_t placement) {
    PutAt(b, RuleOffset(typeOffset, ruleIndex), child_rule_rec::placement, placement);
}
void SetTypeGrowthModel(PlantBuilder& b, int32_t typeOffset, int32_t growthModel) {
    PutAt(b, typeOffset, element_type_rec::growthModel, growthModel);
}
void SetGrowthModelAppearance(PlantBuilder& b, int32_t growthModel, int32_t appearance) {
    PutAt(b, growthModel, growth_model_rec::appearance, appearance);
}

int32_t BuilderElementCount(const PlantBuilder& b) {
    if (b.elementSize <= 0) return 0;
    return static_cast<int32_t>(b.elements.size() / static_cast<std::size_t>(b.elementSize));
}

uint8_t* ElementBytes(PlantBuilder& b, int32_t index) {
    return b.elements.data() + static_cast<std::size_t>(index) * static_cast<std::size_t>(b.elementSize);
}

int32_t AppendElement(PlantBuilder& b, const ElementFields& e, bool updateParentCounters) {
    const int32_t index = BuilderElementCount(b);
    b.elements.resize(b.elements.size() + static_cast<std::size_t>(b.elementSize), 0);
    uint8_t* p = ElementBytes(b, index);
    Put(p, element_rec::parent, e.parent);
    Put(p, element_rec::rule, e.rule);
    Put(p, element_rec::type, e.type);
    Put(p, element_rec::counted, e.counted);
    Put(p, element_rec::orientRef, e.orientRef);
    Put(p, element_rec::twistRef, e.twistRef);
    Put(p, element_rec::growth, e.growth);
    Put(p, element_rec::extentX, e.extentX);
    Put(p, element_rec::extentY, e.extentY);
    Put(p, element_rec::extentZ, e.extentZ);
    Put(p, element_rec::scaleXY, e.scaleXY);
    Put(p, element_rec::scaleZ, e.scaleZ);
    Put(p, element_rec::waterState, e.waterState);
    Put(p, element_rec::fertilizerState, e.fertilizerState);
    Put(p, element_rec::waterTrend, e.waterTrend);
    Put(p, element_rec::fertilizerTrend, e.fertilizerTrend);
    Put(p, element_rec::waterFallRate, e.waterFallRate);
    Put(p, element_rec::waterRiseRate, e.waterRiseRate);
    Put(p, element_rec::fertilizerFallRate, e.fertilizerFallRate);
    Put(p, element_rec::fertilizerRiseRate, e.fertilizerRiseRate);
    Put(p, element_rec::localSide, e.localSide);
    Put(p, element_rec::localDirection, e.localDirection);
    Put(p, element_rec::axisX, e.axisX);
    Put(p, element_rec::axisY, e.axisY);
    Put(p, element_rec::axisZ, e.axisZ);
    Put(p, element_rec::attachment, e.attachment);
    Put(p, element_rec::position, e.position);
    if (updateParentCounters && e.parent >= 0 && e.parent < index) {
        uint8_t* parent = ElementBytes(b, e.parent);
        Put(parent, element_rec::childCount, Get(parent, element_rec::childCount) + 1);
        if (element_rec::ruleChildCounts + e.rule < static_cast<std::size_t>(b.elementSize)) {
            parent[element_rec::ruleChildCounts + e.rule] = static_cast<uint8_t>(parent[element_rec::ruleChildCounts + e.rule] + 1);
        }
    }
    return index;
}

int32_t AppendRootElement(PlantBuilder& b, int32_t type) {
    ElementFields root;
    root.parent = -1;
    root.type = type;
    root.counted = 1;
    root.waterFallRate = root.waterRiseRate = 0.0;
    root.fertilizerFallRate = root.fertilizerRiseRate = 0.0;
    return AppendElement(b, root, false);
}

void FinalizePlant(PlantBuilder& b) {
    const int32_t count = BuilderElementCount(b);
    SetField(b, plant_rec::headerSize, static_cast<int32_t>(b.record.size()));
    SetField(b, plant_rec::elementSize, b.elementSize);
    SetField(b, plant_rec::elementCount, count);
    SetField(b, plant_rec::capacity, count);
}

std::vector<uint8_t> BuildPlantFile(PlantBuilder& b) {
    FinalizePlant(b);
    std::vector<uint8_t> file = b.record;
    file.insert(file.end(), b.elements.begin(), b.elements.end());
    return file;
}

Plant BuildPlant(PlantBuilder& b) {
    FinalizePlant(b);
    Plant p;
    p.record = b.record;
    p.elements = b.elements;
    p.elements.resize(p.elements.size() + static_cast<std::size_t>(b.elementSize > 0 ? b.elementSize : 0), 0);
    return p;
}

void MakeTestPlant(PlantBuilder& b, TestPlantParts* parts, int32_t elementSize) {
    InitPlantBuilder(b, elementSize);
    TestPlantParts t;
    t.appearance = AppendZeros(b, kTestAppearanceSize);
    GrowthModelFields g = DefaultGrowthModelFields(b);
    g.appearance = t.appearance;
    t.growthModel = AppendGrowthModel(b, g);
    t.placement = AppendPlacement(b, PlacementFields{});

    ElementTypeFields stem = DefaultElementTypeFields(b, t.growthModel);
    t.stemType = AppendElementType(b, stem);

    ElementTypeFields root = DefaultElementTypeFields(b, t.growthModel);
    root.maxChildren = 4;
    ChildRuleFields rule = DefaultChildRuleFields(b, t.stemType, t.placement);
    rule.maxCount = 4;
    root.rules.push_back(rule);
    t.rootType = AppendElementType(b, root);

    AppendRootElement(b, t.rootType);
    ElementFields e;
    e.parent = 0;
    e.rule = 0;
    e.type = t.stemType;
    e.counted = 1;
    AppendElement(b, e);
    FinalizePlant(b);
    if (parts) *parts = t;
}

Plant MakeTestPlantLoaded(TestPlantParts* parts) {
    PlantBuilder b;
    MakeTestPlant(b, parts);
    return BuildPlant(b);
}

std::vector<uint8_t> MakeTestPlantFile(TestPlantParts* parts) {
    PlantBuilder b;
    MakeTestPlant(b, parts);
    return BuildPlantFile(b);
}
