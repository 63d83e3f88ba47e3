// Feeds arbitrary bytes to the plant loader.  Whatever it accepts must then
// be safe to use: every fixed curve is evaluated, the species reached from
// the elements is walked the way growth reads it, the tree is changed and
// the plant is written back and loaded again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/growth/tree.h"
#include "core/plant/curve.h"
#include "core/plant/plant_file.h"
#include "core/plant/species.h"

namespace {

const std::size_t kFixedCurves[] = {
    plant_rec::waterUseByCount.offset,     plant_rec::waterUseByTemperature.offset, plant_rec::fertilizerUseByCount.offset,
    plant_rec::seasonByDay.offset,         plant_rec::growthByTemperature.offset,   plant_rec::growthByLight.offset,
    plant_rec::waterEffectByLevel.offset,  plant_rec::fertilizerEffectByLevel.offset,
};

volatile double sink;

void Exercise(Plant& p) {
    const double xs[] = {-1e9, -1.0, 0.0, 0.5, 1.0, 7.0, 365.0, 1e12};
    for (std::size_t off : kFixedCurves) {
        const CurveRef ref = LoadAt<CurveRef>(p.record.data() + off);
        for (double x : xs) sink = EvalCurve(p, ref, x);
    }
    // What growth reads for every element: its type's curves, its growth
    // model's curves, and for each rule the child's growth model.
    const int32_t count = ElementCount(p);
    for (int32_t i = 0; i < count && i < 64; ++i) {
        const SpeciesView type = ElementTypeOf(p, Get(ElementAt(p, i), element_rec::type));
        sink = EvalCurve(p, type[element_type_rec::extentZByGrowth], 0.5);
        const SpeciesView model = GrowthModelOf(p, type);
        sink = EvalCurve(p, model[growth_model_rec::growthByDay], 10.0);
        sink = EvalCurve(p, model[growth_model_rec::ageFactor], 3.0);
        const int rules = type[element_type_rec::ruleCount];
        for (int r = 0; r < rules; ++r) {
            const SpeciesView rule = ChildRuleOf(type, r);
            sink = EvalCurve(p, rule[child_rule_rec::birthByGrowth], 0.5);
            sink = PlacementOf(p, rule)[placement_rec::rollFlip];
            const SpeciesView child = ElementTypeOf(p, rule[child_rule_rec::childType]);
            sink = EvalCurve(p, GrowthModelOf(p, child)[growth_model_rec::birthByDay], 3.0);
            sink = ElementAt(p, i)[element_rec::ruleChildCounts + static_cast<std::size_t>(r)];
        }
    }
    // A few births and removals.
    if (count > 0) {
        const int32_t parent = count - 1;
        const SpeciesView type = ElementTypeOf(p, Get(ElementAt(p, parent), element_rec::type));
        if (type[element_type_rec::ruleCount] > 0) {
            const int32_t child = AddChild(p, parent, 0);
            if (child > 0) {
                const int32_t childType = ChildRuleOf(type, 0)[child_rule_rec::childType];
                Put(ElementAt(p, child), element_rec::type, childType);
                if (ElementTypeOf(p, childType)[element_type_rec::ruleCount] > 0) AddChild(p, child, 0);
            }
        }
        if (ElementCount(p) > 2) RemoveElement(p, 1);
        if (ElementCount(p) > 1) RemoveElement(p, ElementCount(p) - 1);
    }
    (void)CheckTreeInvariants(p);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    Plant p;
    std::string reason;
    const int32_t result = LoadPlantBytes(std::span<const uint8_t>(data, size), p, &reason);
    if (result != kLoadOk) {
        if (reason.empty()) __builtin_trap();  // every refusal says why
        return 0;
    }
    // A saved accepted plant loads again, unchanged.
    const std::vector<uint8_t> saved = SerializePlant(p);
    Plant again;
    if (LoadPlantBytes(saved, again) != kLoadOk || again.record != p.record || again.elements != p.elements) {
        __builtin_trap();
    }
    Exercise(p);
    return 0;
}
