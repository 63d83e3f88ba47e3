// Inside the growth step: the prepared curves of every growth model and
// element type met so far, and the curve values that stay the same for the
// whole of one step (evaluated once a step per model).
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <deque>
#include <vector>

#include "core/plant/plant_record.h"
#include "core/plant/species.h"
#include "core/growth/curve_table.h"
#include "core/growth/random.h"

// Vectors shorter than this define no direction.
constexpr double kTiny = 1e-10;

// Every state value that growth writes stays a finite number, so that a
// plant that loads goes on growing and can always be saved.  A finite
// result is kept as it is, bit for bit.  A result that overflowed holds at
// the largest finite value of its sign (the state went as far as a double
// goes); a NaN (no result at all: infinity minus infinity, zero times
// infinity) gives `ifNaN`, chosen per value by the caller, usually the
// value before the step.
inline double KeepFinite(double value, double ifNaN) {
    if (std::isfinite(value)) return value;
    if (std::isinf(value)) return value > 0 ? DBL_MAX : -DBL_MAX;
    return std::isfinite(ifNaN) ? ifNaN : 0.0;
}

// An index read from an element that must name an element before `self`;
// anything else falls back to the root.  The tree operations keep these
// valid, so this only matters for a record damaged in memory.
inline int32_t EarlierIndex(int32_t v, int32_t self) { return (v >= 0 && v < self) ? v : 0; }

struct ModelCurves {
    int32_t offset = 0;  // of the growth model in the record
    PreparedCurve twistByGrowth, extentByWater, droopByWater, trendByDay, trendByWater,
        fertilizerTrendByFertilizer, trendByGrowth, birthByDay, ageFactor, birthByParentWater, birthByParentRate,
        branchingByRate, growthByWater, growthByFertilizer, adaptByGrowth, growthByDay;

    // At the current step's dayOfYear, stepCount, lightLevel and
    // temperature; valid while `step` matches the context's.
    uint64_t step = 0;
    double ageFactorNow = 0;
    double trendByDayNow = 0;
    double birthByDayNow = 0;
    double dayLightTemperature = 0;  // growthByDay(day) x growthByLight(light) x growthByTemperature(temperature)
};

struct RuleCurves {
    int32_t childType = 0;
    ModelCurves* childModel = nullptr;
    PreparedCurve birthByGrowth;
};

struct TypeCurves {
    int32_t offset = 0;  // of the element type in the record
    ModelCurves* model = nullptr;
    PreparedCurve extentXByGrowth, extentYByGrowth, extentZByGrowth;
    std::vector<RuleCurves> rules;  // filled once when the type is first met
};

// A geometry pass whose elements are placed when first read (see
// UpdateGeometryIn): the growth and water state of each element when the
// pass began, and which are placed already.  Elements born later are
// placed at birth.
struct DeferredPass {
    bool active = false;
    std::vector<double> growth, water;
    std::vector<uint8_t> placed;
    std::vector<int32_t> stack;  // PlaceDeferred's work list, kept for its memory
    std::vector<uint8_t> goes;   // elements a removal takes (DropFromDeferred)
};

// Built for one plant; valid while only growth changes it (the species area
// stays as it is).  Entries are made on first use and never move.
class GrowthContext {
public:
    // Starts a new step: the per-step values are evaluated again on demand.
    void NewStep() {
        ++step_;
        births = 0;
        removalBytes = 0;
    }
    // The work of the current step so far (see kMaxBirthsPerStep and
    // kMaxRemovalBytes).
    int32_t births = 0;
    uint64_t removalBytes = 0;

    const TypeCurves& Type(const Plant& p, int32_t typeOffset) {
        const TypeCurves* t = typeSlot_[static_cast<uint32_t>(typeOffset) / 8u % kTypeSlots];
        return t && t->offset == typeOffset ? *t : FindType(p, typeOffset);
    }
    // The per-step values of model m, evaluated on first use in this step.
    const ModelCurves& Now(const Plant& p, ModelCurves& m) { return m.step == step_ ? m : Refresh(p, m); }
    double Eval(const PreparedCurve& c, double x) const { return Evaluate(curves_, c, x); }

    // The geometry of an element is a function of its six shape-curve
    // values, its fixed birth data and the geometry of its parent, its
    // orientation and twist ancestors and the root.  An element whose
    // shape values and referenced elements are what they were when it was
    // last placed keeps its geometry: nothing needs recomputing.
    struct Placed {
        uint64_t at = 0;  // sequence number of the placement; 0: none
        double shape[6] = {};
        int32_t parent = 0, orient = 0, twist = 0;
    };
    // The element at `index` was placed now with these values; `moved`
    // when its extents, frame or position came out different.
    void RecordPlacement(int32_t index, const double (&shape)[6], int32_t parent, int32_t orient, int32_t twist,
                         bool moved);
    // Whether placing it again with these values would give what it holds.
    bool StillPlaced(int32_t index, const double (&shape)[6], int32_t parent, int32_t orient, int32_t twist,
                     bool usesTwist) const;
    // Elements from `index` on were removed or moved down a slot.
    void ForgetFrom(int32_t index);

    DeferredPass deferred;

private:
    const TypeCurves& FindType(const Plant& p, int32_t typeOffset);
    const ModelCurves& Refresh(const Plant& p, ModelCurves& m);
    ModelCurves* Model(const Plant& p, int32_t modelOffset);

    uint64_t step_ = 1;
    CurveTable curves_;
    std::deque<ModelCurves> models_;
    std::deque<TypeCurves> types_;
    // Offset to entry, looked up by the offset's low bits; misses go to types_.
    static constexpr std::size_t kTypeSlots = 64;
    const TypeCurves* typeSlot_[kTypeSlots] = {};
    uint64_t sequence_ = 0;
    std::vector<Placed> placed_;
    std::vector<uint64_t> changed_;  // sequence number of each element's last new geometry
};

// GrowElement with the context of the growth step.
int32_t GrowElementInStep(Plant& p, RandomState& r, int32_t index, GrowthContext& context);

// ComputeGeometry with prepared curves; the same results.
void ComputeGeometryIn(Plant& p, int32_t index, GrowthContext& context);
// Starts the geometry pass of the current step unless it ran already; its
// elements are placed on demand (PlaceDeferred) or at the end.
void UpdateGeometryIn(Plant& p, GrowthContext& context);
// Places element `index` of the pending pass, and first what it reads,
// with the values the pass would have given them.
void PlaceDeferred(Plant& p, int32_t index, GrowthContext& context);
// Places every element still pending (before the tree changes shape).
void PlaceAllDeferred(Plant& p, GrowthContext& context);
// At the end of GrowthStep: completes the pending pass, or makes one when
// the last step made none.  Afterwards every element is placed.
void FinishGeometry(Plant& p, GrowthContext& context);
