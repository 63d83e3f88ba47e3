// Declarations of the benchmark's copy of the earlier growth engine.  It
// reads and writes the same records as today's engine; only the code that
// does the work is the old one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Its sin, cos and atan2 are the growth's own (correctly rounded), so
// that both engines grow the same bytes.
#include "core/growth/growth.h"
#include "core/growth/random.h"
#include "core/growth/vec3.h"
#include "core/plant/curve.h"
#include "core/plant/plant_record.h"
#include "core/plant/species.h"

namespace baseline {

double OldEvalCurve(const uint8_t* recordBase, const CurveRef& ref, double x);

void OldVec3Set(Vec3& v, double x, double y, double z);
void OldVec3Copy(Vec3& dst, const Vec3& src);
void OldSphericalToVec3(Vec3& dst, const Vec3& s);
void OldVec3Add(Vec3& dst, const Vec3& a, const Vec3& b);
void OldVec3Sub(Vec3& dst, const Vec3& a, const Vec3& b);
void OldVec3Scale(Vec3& dst, const Vec3& a, double s);
void OldVec3ScaleEach(Vec3& dst, const Vec3& a, double sx, double sy, double sz);
void OldVec3Cross(Vec3& dst, const Vec3& a, const Vec3& b);
double OldVec3Dot(const Vec3& a, const Vec3& b);
double OldComponentAlong(const Vec3& a, const Vec3& b);
double OldVec3Length(const Vec3& a);
void OldVec3Normalize(Vec3& v);
void OldFrameToWorld(Vec3& dst, const Vec3& v, const Vec3& ax, const Vec3& ay, const Vec3& az);

int32_t OldAddChild(Plant& p, int32_t parentIndex, int ruleIndex);
void OldMarkDead(Plant& p, int32_t index);
void OldRemoveElement(Plant& p, int32_t index);
bool OldCheckTreeInvariants(const Plant& p, std::string* reason = nullptr);

using OldGrowthProgressFn = void (*)(void* context, uint32_t done, uint32_t total);
void OldGrowthStep(Plant& p, RandomState& r, uint32_t n, OldGrowthProgressFn progress = nullptr,
                   void* progressContext = nullptr);
int32_t OldGrowElement(Plant& p, RandomState& r, int32_t index);
void OldComputeGeometry(Plant& p, int32_t index);
void OldUpdateGeometry(Plant& p);
bool OldPlantDayOfYear(int32_t clock, int32_t* day);

struct OldStepCurveValues {
    int32_t model;
    double ageFactor;
    double trendByDay;
    double birthByDay;
    double dayLightTemperature;
};
struct OldStepCurveCache {
    std::vector<OldStepCurveValues> models;
};
int32_t OldGrowElementInStep(Plant& p, RandomState& r, int32_t index, OldStepCurveCache& cache);

}  // namespace baseline
