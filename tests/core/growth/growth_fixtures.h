// Helpers shared by the growth tests: plants built from code, element field
// access by index, the time zone, and comparison tolerances.
#pragma once

#include <doctest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>

#include "core/growth/growth.h"
#include "core/growth/random.h"
#include "core/growth/tree.h"
#include "core/plant/plant_file.h"
#include "tools/plantbuild/plant_builder.h"

#ifdef _WIN32
constexpr bool kWindowsBuild = true;
#else
constexpr bool kWindowsBuild = false;
#endif

// The calendar tests need a known time zone.  Natively TZ=UTC is exact; the
// Windows runtime under Wine honours TZ too, but the tests that rely on it
// check with a tolerance there.
inline void UseUtc() {
#ifdef _WIN32
    _putenv("TZ=UTC0");
    _tzset();
#else
    setenv("TZ", "UTC", 1);
    tzset();
#endif
}

// Loads the plant like the loader would (validation included).
inline Plant Finish(PlantBuilder& b) {
    std::vector<uint8_t> file = BuildPlantFile(b);
    Plant p;
    std::string reason;
    int32_t rc = LoadPlantBytes(file, p, &reason);
    INFO("load: " << reason);
    REQUIRE(rc == kLoadOk);
    return p;
}

template <class F>
inline typename F::type EGet(const Plant& p, int32_t i, F f) {
    return Get(ElementAt(p, i), f);
}
template <class F>
inline void EPut(Plant& p, int32_t i, F f, const typename F::type& v) {
    Put(ElementAt(p, i), f, v);
}
inline uint8_t RuleCount(const Plant& p, int32_t i, int rule) {
    return ElementAt(p, i)[element_rec::ruleChildCounts + static_cast<std::size_t>(rule)];
}

// Draws k numbers from a copy of r and returns the copy.
inline RandomState Advanced(RandomState r, int k) {
    for (int i = 0; i < k; ++i) NextRandom(r);
    return r;
}
inline double DrawUnit(RandomState& r) { return NextRandom(r) / 32767.0; }

inline bool Near(double a, double b, double tol = 1e-9) { return std::fabs(a - b) <= tol; }
inline bool NearVec(const Vec3& a, const Vec3& b, double tol = 1e-9) {
    return Near(a.x, b.x, tol) && Near(a.y, b.y, tol) && Near(a.z, b.z, tol);
}

// Seconds since 1970 of a UTC calendar date (proleptic Gregorian).
inline int64_t UtcSeconds(int year, int month, int day, int hour = 0) {
    // days from civil (H. Hinnant's algorithm)
    year -= month <= 2;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yoe = year - era * 400;
    const int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return (era * 146097 + doe - 719468) * 86400 + hour * 3600;
}

// A plant with a root and one stem whose type may branch: every factor 1,
// so the stem grows by 1 per step.  `stemRules` rules on the stem type
// make leaves (no rules) with the shared placement.
struct BranchPlant {
    PlantBuilder b;
    TestPlantParts parts;
    int32_t stemType = 0;  // the growing element's type (with rules)
    int32_t leafType = 0;
    int32_t stemModel = 0;
    int32_t leafModel = 0;
    int32_t placement = 0;
};

inline void MakeBranchPlant(BranchPlant& bp, int stemRules = 1, uint32_t maxChildren = 4) {
    MakeTestPlant(bp.b, &bp.parts);
    PlantBuilder& b = bp.b;
    GrowthModelFields g = DefaultGrowthModelFields(b);
    g.appearance = bp.parts.appearance;
    bp.stemModel = AppendGrowthModel(b, g);
    bp.leafModel = AppendGrowthModel(b, g);
    bp.placement = AppendPlacement(b, PlacementFields{});
    ElementTypeFields leaf = DefaultElementTypeFields(b, bp.leafModel);
    bp.leafType = AppendElementType(b, leaf);
    ElementTypeFields stem = DefaultElementTypeFields(b, bp.stemModel);
    stem.maxChildren = maxChildren;
    for (int i = 0; i < stemRules; ++i) stem.rules.push_back(DefaultChildRuleFields(b, bp.leafType, bp.placement));
    bp.stemType = AppendElementType(b, stem);
    Put(ElementBytes(b, 1), element_rec::type, bp.stemType);
    SetRuleChildType(b, bp.parts.rootType, 0, bp.stemType);
}
