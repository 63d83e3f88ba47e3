// One table per record kind: every field a species source can set, with
// its source key, its offset in the record, its kind and the value a source
// that leaves it out gets.  The loader walks these tables to check curves
// and numbers, the species compiler reads and the decompiler writes its
// keys from them, and the plant builder takes its defaults from them, so a
// new field is one new line here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/plant/plant_file.h"
#include "core/plant/plant_record.h"
#include "core/plant/species.h"
#include "verdalux_version.h"

enum class FieldKind : unsigned char {
    curve,        // CurveRef; left out: a constant curve of value `def`
    number,       // double
    pair,         // two doubles [min, max] at offset and offset + 8; left out: `defs` (or
                  // both `def`)
    integer,      // int32 within [lo, hi]
    angle,        // double in radians; the source gives degrees (KEY) or radians (KEY_rad)
    angle_range,  // two doubles [min, max] in radians at offset and offset + 8, as `angle`;
                  // one value stands for both; left out: both `def`
    flag,         // uint8 0 or 1, true or false in the source
    numbers,      // `size` / 8 doubles at offset, given as one list of that many; left out:
                  // `defs` (or `def` for each)
    text,         // single-byte text of at most `size` - 1 bytes, NUL-padded to `size`;
                  // left out: the record keeps the text it has
    flag_set,     // uint32 of bits: a list of names from `flagNames` and numbers; left out: `def`
};

constexpr std::size_t kNoField = static_cast<std::size_t>(-1);

// A name a source may give for one bit of a flag_set field.
struct FlagName {
    const char* name;
    uint32_t bit;
};

struct RecordField {
    const char* key;     // name in the species source
    std::size_t offset;  // byte offset within the record
    FieldKind kind;
    double def;
    // Integer bounds.  A number with an `above` message is refused with it
    // when it is larger than `hi`.
    double lo = 0.0, hi = 0.0;
    // A number left out takes the value of the double at `from` instead of
    // `def`, read through the curve (a CurveRef) at `via` when there is one.
    std::size_t from = kNoField;
    std::size_t via = kNoField;
    std::size_t size = 0;          // bytes of a numbers or text field
    const double* defs = nullptr;  // pair, numbers: a default for each double
    bool ordered = false;          // pair: [min, max] with min <= max
    const char* above = nullptr;
    std::span<const FlagName> flagNames = {};
};

// Bytes a field takes in its record.
constexpr std::size_t FieldSize(const RecordField& f) {
    switch (f.kind) {
        case FieldKind::curve: return sizeof(CurveRef);
        case FieldKind::number:
        case FieldKind::angle: return 8;
        case FieldKind::pair:
        case FieldKind::angle_range: return 16;
        case FieldKind::integer: return 4;
        case FieldKind::flag: return 1;
        case FieldKind::numbers:
        case FieldKind::text: return f.size;
        case FieldKind::flag_set: return 4;
    }
    return 0;
}

// Whether the field is a row of doubles (one source list).
constexpr bool HoldsDoubles(FieldKind kind) {
    return kind == FieldKind::pair || kind == FieldKind::angle_range || kind == FieldKind::numbers;
}

// The default of double `i` of a field (i = 0 for a field of one value).
constexpr double FieldDefaultAt(const RecordField& f, std::size_t i) { return f.defs ? f.defs[i] : f.def; }

// Whether a source key names the field: angles also take KEY_rad.
constexpr bool TakesRadians(FieldKind kind) { return kind == FieldKind::angle || kind == FieldKind::angle_range; }

// The default of the value at `offset` (any double of a pair, a range or a
// row of numbers included), for code that spells a record's fields as
// members.  Evaluated while compiling: an offset no field covers does not
// compile.
consteval double FieldDefault(std::span<const RecordField> fields, std::size_t offset) {
    for (const RecordField& f : fields) {
        if (f.offset == offset) return FieldDefaultAt(f, 0);
        if (HoldsDoubles(f.kind) && offset > f.offset && offset < f.offset + FieldSize(f) &&
            (offset - f.offset) % 8 == 0)
            return FieldDefaultAt(f, (offset - f.offset) / 8);
    }
    throw "no field of the table lies at that offset";
}
template <class F>
consteval double FieldDefault(std::span<const RecordField> fields, F) {
    return FieldDefault(fields, F::offset);
}

// GrowthModel fields (the appearance reference is named, not a value, and is
// handled by the compiler itself).
inline constexpr RecordField kGrowthModelFields[] = {
    {"scale_xy", growth_model_rec::scaleXYMin.offset, FieldKind::pair, 1.0},
    {"scale_z", growth_model_rec::scaleZMin.offset, FieldKind::pair, 1.0},
    {"twist_mode", growth_model_rec::twistMode.offset, FieldKind::integer, 0.0, -2147483648.0, 2147483647.0},
    {"twist_axes", growth_model_rec::twistAxes.offset, FieldKind::integer, 0.0, -5.0, 5.0},
    {"twist_by_growth", growth_model_rec::twistByGrowth.offset, FieldKind::curve, 0.0},
    {"extent_by_water", growth_model_rec::extentByWater.offset, FieldKind::curve, 1.0},
    {"droop_by_water", growth_model_rec::droopByWater.offset, FieldKind::curve, 1.0},
    {"trend_by_day", growth_model_rec::trendByDay.offset, FieldKind::curve, 0.0},
    {"trend_by_water", growth_model_rec::trendByWater.offset, FieldKind::curve, 0.0},
    {"fertilizer_trend_by_fertilizer", growth_model_rec::fertilizerTrendByFertilizer.offset, FieldKind::curve, 0.0},
    {"trend_by_growth", growth_model_rec::trendByGrowth.offset, FieldKind::curve, 0.0},
    {"birth_by_day", growth_model_rec::birthByDay.offset, FieldKind::curve, 1.0},
    {"age_factor", growth_model_rec::ageFactor.offset, FieldKind::curve, 1.0},
    {"birth_by_parent_water", growth_model_rec::birthByParentWater.offset, FieldKind::curve, 1.0},
    {"birth_by_parent_rate", growth_model_rec::birthByParentRate.offset, FieldKind::curve, 1.0},
    {"branching_by_rate", growth_model_rec::branchingByRate.offset, FieldKind::curve, 1.0},
    {"water_fall", growth_model_rec::waterFallBase.offset, FieldKind::number, -0.01},
    {"water_rise", growth_model_rec::waterRiseBase.offset, FieldKind::number, 0.01},
    {"water_rate_spread", growth_model_rec::waterRateSpread.offset, FieldKind::number, 0.0},
    {"fertilizer_fall", growth_model_rec::fertilizerFallBase.offset, FieldKind::number, -0.01},
    {"fertilizer_rise", growth_model_rec::fertilizerRiseBase.offset, FieldKind::number, 0.01},
    {"fertilizer_rate_spread", growth_model_rec::fertilizerRateSpread.offset, FieldKind::number, 0.0},
    {"water_trend_speed", growth_model_rec::waterTrendSpeed.offset, FieldKind::number, 1.0},
    {"fertilizer_trend_speed", growth_model_rec::fertilizerTrendSpeed.offset, FieldKind::number, 1.0},
    {"water_low_trend", growth_model_rec::waterLowTrend.offset, FieldKind::number, -100.0},
    {"water_high_trend", growth_model_rec::waterHighTrend.offset, FieldKind::number, 100.0},
    {"fertilizer_low_trend", growth_model_rec::fertilizerLowTrend.offset, FieldKind::number, -100.0},
    {"fertilizer_high_trend", growth_model_rec::fertilizerHighTrend.offset, FieldKind::number, 100.0},
    {"water_min", growth_model_rec::waterMin.offset, FieldKind::number, -1000.0},
    {"water_max", growth_model_rec::waterMax.offset, FieldKind::number, 1000.0},
    {"fertilizer_min", growth_model_rec::fertilizerMin.offset, FieldKind::number, -1000.0},
    {"fertilizer_max", growth_model_rec::fertilizerMax.offset, FieldKind::number, 1000.0},
    {"growth_by_water", growth_model_rec::growthByWater.offset, FieldKind::curve, 1.0},
    {"growth_by_fertilizer", growth_model_rec::growthByFertilizer.offset, FieldKind::curve, 1.0},
    {"adapt_by_growth", growth_model_rec::adaptByGrowth.offset, FieldKind::curve, 1.0},
    {"growth_by_day", growth_model_rec::growthByDay.offset, FieldKind::curve, 0.0},
};

// ElementType fields besides its growth model and its rules.
inline constexpr RecordField kElementTypeFields[] = {
    {"extent_x", element_type_rec::extentXByGrowth.offset, FieldKind::curve, 0.0},
    {"extent_y", element_type_rec::extentYByGrowth.offset, FieldKind::curve, 0.0},
    {"extent_z", element_type_rec::extentZByGrowth.offset, FieldKind::curve, 0.0},
};

// ChildRule fields besides its child type and placement.
inline constexpr RecordField kChildRuleFields[] = {
    {"birth", child_rule_rec::birthByGrowth.offset, FieldKind::curve, 0.0},
};

// The environment curves among the fixed fields ([environment] in a source).
inline constexpr RecordField kEnvironmentFields[] = {
    {"water_use_by_count", plant_rec::waterUseByCount.offset, FieldKind::curve, 0.0},
    {"water_use_by_temperature", plant_rec::waterUseByTemperature.offset, FieldKind::curve, 1.0},
    {"fertilizer_use_by_count", plant_rec::fertilizerUseByCount.offset, FieldKind::curve, 0.0},
    {"season_by_day", plant_rec::seasonByDay.offset, FieldKind::curve, 1.0},
    {"growth_by_temperature", plant_rec::growthByTemperature.offset, FieldKind::curve, 1.0},
    {"growth_by_light", plant_rec::growthByLight.offset, FieldKind::curve, 1.0},
    {"water_effect_by_level", plant_rec::waterEffectByLevel.offset, FieldKind::curve, 1.0},
    {"fertilizer_effect_by_level", plant_rec::fertilizerEffectByLevel.offset, FieldKind::curve, 1.0},
};

// Placement fields (angles in radians in the record).
inline constexpr RecordField kPlacementFields[] = {
    {"attach_radius", placement_rec::attachRadius.offset, FieldKind::number, 1.0},
    {"attach_polar", placement_rec::attachPolar.offset, FieldKind::angle, 0.0},
    {"attach_azimuth", placement_rec::attachAzimuth.offset, FieldKind::angle, 0.0},
    {"attach_scale", placement_rec::attachScaleMin.offset, FieldKind::pair, 1.0},
    {"counted", placement_rec::counted.offset, FieldKind::flag, 1.0},
    {"orient", placement_rec::orientSelector.offset, FieldKind::integer, -1.0, -2147483648.0, 2147483647.0},
    {"twist", placement_rec::twistSelector.offset, FieldKind::integer, -1.0, -2147483648.0, 2147483647.0},
    {"frame", placement_rec::frameSelector.offset, FieldKind::integer, -1.0, -2147483648.0, 2147483647.0},
    {"side", placement_rec::sideSelector.offset, FieldKind::integer, -1.0, -2147483648.0, 2147483647.0},
    {"polar", placement_rec::polarMin.offset, FieldKind::angle_range, 0.0},
    {"polar_flip", placement_rec::polarFlip.offset, FieldKind::number, 0.0},
    {"azimuth", placement_rec::azimuthMin.offset, FieldKind::angle_range, 0.0},
    {"azimuth_flip", placement_rec::azimuthFlip.offset, FieldKind::number, 0.0},
    {"roll", placement_rec::rollMin.offset, FieldKind::angle_range, 0.0},
    {"roll_flip", placement_rec::rollFlip.offset, FieldKind::number, 0.0},
};
static_assert(placement_rec::attachScaleMax.offset == placement_rec::attachScaleMin.offset + 8 && placement_rec::polarMax.offset == placement_rec::polarMin.offset + 8 &&
              placement_rec::azimuthMax.offset == placement_rec::azimuthMin.offset + 8 && placement_rec::rollMax.offset == placement_rec::rollMin.offset + 8);

// The care fields among the fixed fields ([care] in a source): the ideals,
// the levels that start at the ideals, and the plant-wide effects that start
// at what the effect curves give for those levels.
inline constexpr RecordField kCareFields[] = {
    {.key = "water", .offset = plant_rec::waterLevel.offset, .kind = FieldKind::number, .def = 0.0, .from = plant_rec::idealWater.offset},
    {.key = "fertilizer", .offset = plant_rec::fertilizerLevel.offset, .kind = FieldKind::number, .def = 0.0,
     .from = plant_rec::idealFertilizer.offset},
    {.key = "temperature", .offset = plant_rec::temperature.offset, .kind = FieldKind::number, .def = 0.0,
     .from = plant_rec::idealTemperature.offset},
    {.key = "light", .offset = plant_rec::lightLevel.offset, .kind = FieldKind::number, .def = 0.0, .from = plant_rec::idealLight.offset},
    {"ideal_water", plant_rec::idealWater.offset, FieldKind::number, 0.5},
    {"ideal_fertilizer", plant_rec::idealFertilizer.offset, FieldKind::number, 0.5},
    {"ideal_temperature", plant_rec::idealTemperature.offset, FieldKind::number, 20.0},
    {"ideal_light", plant_rec::idealLight.offset, FieldKind::number, 0.6},
    {.key = "water_effect", .offset = plant_rec::waterEffect.offset, .kind = FieldKind::number, .def = 0.0,
     .from = plant_rec::waterLevel.offset, .via = plant_rec::waterEffectByLevel.offset},
    {.key = "fertilizer_effect", .offset = plant_rec::fertilizerEffect.offset, .kind = FieldKind::number, .def = 0.0,
     .from = plant_rec::fertilizerLevel.offset, .via = plant_rec::fertilizerEffectByLevel.offset},
};

// The names of the plant flags in a source's 'flags' list.
inline constexpr FlagName kPlantFlagNames[] = {
    {"auto_start", plantflag::autoStart},        {"show_old_image", plantflag::showOldImage},
    {"auto_care", plantflag::autoCare},          {"auto_care_allowed", plantflag::autoCareAllowed},
    {"grow_while_off", plantflag::growWhileOff}, {"clean_shutdown", plantflag::cleanShutdown},
    {"welcome_shown", plantflag::welcomeShown}};

inline constexpr double kDefaultAnchor[] = {0.5, 0.8};
inline constexpr double kDefaultWidth[] = {0.05, 0.5};
inline constexpr double kDefaultHeight[] = {0.05, 0.8};
inline constexpr double kDefaultLightDirection[] = {-0.5773502691896258, -0.5773502691896258, 0.5773502691896258};

// The name, texts, clock, flags and size limits among the fixed fields
// ([plant] in a source), in the order a source's values are checked.
inline constexpr RecordField kPlantFields[] = {
    {.key = "name", .offset = plant_rec::plantName.offset, .kind = FieldKind::text, .def = 0.0, .size = plant_rec::plantName.size},
    {.key = "care_tips", .offset = plant_rec::careTips.offset, .kind = FieldKind::text, .def = 0.0, .size = plant_rec::careTips.size},
    {"step_period", plant_rec::stepPeriod.offset, FieldKind::integer, 60.0, 1.0, 2147483647.0},
    {"clock", plant_rec::clock.offset, FieldKind::integer, 0.0, -2147483648.0, 2147483647.0},
    {"day_of_year", plant_rec::dayOfYear.offset, FieldKind::integer, 0.0, -2147483648.0, 2147483647.0},
    {"step_count", plant_rec::stepCount.offset, FieldKind::integer, 0.0, -2147483648.0, 2147483647.0},
    {.key = "version", .offset = plant_rec::version.offset, .kind = FieldKind::number, .def = VDX_VERSION_NUMBER,
     .hi = VDX_VERSION_NUMBER, .above = "hosts accept versions up to " VDX_VERSION_TEXT},
    {.key = "flags", .offset = plant_rec::flags.offset, .kind = FieldKind::flag_set, .def = plantflag::autoCareAllowed,
     .flagNames = kPlantFlagNames},
    {"capacity_step", plant_rec::capacityStep.offset, FieldKind::integer, 16.0, 1.0, kMaxCapacityStep},
    {"unit_height", plant_rec::unitHeight.offset, FieldKind::number, 0.01},
    {"plant_scale", plant_rec::plantScale.offset, FieldKind::number, 1.0},
    {.key = "anchor", .offset = plant_rec::anchorX.offset, .kind = FieldKind::pair, .def = 0.0, .defs = kDefaultAnchor},
    {.key = "width", .offset = plant_rec::minWidth.offset, .kind = FieldKind::pair, .def = 0.0, .defs = kDefaultWidth,
     .ordered = true},
    {.key = "height", .offset = plant_rec::minHeight.offset, .kind = FieldKind::pair, .def = 0.0, .defs = kDefaultHeight,
     .ordered = true},
    {.key = "light_direction", .offset = plant_rec::lightDirection.offset, .kind = FieldKind::numbers, .def = 0.0,
     .size = sizeof(Vec3), .defs = kDefaultLightDirection},
    {"brightness", plant_rec::brightnessCorrection.offset, FieldKind::number, 0.0},
    {.key = "rect", .offset = plant_rec::rectLeft.offset, .kind = FieldKind::numbers, .def = 0.0, .size = 32},
};
static_assert(plant_rec::anchorY.offset == plant_rec::anchorX.offset + 8 && plant_rec::maxWidth.offset == plant_rec::minWidth.offset + 8 &&
              plant_rec::maxHeight.offset == plant_rec::minHeight.offset + 8 && sizeof(Vec3) == 24 &&
              plant_rec::rectTop.offset == plant_rec::rectLeft.offset + 8 && plant_rec::rectRight.offset == plant_rec::rectLeft.offset + 16 &&
              plant_rec::rectBottom.offset == plant_rec::rectLeft.offset + 24);

// [plant] keys that name no fixed field of the record, read by the species
// compiler itself: element_size sets the Element record size the layout is
// built with, capacity the element capacity written once the plant has
// been built, keep_geometry keeps the authored element geometry instead of
// working it out again.  reserved is accepted and has no effect (the
// reserved bytes of the record are never written from a source).
inline constexpr const char* kPlantSourceKeys[] = {"reserved", "keep_geometry", "element_size", "capacity"};

// Where the doubles of each record lie, for the load check that refuses NaN
// and infinities: [begin, end) byte ranges made only of doubles.
struct DoubleSpan {
    std::size_t begin, end;
};

// Every double of the fixed fields (the CurveRefs among them are checked as
// curves).  The ranges skip the int32 and text fields.
inline constexpr DoubleSpan kFixedDoubles[] = {
    {plant_rec::unitHeight.offset, plant_rec::anchorY.end},
    {plant_rec::waterEffect.offset, plant_rec::waterEffect.end},
    {plant_rec::fertilizerEffect.offset, plant_rec::fertilizerEffect.end},
    {plant_rec::temperature.offset, plant_rec::temperature.end},
    {plant_rec::lightLevel.offset, plant_rec::lightLevel.end},
    {plant_rec::lightDirection.offset, plant_rec::fertilizerLevel.end},
    {plant_rec::idealWater.offset, plant_rec::brightnessCorrection.end},
    {plant_rec::version.offset, plant_rec::version.end},
    {plant_rec::rectLeft.offset, plant_rec::maxHeight.end},
};

// Every double of an Element record: for the root, whose extents, frame
// and position are authored and are the plant's base frame.
inline constexpr DoubleSpan kElementDoubles[] = {
    {element_rec::growth.offset, element_rec::fertilizerState.end},
    {element_rec::waterFallRate.offset, element_rec::position.end},
};
// The doubles of an Element's own state.  The others (extents, frame and
// position) of every element but the root are worked out again from these
// by each geometry pass before anything reads them.
inline constexpr DoubleSpan kElementStateDoubles[] = {
    {element_rec::growth.offset, element_rec::growth.end},
    {element_rec::scaleXY.offset, element_rec::fertilizerState.end},
    {element_rec::waterFallRate.offset, element_rec::localDirection.end},
    {element_rec::attachment.offset, element_rec::attachment.end},
};

// Every double of a Placement.
inline constexpr DoubleSpan kPlacementDoubles[] = {
    {placement_rec::attachRadius.offset, placement_rec::attachScaleMax.end},
    {placement_rec::polarMin.offset, placement_rec::rollFlip.end},
};

// The GrowthModel's own doubles (its scale ranges and rate bounds).
inline constexpr DoubleSpan kGrowthModelDoubles[] = {
    {growth_model_rec::scaleXYMin.offset, growth_model_rec::scaleZMax.end},
    {growth_model_rec::waterFallBase.offset, growth_model_rec::fertilizerMax.end},
};
