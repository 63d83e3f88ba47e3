/*
 * Caches prepared curves per growth model and element type, and decides which elements can keep
 * their geometry. Lookups go by record offset; a miss prepares the curves through one shared
 * table, and a new type also fetches its own model and those of its rules' children. Step values
 * are filled separately, when Now finds a model's step number out of date. Placements and removals
 * draw on one rising counter, so comparing two numbers tells which came first.
 */
#include <cstring>

#include "core/plant/curve.h"
#include "core/growth/growth_context.h"

ModelCurves* GrowthContext::Model(const Plant& p, int32_t modelOffset) {
    for (ModelCurves& m : models_)
        if (m.offset == modelOffset) return &m;
    const uint8_t* base = RecordBase(p);
    const SpeciesView g{base, modelOffset};
    // A deque leaves its entries in place as it grows at the end, so pointers handed out earlier,
    // including those kept in types, stay good. The new entry's step is 0 while the context counts
    // from 1, so the first Now evaluates it.
    ModelCurves& m = models_.emplace_back();
    m.offset = modelOffset;
    auto prepare = [&](PreparedCurve& c, const CurveRef& ref) { c = curves_.Prepare(base, ref); };
    prepare(m.twistByGrowth, g[growth_model_rec::twistByGrowth]);
    prepare(m.extentByWater, g[growth_model_rec::extentByWater]);
    prepare(m.droopByWater, g[growth_model_rec::droopByWater]);
    prepare(m.trendByDay, g[growth_model_rec::trendByDay]);
    prepare(m.trendByWater, g[growth_model_rec::trendByWater]);
    prepare(m.fertilizerTrendByFertilizer, g[growth_model_rec::fertilizerTrendByFertilizer]);
    prepare(m.trendByGrowth, g[growth_model_rec::trendByGrowth]);
    prepare(m.birthByDay, g[growth_model_rec::birthByDay]);
    prepare(m.ageFactor, g[growth_model_rec::ageFactor]);
    prepare(m.birthByParentWater, g[growth_model_rec::birthByParentWater]);
    prepare(m.birthByParentRate, g[growth_model_rec::birthByParentRate]);
    prepare(m.branchingByRate, g[growth_model_rec::branchingByRate]);
    prepare(m.growthByWater, g[growth_model_rec::growthByWater]);
    prepare(m.growthByFertilizer, g[growth_model_rec::growthByFertilizer]);
    prepare(m.adaptByGrowth, g[growth_model_rec::adaptByGrowth]);
    prepare(m.growthByDay, g[growth_model_rec::growthByDay]);
    return &m;
}

const TypeCurves& GrowthContext::FindType(const Plant& p, int32_t typeOffset) {
    // Offsets 512 apart share a slot: 8 gives 1, and 520 gives 65 % 64 = 1. The slot is only a
    // shortcut; a displaced type is found by the scan and takes the slot back.
    const TypeCurves*& slot = typeSlot_[static_cast<uint32_t>(typeOffset) / 8u % kTypeSlots];
    for (const TypeCurves& t : types_)
        if (t.offset == typeOffset) return *(slot = &t);
    const uint8_t* base = RecordBase(p);
    const SpeciesView type{base, typeOffset};
    TypeCurves& t = types_.emplace_back();
    t.offset = typeOffset;
    t.model = Model(p, type[element_type_rec::growthModel]);
    t.extentXByGrowth = curves_.Prepare(base, type[element_type_rec::extentXByGrowth]);
    t.extentYByGrowth = curves_.Prepare(base, type[element_type_rec::extentYByGrowth]);
    t.extentZByGrowth = curves_.Prepare(base, type[element_type_rec::extentZByGrowth]);
    const int ruleCount = type[element_type_rec::ruleCount];
    for (int ri = 0; ri < ruleCount; ++ri) {
        const SpeciesView rule = ChildRuleOf(type, ri);
        RuleCurves& rc = t.rules.emplace_back();
        rc.childType = rule[child_rule_rec::childType];
        rc.childModel = Model(p, ElementTypeOf(p, rc.childType)[element_type_rec::growthModel]);
        rc.birthByGrowth = curves_.Prepare(base, rule[child_rule_rec::birthByGrowth]);
    }
    return *(slot = &t);
}

const ModelCurves& GrowthContext::Refresh(const Plant& p, ModelCurves& m) {
    const uint8_t* base = RecordBase(p);
    const double day = static_cast<double>(Get(base, plant_rec::dayOfYear));
    // Read as unsigned, so a count past 2147483647 goes on rising instead of turning negative.
    const double age = static_cast<double>(static_cast<uint32_t>(Get(base, plant_rec::stepCount)));
    m.ageFactorNow = Eval(m.ageFactor, age);
    m.trendByDayNow = Eval(m.trendByDay, day);
    m.birthByDayNow = Eval(m.birthByDay, day);
    m.dayLightTemperature = Eval(m.growthByDay, day) *
                            EvalCurve(base, Get(base, plant_rec::growthByLight), Get(base, plant_rec::lightLevel)) *
                            EvalCurve(base, Get(base, plant_rec::growthByTemperature), Get(base, plant_rec::temperature));
    // Marks the values as current until NewStep; a light level or temperature changed after this
    // counts only from the next step.
    m.step = step_;
    return m;
}

void GrowthContext::RecordPlacement(int32_t index, const double (&shape)[6], int32_t parent, int32_t orient,
                                    int32_t twist, bool moved) {
    const std::size_t i = static_cast<std::size_t>(index);
    if (placed_.size() <= i) {
        placed_.resize(i + 1);
        changed_.resize(i + 1, 0);
        moved = true;  // never placed in this context: its old values are unknown
    }
    Placed& e = placed_[i];
    e.at = ++sequence_;
    std::memcpy(e.shape, shape, sizeof e.shape);
    e.parent = parent;
    e.orient = orient;
    e.twist = twist;
    // With a parent placed at 5 and its child at 6, placing the parent again at 9 unmoved leaves 5
    // here, and the child still holds. If it moved, 9 is above 6 and the child has to be placed
    // again.
    if (moved) changed_[i] = e.at;
}

bool GrowthContext::StillPlaced(int32_t index, const double (&shape)[6], int32_t parent, int32_t orient,
                                int32_t twist, bool usesTwist) const {
    const std::size_t i = static_cast<std::size_t>(index);
    if (i >= placed_.size()) return false;
    const Placed& e = placed_[i];
    if (e.at == 0 || e.parent != parent || e.orient != orient || e.twist != twist) return false;
    // Bit for bit: the same numbers give the same geometry, whatever they are.
    if (std::memcmp(e.shape, shape, sizeof e.shape) != 0) return false;
    // The root is never placed by growth; its entry stays 0.
    auto unchangedSince = [&](int32_t r) {
        // A negative reference turns into a huge index and fails the size test, so the element is
        // placed again.
        const std::size_t k = static_cast<std::size_t>(r);
        return k < changed_.size() && changed_[k] < e.at;
    };
    return unchangedSince(parent) && unchangedSince(orient) && (!usesTwist || unchangedSince(twist));
}

void GrowthContext::ForgetFrom(int32_t index) {
    const std::size_t from = static_cast<std::size_t>(index < 0 ? 0 : index);
    if (from >= placed_.size()) return;
    ++sequence_;
    for (std::size_t i = from; i < placed_.size(); ++i) {
        placed_[i] = Placed{};
        // An entry that refers to one of these slots now fails StillPlaced, while elements placed
        // later get higher numbers and can pass.
        changed_[i] = sequence_;
    }
}
