#include "core/plant/plant_file.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <new>
#include <set>
#include <unordered_set>

#include "core/plant/curve.h"
#include "core/plant/record_fields.h"
#include "core/plant/species.h"
#include "core/plant/render_validate.h"

namespace {

void SetReason(std::string* reason, const char* fmt, long long a = 0, long long b = 0, long long c = 0) {
    if (!reason) return;
    char buf[256];
    std::snprintf(buf, sizeof buf, fmt, a, b, c);
    *reason = buf;
}

// True when [offset, offset + size) lies in the species area of the record.
// Species records must not overlap the icon or the fixed fields: those bytes
// change while the plant runs, and a record checked at load would then
// change under the code that reads it.
bool InSpeciesArea(const Plant& p, int64_t offset, int64_t size) {
    const int64_t end = static_cast<int64_t>(p.record.size());
    return offset >= static_cast<int64_t>(plant_rec::fixedEnd) && size >= 0 && offset <= end && size <= end - offset;
}

bool Fail(std::string* reason, const std::string& text) {
    if (reason) *reason = text;
    return false;
}

std::string Where(const char* kind, int32_t offset) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s at %ld", kind, static_cast<long>(offset));
    return buf;
}

std::string Number(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// Finds the first double in `spans` (byte ranges from `at`) that is NaN or
// infinite; returns its offset from `at`, or -1 when all are finite.
int64_t FirstNonFinite(const uint8_t* at, std::span<const DoubleSpan> spans) {
    for (const DoubleSpan& d : spans) {
        for (std::size_t o = d.begin; o + 8 <= d.end; o += 8) {
            if (!std::isfinite(LoadAt<double>(at + o))) return static_cast<int64_t>(o);
        }
    }
    return -1;
}

bool CheckFinite(const uint8_t* at, std::span<const DoubleSpan> spans, const std::string& where, std::string* reason) {
    const int64_t o = FirstNonFinite(at, spans);
    if (o < 0) return true;
    return Fail(reason, where + ": the number at byte " + std::to_string(o) + " is " +
                            Number(LoadAt<double>(at + o)) + ", not a finite number");
}

}  // namespace

bool CheckCurveRecord(const Plant& p, int32_t at, const char* what, CheckedCurves* cache, std::string* reason) {
    if (cache && cache->good.count(at)) return true;
    if (!InSpeciesArea(p, at, static_cast<int64_t>(curve::points))) {
        return Fail(reason, std::string(what) + ": curve offset " + std::to_string(at) + " outside the species area");
    }
    const uint8_t* c = p.record.data() + at;
    const double count = LoadAt<double>(c + curve::pointCount);
    if (!std::isfinite(count) || count < 1.0 || count >= 2147483648.0) {
        return Fail(reason, std::string(what) + ": curve at " + std::to_string(at) + " has point count " + Number(count));
    }
    const int32_t n = TruncToInt32OrMin(count);
    if (!InSpeciesArea(p, at, static_cast<int64_t>(curve::points) + static_cast<int64_t>(curve::pointSize) * n)) {
        return Fail(reason, std::string(what) + ": curve at " + std::to_string(at) + " with " + std::to_string(n) +
                                " points runs past the record");
    }
    // The repeat fields and every point: one NaN or infinity here turns
    // every value the curve gives into NaN.
    const DoubleSpan all[] = {{curve::repeatCount, curve::points + curve::pointSize * static_cast<std::size_t>(n)}};
    const std::string w = std::string(what) + ": curve at " + std::to_string(at);
    if (!CheckFinite(c, all, w, reason)) return false;
    // A repeating stretch must run forward and have a length: otherwise the
    // count of repetitions played becomes infinite and so the curve's value.
    const CurveRepeat stretch = CurveRepeatOf(c);
    if (stretch.repeats != 0.0 && !(stretch.length > 0.0 && std::isfinite(stretch.length))) {
        return Fail(reason, w + " repeats a stretch whose end is not beyond its start");
    }
    // Between two points of different x the curve climbs with a slope that
    // must be a number, or the points in between have no finite value (the
    // points are finite here, so equal x is a zero difference of x).
    for (int32_t i = 1; i < n; ++i) {
        if (!std::isfinite(CurveSegmentAt(c, n, i).slope)) {
            return Fail(reason, w + ": points " + std::to_string(i - 1) + " and " + std::to_string(i) +
                                    " are too far apart for a finite slope");
        }
    }
    if (cache) cache->good.insert(at);
    return true;
}

bool CheckCurveRef(const Plant& p, const CurveRef& ref, const char* what, CheckedCurves* cache, std::string* reason) {
    // A zero divisor makes x / 0 infinite or NaN, and so the curve's value.
    if (!std::isfinite(ref.xDivisor) || ref.xDivisor == 0.0) {
        return Fail(reason, std::string(what) + ": x divisor " + Number(ref.xDivisor) + " is not a finite nonzero number");
    }
    if (!std::isfinite(ref.yFactor)) {
        return Fail(reason, std::string(what) + ": y factor " + Number(ref.yFactor) + " is not a finite number");
    }
    return CheckCurveRecord(p, ref.curve, what, cache, reason);
}

namespace {

// Species walk state: every ElementType, GrowthModel and Appearance is
// checked once, every curve read once.
struct SpeciesCheck {
    const Plant& p;
    std::string* reason;
    std::set<int32_t> types, models, appearances;
    std::vector<int32_t> pending;
    RenderChecks render;  // and the curves of the species records with them
};

bool CheckCurveFields(SpeciesCheck& s, int32_t recordAt, std::span<const RecordField> fields, const std::string& where) {
    for (const RecordField& f : fields) {
        if (f.kind != FieldKind::curve) continue;
        const CurveRef ref = LoadAt<CurveRef>(s.p.record.data() + recordAt + f.offset);
        if (!CheckCurveRef(s.p, ref, (where + " " + f.key).c_str(), &s.render.curves, s.reason)) return false;
    }
    return true;
}

bool CheckGrowthModel(SpeciesCheck& s, int32_t at) {
    if (!s.models.insert(at).second) return true;
    const Plant& p = s.p;
    const std::string w = Where("growth model", at);
    if (!InSpeciesArea(p, at, static_cast<int64_t>(growth_model_rec::size))) return Fail(s.reason, w + " outside the species area");
    if (!CheckCurveFields(s, at, kGrowthModelFields, w)) return false;
    if (!CheckFinite(p.record.data() + at, kGrowthModelDoubles, w, s.reason)) return false;
    const int32_t axes = LoadAt<int32_t>(p.record.data() + at + growth_model_rec::twistAxes.offset);
    if (axes < -5 || axes > 5) {
        return Fail(s.reason, w + ": twistAxes " + std::to_string(axes) + " beyond 5 either way");
    }
    const int32_t appearance = LoadAt<int32_t>(p.record.data() + at + growth_model_rec::appearance.offset);
    if (s.appearances.insert(appearance).second) {
        std::string why;
        if (!ValidateAppearance(p, appearance, &why, &s.render)) {
            return Fail(s.reason, w + ": appearance " + std::to_string(appearance) + ": " + why);
        }
    }
    return true;
}

bool CheckChildRule(SpeciesCheck& s, int32_t at, const std::string& w) {
    const Plant& p = s.p;
    const uint8_t* rule = p.record.data() + at;
    if (!CheckCurveFields(s, at, kChildRuleFields, w)) return false;
    const int32_t placement = Get(rule, child_rule_rec::placement);
    if (!InSpeciesArea(p, placement, static_cast<int64_t>(placement_rec::size))) {
        return Fail(s.reason, w + ": placement offset " + std::to_string(placement) + " outside the species area");
    }
    if (!CheckFinite(p.record.data() + placement, kPlacementDoubles, w + " " + Where("placement", placement), s.reason)) {
        return false;
    }
    const int32_t child = Get(rule, child_rule_rec::childType);
    if (s.types.insert(child).second) s.pending.push_back(child);
    return true;
}

bool CheckElementType(SpeciesCheck& s, int32_t at) {
    const Plant& p = s.p;
    const std::string w = Where("element type", at);
    if (!InSpeciesArea(p, at, static_cast<int64_t>(element_type_rec::fixedSize))) return Fail(s.reason, w + " outside the species area");
    const uint8_t* t = p.record.data() + at;
    const int rules = Get(t, element_type_rec::ruleCount);
    if (!InSpeciesArea(p, at, static_cast<int64_t>(element_type_rec::fixedSize + element_type_rec::ruleSize * static_cast<std::size_t>(rules)))) {
        return Fail(s.reason, w + ": its " + std::to_string(rules) + " child rules run past the record");
    }
    if (static_cast<int64_t>(element_rec::ruleChildCounts) + rules > ElementSize(p)) {
        return Fail(s.reason, w + ": " + std::to_string(rules) + " child rules need more counters than elementSize " +
                                  std::to_string(ElementSize(p)) + " holds");
    }
    if (!CheckCurveFields(s, at, kElementTypeFields, w)) return false;
    if (!CheckGrowthModel(s, Get(t, element_type_rec::growthModel))) return false;
    for (int r = 0; r < rules; ++r) {
        const int32_t ro = at + static_cast<int32_t>(element_type_rec::rules + element_type_rec::ruleSize * static_cast<std::size_t>(r));
        if (!CheckChildRule(s, ro, w + " rule " + std::to_string(r))) return false;
    }
    return true;
}

// Checks the type at `at` and every type reachable from it through child
// rules (the graph may have cycles: a type may name itself).
bool CheckTypeGraph(SpeciesCheck& s, int32_t at) {
    if (!s.types.insert(at).second) return true;
    s.pending.push_back(at);
    while (!s.pending.empty()) {
        const int32_t t = s.pending.back();
        s.pending.pop_back();
        if (!CheckElementType(s, t)) return false;
    }
    return true;
}

// Ancestry by preorder numbering: parents come before their children, so
// one pass backwards gives each subtree's size and one pass forwards each
// element's place in preorder.  Element a is then a proper ancestor of i
// exactly when i's number lies inside a's subtree and is not a's own.  This
// keeps the check of orientRef and twistRef linear however long the chains.
struct Ancestry {
    std::vector<int32_t> first, size;

    explicit Ancestry(const Plant& p) {
        const int32_t n = ElementCount(p);
        first.assign(static_cast<std::size_t>(n), 0);
        size.assign(static_cast<std::size_t>(n), 1);
        for (int32_t i = n - 1; i > 0; --i) size[Parent(p, i)] += size[static_cast<std::size_t>(i)];
        std::vector<int32_t> next(static_cast<std::size_t>(n), 1);  // next free number inside each subtree
        for (int32_t i = 1; i < n; ++i) {
            const std::size_t parent = Parent(p, i);
            first[static_cast<std::size_t>(i)] = next[parent];
            next[parent] += size[static_cast<std::size_t>(i)];
            next[static_cast<std::size_t>(i)] = first[static_cast<std::size_t>(i)] + 1;
        }
    }
    bool IsAncestor(int32_t index, int32_t candidate) const {
        const int32_t f = first[static_cast<std::size_t>(index)], a = first[static_cast<std::size_t>(candidate)];
        return f > a && f < a + size[static_cast<std::size_t>(candidate)];
    }
    static std::size_t Parent(const Plant& p, int32_t i) { return static_cast<std::size_t>(Get(ElementAt(p, i), element_rec::parent)); }
};

struct MemorySource {
    std::span<const uint8_t> bytes;
    std::size_t pos = 0;
};

bool ReadMemory(void* ctx, uint8_t* dst, std::size_t n) {
    MemorySource& m = *static_cast<MemorySource*>(ctx);
    if (n > m.bytes.size() - m.pos) return false;
    if (n) std::memcpy(dst, m.bytes.data() + m.pos, n);
    m.pos += n;
    return true;
}

}  // namespace

bool ValidCurveRef(const Plant& p, const CurveRef& ref) { return CheckCurveRef(p, ref, "curve", nullptr, nullptr); }

namespace {

bool CheckSizes(const Plant& p, std::string* reason) {
    if (p.record.size() < plant_rec::fixedEnd) return Fail(reason, "the record is shorter than the 3568 bytes of the fixed fields");
    const int32_t headerSize = Get(p, plant_rec::headerSize);
    if (headerSize < static_cast<int32_t>(plant_rec::fixedEnd)) {
        return Fail(reason, "headerSize " + std::to_string(headerSize) + " is smaller than the 3568 bytes of the fixed fields");
    }
    if (static_cast<std::size_t>(headerSize) != p.record.size()) {
        return Fail(reason, "headerSize " + std::to_string(headerSize) + " differs from the record size");
    }
    const int32_t elementSize = ElementSize(p);
    if (elementSize < static_cast<int32_t>(element_rec::fixedSize) || elementSize > kMaxElementSize) {
        return Fail(reason, "elementSize " + std::to_string(elementSize) + " is outside 304.." + std::to_string(kMaxElementSize));
    }
    const int32_t count = ElementCount(p);
    const int32_t capacity = Get(p, plant_rec::capacity);
    if (count < 0) return Fail(reason, "elementCount " + std::to_string(count) + " is negative");
    if (capacity < count) {
        return Fail(reason, "capacity " + std::to_string(capacity) + " is below elementCount " + std::to_string(count));
    }
    if (p.elements.size() / static_cast<std::size_t>(elementSize) < static_cast<std::size_t>(capacity) + 1) {
        return Fail(reason, "the element array is smaller than capacity + 1 slots");
    }
    const int32_t stepPeriod = Get(p, plant_rec::stepPeriod);
    if (stepPeriod <= 0) return Fail(reason, "stepPeriod " + std::to_string(stepPeriod) + " is not positive");
    // capacityStep, vertexCapacity and faceCapacity may be anything: growth
    // and the renderer clamp the work they drive (AddChild,
    // UsableVertexCapacity, UsableFaceCapacity).
    return true;
}

// The element's own fields: its type, parent, rule, numbers and counters.
bool CheckElement(SpeciesCheck& s, int32_t i) {
    const Plant& p = s.p;
    std::string* reason = s.reason;
    const uint8_t* e = ElementAt(p, i);
    const std::string w = "element " + std::to_string(i);
    const int32_t type = Get(e, element_rec::type);
    if (!InSpeciesArea(p, type, static_cast<int64_t>(element_type_rec::fixedSize))) {
        return Fail(reason, w + ": type offset " + std::to_string(type) + " outside the species area");
    }
    if (!CheckTypeGraph(s, type)) {
        if (reason) *reason = w + ": " + *reason;
        return false;
    }
    const int32_t parent = Get(e, element_rec::parent);
    if (i == 0) {
        if (parent != -1) return Fail(reason, "element 0: parent " + std::to_string(parent) + " instead of -1");
    } else if (parent < 0 || parent >= i) {
        return Fail(reason, w + ": parent " + std::to_string(parent) + " is not an earlier element");
    }
    if (i > 0) {
        const uint8_t* pe = ElementAt(p, parent);
        const int parentRules = Get(p.record.data() + Get(pe, element_rec::type), element_type_rec::ruleCount);
        const int rule = Get(e, element_rec::rule);
        if (rule >= parentRules) {
            return Fail(reason, w + ": rule " + std::to_string(rule) + " but the parent's type has " +
                                    std::to_string(parentRules) + " child rules");
        }
    }
    if (!CheckFinite(e, i == 0 ? std::span<const DoubleSpan>(kElementDoubles) : kElementStateDoubles, w, reason)) {
        return false;
    }
    // The counters of children by rule may hold any byte: growth counts them
    // up to 127 only (kMaxRuleCount).
    return true;
}

bool CheckReferences(const Plant& p, std::string* reason) {
    const int32_t count = ElementCount(p);
    if (count == 0) return true;
    const Ancestry tree(p);
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* e = ElementAt(p, i);
        const std::string w = "element " + std::to_string(i);
        struct Ref {
            int32_t index;
            const char* name;
        };
        for (const Ref r : {Ref{Get(e, element_rec::orientRef), "orientRef"}, Ref{Get(e, element_rec::twistRef), "twistRef"}}) {
            // 0, the root, is every element's ancestor (and the root's own
            // frame).
            if (r.index == 0) continue;
            if (i == 0 || r.index < 0 || r.index >= i || !tree.IsAncestor(i, r.index)) {
                return Fail(reason, w + ": " + r.name + " " + std::to_string(r.index) + " is not an ancestor");
            }
        }
    }
    return true;
}

}  // namespace

bool ValidatePlant(const Plant& p, std::string* reason) {
    if (!CheckSizes(p, reason)) return false;
    const std::string fixed = "the fixed fields";
    if (!CheckFinite(p.record.data(), kFixedDoubles, fixed, reason)) return false;
    SpeciesCheck s{p, reason, {}, {}, {}, {}, {}};
    if (!CheckCurveFields(s, 0, kEnvironmentFields, "environment")) return false;
    const int32_t count = ElementCount(p);
    for (int32_t i = 0; i < count; ++i) {
        if (!CheckElement(s, i)) return false;
    }
    return CheckReferences(p, reason);
}

namespace {

// The growth engine's rule for a value that is no longer a finite number
// (growth/growth_internal.h KeepFinite): an overflow holds at the largest
// double of its sign, a NaN takes `ifNaN`.
double Finite(double v, double ifNaN) {
    if (std::isfinite(v)) return v;
    if (std::isinf(v)) return v > 0 ? DBL_MAX : -DBL_MAX;
    return std::isfinite(ifNaN) ? ifNaN : 0.0;
}

bool FiniteVec(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// v / |v| when |v| is a usable divisor, as the growth engine normalises.
bool NormalizeSound(Vec3& v) {
    const double len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (!(len > 0) || !std::isfinite(len)) return false;
    v = Vec3{v.x / len, v.y / len, v.z / len};
    return true;
}

// The perpendicular the growth engine gives a newborn whose side vector
// cannot be normalised: d crossed with the coordinate axis it has least of.
Vec3 AnyPerpendicular(const Vec3& d) {
    const double ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
    Vec3 e{0, 0, 1};
    if (ax <= ay && ax <= az) e = Vec3{1, 0, 0};
    else if (ay <= az) e = Vec3{0, 1, 0};
    Vec3 q{d.y * e.z - d.z * e.y, d.z * e.x - d.x * e.z, d.x * e.y - d.y * e.x};
    if (!NormalizeSound(q)) q = Vec3{0, 1, 0};
    return q;
}

}  // namespace

void RepairRecomputedState(Plant& p) {
    if (p.record.size() < plant_rec::fixedEnd) return;
    // The soil levels: an overflowed level holds at the largest double, a
    // level that is no number starts again at the ideal.
    Put(p, plant_rec::waterLevel, Finite(Get(p, plant_rec::waterLevel), Get(p, plant_rec::idealWater)));
    Put(p, plant_rec::fertilizerLevel, Finite(Get(p, plant_rec::fertilizerLevel), Get(p, plant_rec::idealFertilizer)));
    // The effects: what the effect curve gives for the level, as every
    // step works them out again (0 when the curve itself is unusable; the
    // check that follows then refuses the file anyway).
    auto effect = [&](auto field, auto curveField, auto levelField) {
        const double now = Get(p, field);
        if (std::isfinite(now)) return;
        const CurveRef ref = Get(p, curveField);
        double v = 0.0;
        if (CheckCurveRef(p, ref, "effect", nullptr, nullptr)) v = EvalCurve(p.record.data(), ref, Get(p, levelField));
        Put(p, field, Finite(v, 0.0));
    };
    effect(plant_rec::waterEffect, plant_rec::waterEffectByLevel, plant_rec::waterLevel);
    effect(plant_rec::fertilizerEffect, plant_rec::fertilizerEffectByLevel, plant_rec::fertilizerLevel);
    // Side and direction of the elements: every geometry pass turns them
    // into the element's frame.  One that is no number (a newborn of an
    // earlier build on a degenerate frame) gets what growth gives such a
    // newborn today: straight along its orientation element's z axis, the
    // side some fixed perpendicular of that.
    const int32_t size = ElementSize(p), count = ElementCount(p);
    if (size < static_cast<int32_t>(element_rec::fixedSize) || count < 1) return;
    if (p.elements.size() / static_cast<std::size_t>(size) < static_cast<std::size_t>(count)) return;
    for (int32_t i = 1; i < count; ++i) {
        uint8_t* e = ElementAt(p, i);
        Vec3 side = Get(e, element_rec::localSide), direction = Get(e, element_rec::localDirection);
        if (FiniteVec(side) && FiniteVec(direction)) continue;
        if (!FiniteVec(direction) || !NormalizeSound(direction)) direction = Vec3{0, 0, 1};
        if (!FiniteVec(side) || !NormalizeSound(side)) side = AnyPerpendicular(direction);
        Put(e, element_rec::localSide, side);
        Put(e, element_rec::localDirection, direction);
    }
}

bool PreparePlantForSave(Plant& p) {
    if (ValidatePlant(p)) return true;
    RepairRecomputedState(p);
    return ValidatePlant(p);
}

int32_t UsableVertexCapacity(const Plant& p) {
    // A vertex reference of a face takes a word of the species area, so no
    // shape there can need more.
    const int64_t area = static_cast<int64_t>(p.record.size()) - static_cast<int64_t>(plant_rec::fixedEnd);
    const int64_t v = Get(p, plant_rec::vertexCapacity);
    return static_cast<int32_t>(std::max<int64_t>(0, std::min<int64_t>(v, area / 4)));
}

int32_t UsableFaceCapacity(const Plant& p) {
    // A face takes at least two words of the species area.
    const int64_t area = static_cast<int64_t>(p.record.size()) - static_cast<int64_t>(plant_rec::fixedEnd);
    const int64_t f = Get(p, plant_rec::faceCapacity);
    return static_cast<int32_t>(std::max<int64_t>(0, std::min<int64_t>(f, area / 8)));
}

int32_t LoadPlantFromSource(const PlantFileSource& src, Plant& out, std::string* reason) {
    Plant p;
    if (src.size < plant_rec::fixedEnd) {
        SetReason(reason, "the file has %lld bytes, fewer than the 3568 of the icon and fixed fields",
                  static_cast<long long>(src.size));
        return kLoadShortFixed;
    }
    uint8_t head[plant_rec::fixedEnd];
    if (!src.read(src.ctx, head, sizeof head)) {
        SetReason(reason, "reading the icon and fixed fields failed");
        return kLoadShortFixed;
    }
    const int32_t headerSize = Get(head, plant_rec::headerSize);
    if (headerSize < 0) {
        SetReason(reason, "headerSize %lld is not a size", headerSize);
        return kLoadNoRecordMem;
    }
    if (static_cast<uint64_t>(headerSize) > src.size) {
        SetReason(reason, "headerSize %lld is larger than the file (%lld bytes)", headerSize,
                  static_cast<long long>(src.size));
        return kLoadShortRecord;
    }
    if (headerSize < static_cast<int32_t>(plant_rec::fixedEnd)) {
        SetReason(reason, "headerSize %lld is smaller than the 3568 bytes of the fixed fields", headerSize);
        return kLoadInconsistent;
    }
    try {
        p.record.resize(static_cast<std::size_t>(headerSize));
    } catch (const std::bad_alloc&) {
        SetReason(reason, "no memory for a record of %lld bytes", headerSize);
        return kLoadNoRecordMem;
    }
    std::memcpy(p.record.data(), head, sizeof head);
    if (!src.read(src.ctx, p.record.data() + sizeof head, static_cast<std::size_t>(headerSize) - sizeof head)) {
        SetReason(reason, "reading the record of %lld bytes failed", headerSize);
        return kLoadShortRecord;
    }

    const int32_t elementSize = Get(p, plant_rec::elementSize);
    const int32_t count = Get(p, plant_rec::elementCount);
    if (elementSize < 0 || elementSize > kMaxElementSize) {
        SetReason(reason, "elementSize %lld is outside 0..%lld", elementSize, kMaxElementSize);
        return kLoadNoElementMem;
    }
    if (count < 0) {
        SetReason(reason, "elementCount %lld is negative", count);
        return kLoadNoElementMem;
    }
    const uint64_t bytes = static_cast<uint64_t>(count) * static_cast<uint64_t>(elementSize);
    if (bytes > src.size - static_cast<uint64_t>(headerSize)) {
        SetReason(reason, "%lld elements of %lld bytes run past the end of the file", count, elementSize);
        return kLoadShortElements;
    }
    try {
        p.elements.assign(static_cast<std::size_t>(bytes) + static_cast<std::size_t>(elementSize), 0);
    } catch (const std::bad_alloc&) {
        SetReason(reason, "no memory for %lld elements", count);
        return kLoadNoElementMem;
    }
    if (!src.read(src.ctx, p.elements.data(), static_cast<std::size_t>(bytes))) {
        SetReason(reason, "reading %lld elements failed", count);
        return kLoadShortElements;
    }
    Put(p, plant_rec::capacity, count);
    RepairRecomputedState(p);
    if (!ValidatePlant(p, reason)) return kLoadInconsistent;
    out = std::move(p);
    if (reason) reason->clear();
    return kLoadOk;
}

int32_t LoadPlantBytes(std::span<const uint8_t> file, Plant& out, std::string* reason) {
    MemorySource m{file, 0};
    PlantFileSource src{file.size(), &ReadMemory, &m};
    return LoadPlantFromSource(src, out, reason);
}

void PlantFileBlocks(const Plant& p, std::span<const uint8_t>& record, std::span<const uint8_t>& elements) {
    record = {};
    elements = {};
    if (p.record.size() < plant_rec::fixedEnd) return;
    std::size_t header = static_cast<std::size_t>(std::max<int32_t>(Get(p, plant_rec::headerSize), 0));
    if (header > p.record.size()) header = p.record.size();
    const int32_t count = ElementCount(p), size = ElementSize(p);
    std::size_t bytes = count > 0 && size > 0 ? static_cast<std::size_t>(count) * static_cast<std::size_t>(size) : 0;
    if (bytes > p.elements.size()) bytes = p.elements.size();
    record = std::span<const uint8_t>(p.record.data(), header);
    elements = std::span<const uint8_t>(p.elements.data(), bytes);
}

int32_t SavePlantToPath(const std::string& path, const Plant& p, FileFailure* failure) {
    // What the loader repairs is repaired in the written copy too; a plant
    // that would still not load again is not written: the file keeps the
    // last state that loads.  No file call failed, so `failure` names none.
    std::span<const uint8_t> record, elements;
    Plant repaired;
    if (!ValidatePlant(p)) {
        repaired = p;
        if (!PreparePlantForSave(repaired)) {
            if (failure) *failure = FileFailure{};
            return kSaveWriteFailed;
        }
        PlantFileBlocks(repaired, record, elements);
        return WritePiecesReplacing(path, record, elements, failure, true);
    }
    PlantFileBlocks(p, record, elements);
    return WritePiecesReplacing(path, record, elements, failure, true);
}

int32_t WriteFileReplacing(const std::string& path, std::span<const uint8_t> bytes, FileFailure* failure) {
    return WritePiecesReplacing(path, bytes, {}, failure, false);
}

const char* FileCallName(FileCall call) {
    switch (call) {
    case FileCall::none: return "none";
    case FileCall::open: return "open";
    case FileCall::size: return "size";
    case FileCall::read: return "read";
    case FileCall::create: return "create";
    case FileCall::write: return "write";
    case FileCall::flush: return "flush";
    case FileCall::close: return "close";
    case FileCall::move: return "move";
    case FileCall::remove: return "remove";
    }
    return "none";
}

std::string NewFilePath(const std::string& path) { return path + ".new"; }

std::vector<uint8_t> SerializePlant(const Plant& p) {
    std::span<const uint8_t> record, elements;
    PlantFileBlocks(p, record, elements);
    std::vector<uint8_t> out;
    out.reserve(record.size() + elements.size());
    out.insert(out.end(), record.begin(), record.end());
    out.insert(out.end(), elements.begin(), elements.end());
    return out;
}

void StorePlantRect(Plant& p, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t screenWidth,
                    int32_t screenHeight) {
    if (screenWidth <= 0 || screenHeight <= 0) return;  // no screen size yet: keep the stored place
    const double w = static_cast<double>(screenWidth), h = static_cast<double>(screenHeight);
    Put(p, plant_rec::rectLeft, static_cast<double>(left) / w);
    Put(p, plant_rec::rectTop, static_cast<double>(top) / h);
    Put(p, plant_rec::rectRight, static_cast<double>(right) / w);
    Put(p, plant_rec::rectBottom, static_cast<double>(bottom) / h);
}
