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
    b.record.assign(pr::fixedEnd, 0);
    b.elements.clear();
    b.elementSize = elementSize;

    SetField(b, pr::headerSize, static_cast<int32_t>(pr::fixedEnd));
    SetField(b, pr::elementSize, elementSize);
    PutDefaults(b, 0, kPlantFields);
    SetField(b, pr::temperature, 20.0);
    SetField(b, pr::lightLevel, 0.5);
    SetField(b, pr::waterLevel, 1.0);
    SetField(b, pr::fertilizerLevel, 1.0);
    SetField(b, pr::waterEffect, 1.0);
    SetField(b, pr::fertilizerEffect, 1.0);
    SetField(b, pr::idealWater, 1.0);
    SetField(b, pr::idealFertilizer, 1.0);
    SetField(b, pr::idealTemperature, 20.0);
    SetField(b, pr::idealLight, 0.5);
    SetText(b, pr::plantName, "Test plant");
    SetField(b, pr::potColor, ColourEntry{0, 0x20, 0x40, 0xA0});
    SetField(b, pr::saucerColor, ColourEntry{0, 0x20, 0x40, 0xA0});
    SetField(b, pr::defaultPotColor, ColourEntry{0, 0x20, 0x40, 0xA0});
    SetField(b, pr::defaultSaucerColor, ColourEntry{0, 0x20, 0x40, 0xA0});

    b.oneCurve = AppendConstantCurve(b, 1.0);
    b.zeroCurve = AppendConstantCurve(b, 0.0);
    PutDefaults(b, 0, kEnvironmentFields);
    // A test plant uses no water or fertilizer.
    const CurveRef noUse = MakeCurveRef(b.oneCurve, 1.0, 0.0);
    SetField(b, pr::waterUseByCount, noUse);
    SetField(b, pr::waterUseByTemperature, noUse);
    SetField(b, pr::fertilizerUseByCount, noUse);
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
    g.twistByGrowth = curve(FieldDefault(t, gm::twistByGrowth));
    g.extentByWater = curve(FieldDefault(t, gm::extentByWater));
    g.droopByWater = curve(FieldDefault(t, gm::droopByWater));
    g.trendByDay = curve(FieldDefault(t, gm::trendByDay));
    g.trendByWater = curve(FieldDefault(t, gm::trendByWater));
    g.fertilizerTrendByFertilizer = curve(FieldDefault(t, gm::fertilizerTrendByFertilizer));
    g.trendByGrowth = curve(FieldDefault(t, gm::trendByGrowth));
    g.birthByDay = curve(FieldDefault(t, gm::birthByDay));
    g.ageFactor = curve(FieldDefault(t, gm::ageFactor));
    g.birthByParentWater = curve(FieldDefault(t, gm::birthByParentWater));
    g.birthByParentRate = curve(FieldDefault(t, gm::birthByParentRate));
    g.branchingByRate = curve(FieldDefault(t, gm::branchingByRate));
    g.growthByWater = curve(FieldDefault(t, gm::growthByWater));
    g.growthByFertilizer = curve(FieldDefault(t, gm::growthByFertilizer));
    g.adaptByGrowth = curve(FieldDefault(t, gm::adaptByGrowth));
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
    int32_t at = AppendZeros(b, et::fixedSize + et::ruleSize * rules);
    PutDefaults(b, at, kElementTypeFields);
    PutAt(b, at, et::growthModel, t.growthModel);
    PutAt(b, at, et::extentXByGrowth, t.extentXByGrowth);
    PutAt(b, at, et::extentYByGrowth, t.extentYByGrowth);
    PutAt(b, at, et::extentZByGrowth, t.extentZByGrowth);
    PutAt(b, at, et::maxChildren, t.maxChildren);
    PutAt(b, at, et::ruleCount, static_cast<uint8_t>(rules));
    for (std::size_t i = 0; i < rules; ++i) {
        const int32_t r = RuleOffset(at, static_cast<int>(i));
        PutDefaults(b, r, kChildRuleFields);
        PutAt(b, r, cr::childType, t.rules[i].childType);
        PutAt(b, r, cr::maxCount, t.rules[i].maxCount);
        PutAt(b, r, cr::birthByGrowth, t.rules[i].birthByGrowth);
        PutAt(b, r, cr::placement, t.rules[i].placement);
    }
    return at;
}

int32_t AppendGrowthModel(PlantBuilder& b, const GrowthModelFields& g) {
    int32_t at = AppendZeros(b, gm::size);
    PutDefaults(b, at, kGrowthModelFields);
    PutAt(b, at, gm::appearance, g.appearance);
    PutAt(b, at, gm::scaleXYMin, g.scaleXYMin);
    PutAt(b, at, gm::scaleXYMax, g.scaleXYMax);
    PutAt(b, at, gm::scaleZMin, g.scaleZMin);
    PutAt(b, at, gm::scaleZMax, g.scaleZMax);
    PutAt(b, at, gm::twistMode, g.twistMode);
    PutAt(b, at, gm::twistAxes, g.twistAxes);
    PutAt(b, at, gm::twistByGrowth, g.twistByGrowth);
    PutAt(b, at, gm::extentByWater, g.extentByWater);
    PutAt(b, at, gm::droopByWater, g.droopByWater);
    PutAt(b, at, gm::trendByDay, g.trendByDay);
    PutAt(b, at, gm::trendByWater, g.trendByWater);
    PutAt(b, at, gm::fertilizerTrendByFertilizer, g.fertilizerTrendByFertilizer);
    PutAt(b, at, gm::trendByGrowth, g.trendByGrowth);
    PutAt(b, at, gm::birthByDay, g.birthByDay);
    PutAt(b, at, gm::ageFactor, g.ageFactor);
    PutAt(b, at, gm::birthByParentWater, g.birthByParentWater);
    PutAt(b, at, gm::birthByParentRate, g.birthByParentRate);
    PutAt(b, at, gm::branchingByRate, g.branchingByRate);
    PutAt(b, at, gm::waterFallBase, g.waterFallBase);
    PutAt(b, at, gm::waterRiseBase, g.waterRiseBase);
    PutAt(b, at, gm::waterRateSpread, g.waterRateSpread);
    PutAt(b, at, gm::fertilizerFallBase, g.fertilizerFallBase);
    PutAt(b, at, gm::fertilizerRiseBase, g.fertilizerRiseBase);
    PutAt(b, at, gm::fertilizerRateSpread, g.fertilizerRateSpread);
    PutAt(b, at, gm::waterTrendSpeed, g.waterTrendSpeed);
    PutAt(b, at, gm::fertilizerTrendSpeed, g.fertilizerTrendSpeed);
    PutAt(b, at, gm::waterLowTrend, g.waterLowTrend);
    PutAt(b, at, gm::waterHighTrend, g.waterHighTrend);
    PutAt(b, at, gm::fertilizerLowTrend, g.fertilizerLowTrend);
    PutAt(b, at, gm::fertilizerHighTrend, g.fertilizerHighTrend);
    PutAt(b, at, gm::waterMin, g.waterMin);
    PutAt(b, at, gm::waterMax, g.waterMax);
    PutAt(b, at, gm::fertilizerMin, g.fertilizerMin);
    PutAt(b, at, gm::fertilizerMax, g.fertilizerMax);
    PutAt(b, at, gm::growthByWater, g.growthByWater);
    PutAt(b, at, gm::growthByFertilizer, g.growthByFertilizer);
    PutAt(b, at, gm::adaptByGrowth, g.adaptByGrowth);
    PutAt(b, at, gm::growthByDay, g.growthByDay);
    return at;
}

int32_t AppendPlacement(PlantBuilder& b, const PlacementFields& p) {
    int32_t at = AppendZeros(b, pl::size);
    PutDefaults(b, at, kPlacementFields);
    PutAt(b, at, pl::attachRadius, p.attachRadius);
    PutAt(b, at, pl::attachPolar, p.attachPolar);
    PutAt(b, at, pl::attachAzimuth, p.attachAzimuth);
    PutAt(b, at, pl::attachScaleMin, p.attachScaleMin);
    PutAt(b, at, pl::attachScaleMax, p.attachScaleMax);
    PutAt(b, at, pl::counted, p.counted);
    PutAt(b, at, pl::orientSelector, p.orientSelector);
    PutAt(b, at, pl::twistSelector, p.twistSelector);
    PutAt(b, at, pl::frameSelector, p.frameSelector);
    PutAt(b, at, pl::sideSelector, p.sideSelector);
    PutAt(b, at, pl::polarMin, p.polarMin);
    PutAt(b, at, pl::polarMax, p.polarMax);
    PutAt(b, at, pl::polarFlip, p.polarFlip);
    PutAt(b, at, pl::azimuthMin, p.azimuthMin);
    PutAt(b, at, pl::azimuthMax, p.azimuthMax);
    PutAt(b, at, pl::azimuthFlip, p.azimuthFlip);
    PutAt(b, at, pl::rollMin, p.rollMin);
    PutAt(b, at, pl::rollMax, p.rollMax);
    PutAt(b, at, pl::rollFlip, p.rollFlip);
    return at;
}

void SetRuleChildType(PlantBuilder& b, int32_t typeOffset, int ruleIndex, int32_t childType) {
    PutAt(b, RuleOffset(typeOffset, ruleIndex), cr::childType, childType);
}
void SetRulePlacement(PlantBuilder& b, int32_t typeOffset, int ruleIndex, int32_t placement) {
    PutAt(b, RuleOffset(typeOffset, ruleIndex), cr::placement, placement);
}
void SetTypeGrowthModel(PlantBuilder& b, int32_t typeOffset, int32_t growthModel) {
    PutAt(b, typeOffset, et::growthModel, growthModel);
}
void SetGrowthModelAppearance(PlantBuilder& b, int32_t growthModel, int32_t appearance) {
    PutAt(b, growthModel, gm::appearance, appearance);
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
    Put(p, el::parent, e.parent);
    Put(p, el::rule, e.rule);
    Put(p, el::type, e.type);
    Put(p, el::counted, e.counted);
    Put(p, el::orientRef, e.orientRef);
    Put(p, el::twistRef, e.twistRef);
    Put(p, el::growth, e.growth);
    Put(p, el::extentX, e.extentX);
    Put(p, el::extentY, e.extentY);
    Put(p, el::extentZ, e.extentZ);
    Put(p, el::scaleXY, e.scaleXY);
    Put(p, el::scaleZ, e.scaleZ);
    Put(p, el::waterState, e.waterState);
    Put(p, el::fertilizerState, e.fertilizerState);
    Put(p, el::waterTrend, e.waterTrend);
    Put(p, el::fertilizerTrend, e.fertilizerTrend);
    Put(p, el::waterFallRate, e.waterFallRate);
    Put(p, el::waterRiseRate, e.waterRiseRate);
    Put(p, el::fertilizerFallRate, e.fertilizerFallRate);
    Put(p, el::fertilizerRiseRate, e.fertilizerRiseRate);
    Put(p, el::localSide, e.localSide);
    Put(p, el::localDirection, e.localDirection);
    Put(p, el::axisX, e.axisX);
    Put(p, el::axisY, e.axisY);
    Put(p, el::axisZ, e.axisZ);
    Put(p, el::attachment, e.attachment);
    Put(p, el::position, e.position);
    if (updateParentCounters && e.parent >= 0 && e.parent < index) {
        uint8_t* parent = ElementBytes(b, e.parent);
        Put(parent, el::childCount, Get(parent, el::childCount) + 1);
        if (el::ruleChildCounts + e.rule < static_cast<std::size_t>(b.elementSize)) {
            parent[el::ruleChildCounts + e.rule] = static_cast<uint8_t>(parent[el::ruleChildCounts + e.rule] + 1);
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
    SetField(b, pr::headerSize, static_cast<int32_t>(b.record.size()));
    SetField(b, pr::elementSize, b.elementSize);
    SetField(b, pr::elementCount, count);
    SetField(b, pr::capacity, count);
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
