// Read-only views of the species records in the record's species area.
// Offsets are checked by ValidatePlant at load, so views read in place.
#pragma once

#include "core/plant/plant_record.h"

namespace element_type_rec {  // ElementType, 88 + 40 * ruleCount bytes
// The second template argument is the byte position in the stored record. Views read in place, so
// changing one changes what is read from existing plant files.
constexpr Field<int32_t, 0> growthModel{};
// CurveRef fields that follow one another are 24 bytes apart: 8, 32, 56, and then maxChildren at
// 80.
constexpr Field<CurveRef, 8> extentXByGrowth{};
constexpr Field<CurveRef, 32> extentYByGrowth{};
constexpr Field<CurveRef, 56> extentZByGrowth{};
constexpr Field<uint32_t, 80> maxChildren{};
// One byte, so a type has at most 255 rules and takes at most 88 + 40 * 255 = 10288 bytes.
constexpr Field<uint8_t, 84> ruleCount{};
// The ChildRule records start right after the fixed part, which is why this equals fixedSize. A
// type with 3 rules takes 88 + 120 = 208 bytes.
constexpr std::size_t rules = 88;
constexpr std::size_t ruleSize = 40;
constexpr std::size_t fixedSize = 88;
}  // namespace element_type_rec

namespace child_rule_rec {  // ChildRule, 40 bytes
constexpr Field<int32_t, 0> childType{};
constexpr Field<uint8_t, 4> maxCount{};
constexpr Field<CurveRef, 8> birthByGrowth{};
// Counted from the start of the plant record, not from the rule; PlacementOf follows it.
constexpr Field<int32_t, 32> placement{};
}  // namespace child_rule_rec

namespace growth_model_rec {  // GrowthModel, 560 bytes
// Matches the end of the last field: growthByDay at 536 plus 24 bytes.
constexpr std::size_t size = 560;
// The offset ValidateAppearance starts from; it refuses a negative one.
constexpr Field<int32_t, 0> appearance{};
constexpr Field<double, 8> scaleXYMin{};
constexpr Field<double, 16> scaleXYMax{};
constexpr Field<double, 24> scaleZMin{};
constexpr Field<double, 32> scaleZMax{};
constexpr Field<int32_t, 40> twistMode{};
constexpr Field<int32_t, 44> twistAxes{};
constexpr Field<CurveRef, 48> twistByGrowth{};
constexpr Field<CurveRef, 72> extentByWater{};
constexpr Field<CurveRef, 96> droopByWater{};
constexpr Field<CurveRef, 120> trendByDay{};
constexpr Field<CurveRef, 144> trendByWater{};
constexpr Field<CurveRef, 168> fertilizerTrendByFertilizer{};
constexpr Field<CurveRef, 192> trendByGrowth{};
constexpr Field<CurveRef, 216> birthByDay{};
constexpr Field<CurveRef, 240> ageFactor{};
constexpr Field<CurveRef, 264> birthByParentWater{};
constexpr Field<CurveRef, 288> birthByParentRate{};
constexpr Field<CurveRef, 312> branchingByRate{};
constexpr Field<double, 336> waterFallBase{};
constexpr Field<double, 344> waterRiseBase{};
constexpr Field<double, 352> waterRateSpread{};
constexpr Field<double, 360> fertilizerFallBase{};
constexpr Field<double, 368> fertilizerRiseBase{};
constexpr Field<double, 376> fertilizerRateSpread{};
constexpr Field<double, 384> waterTrendSpeed{};
constexpr Field<double, 392> fertilizerTrendSpeed{};
constexpr Field<double, 400> waterLowTrend{};
constexpr Field<double, 408> waterHighTrend{};
constexpr Field<double, 416> fertilizerLowTrend{};
constexpr Field<double, 424> fertilizerHighTrend{};
constexpr Field<double, 432> waterMin{};
constexpr Field<double, 440> waterMax{};
constexpr Field<double, 448> fertilizerMin{};
constexpr Field<double, 456> fertilizerMax{};
constexpr Field<CurveRef, 464> growthByWater{};
constexpr Field<CurveRef, 488> growthByFertilizer{};
constexpr Field<CurveRef, 512> adaptByGrowth{};
constexpr Field<CurveRef, 536> growthByDay{};
}  // namespace growth_model_rec

namespace placement_rec {  // Placement, 136 bytes
// Matches the end of rollFlip, 128 + 8.
constexpr std::size_t size = 136;
constexpr Field<double, 0> attachRadius{};
constexpr Field<double, 8> attachPolar{};
constexpr Field<double, 16> attachAzimuth{};
constexpr Field<double, 24> attachScaleMin{};
constexpr Field<double, 32> attachScaleMax{};
// A single byte; no field covers bytes 41 to 43, nor bytes 60 to 63 ahead of polarMin.
constexpr Field<uint8_t, 40> counted{};
constexpr Field<int32_t, 44> orientSelector{};
constexpr Field<int32_t, 48> twistSelector{};
constexpr Field<int32_t, 52> frameSelector{};
constexpr Field<int32_t, 56> sideSelector{};
constexpr Field<double, 64> polarMin{};
constexpr Field<double, 72> polarMax{};
constexpr Field<double, 80> polarFlip{};
constexpr Field<double, 88> azimuthMin{};
constexpr Field<double, 96> azimuthMax{};
constexpr Field<double, 104> azimuthFlip{};
constexpr Field<double, 112> rollMin{};
constexpr Field<double, 120> rollMax{};
constexpr Field<double, 128> rollFlip{};
}  // namespace placement_rec

// A view is the record base plus the record's offset; field reads go
// through Get(view.at(), field).
struct SpeciesView {
    // Borrowed from Plant::record, so a view must not outlive that buffer or a reallocation of it.
    const uint8_t* base;
    int32_t offset;
    const uint8_t* at() const { return base + offset; }
    // The field argument carries both type and position, so the caller must pair a view with the
    // namespace of its own record kind. The result is a copy, not a reference into the record.
    template <class F>
    typename F::type operator[](F f) const { return Get(at(), f); }
};

inline SpeciesView ElementTypeOf(const Plant& p, int32_t typeOffset) { return {p.record.data(), typeOffset}; }
// `type` must be an ElementType view of the same plant: its growthModel offset is applied to p's
// record.
inline SpeciesView GrowthModelOf(const Plant& p, SpeciesView type) {
    return {p.record.data(), type[element_type_rec::growthModel]};
}
// ruleIndex must lie in 0..ruleCount - 1, which the caller ensures. For a type at offset 1000,
// rule 2 starts at 1000 + 88 + 2 * 40 = 1168.
inline SpeciesView ChildRuleOf(SpeciesView type, int ruleIndex) {
    return {type.base, type.offset + static_cast<int32_t>(element_type_rec::rules + element_type_rec::ruleSize * static_cast<std::size_t>(ruleIndex))};
}
// `rule` must come from ChildRuleOf; in another kind of record the word at byte 32 is not a
// placement offset.
inline SpeciesView PlacementOf(const Plant& p, SpeciesView rule) { return {p.record.data(), rule[child_rule_rec::placement]}; }
