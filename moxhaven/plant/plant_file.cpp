/*
 * Turns a plant file, a record of headerSize bytes followed by elementCount slots of elementSize
 * bytes, into a Plant and back. Loading reads the fixed fields first, sizes both buffers from
 * them, and hands the plant over only after ValidatePlant accepts it. Validation walks from the
 * elements to their types, child rules, growth models, curves and appearances, and SpeciesCheck
 * remembers what it has visited. Saving cuts the plant into the same two blocks. After an
 * interrupted save, InspectLeftSave judges the ".new" file and SettleLeftSave then moves it into
 * place, removes it or leaves it.
 */
#include "plant_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <set>

#include "curve.h"
#include "species.h"
#include "render_validate.h"

namespace {

// The arguments arrive as long long, so a format must use %lld for each number. Text beyond 255
// characters is cut off.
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
    // Compares size with the room left instead of adding offset and size, so no sum can overflow.
    // With end = 4000, offset 3900 and size 100 pass, while size 101 fails.
    return offset >= static_cast<int64_t>(pr::fixedEnd) && size >= 0 && offset <= end && size <= end - offset;
}

// Works in two stages: the fixed 32 bytes must lie in bounds before the point count can be read
// from them, and only then can the extent of the points be tested.
bool CheckCurve(const Plant& p, const CurveRef& ref, const char* what, std::string* reason) {
    const int64_t at = ref.curve;
    if (!InSpeciesArea(p, at, static_cast<int64_t>(curve::points))) {
        if (reason) {
            char buf[200];
            std::snprintf(buf, sizeof buf, "%s: curve offset %lld outside the species area", what,
                          static_cast<long long>(at));
            *reason = buf;
        }
        return false;
    }
    const double count = LoadAt<double>(p.record.data() + at + curve::pointCount);
    // The finite test also rejects NaN, and the upper bound of 2^31 keeps the converted count
    // within int32_t.
    if (!std::isfinite(count) || count < 1.0 || count >= 2147483648.0) {
        if (reason) {
            char buf[200];
            std::snprintf(buf, sizeof buf, "%s: curve at %lld has point count %g", what, static_cast<long long>(at),
                          count);
            *reason = buf;
        }
        return false;
    }
    const int64_t n = TruncToInt32(count);
    // Computed in 64 bits, since 16 bytes times a count near 2^31 would overflow 32. A curve of 3
    // points needs 32 + 16 * 3 = 80 bytes.
    if (!InSpeciesArea(p, at, static_cast<int64_t>(curve::points) + static_cast<int64_t>(curve::pointSize) * n)) {
        if (reason) {
            char buf[200];
            std::snprintf(buf, sizeof buf, "%s: curve at %lld with %lld points runs past the record", what,
                          static_cast<long long>(at), static_cast<long long>(n));
            *reason = buf;
        }
        return false;
    }
    return true;
}

// Species walk state: every ElementType, GrowthModel and Appearance is
// checked once.
struct SpeciesCheck {
    const Plant& p;
    std::string* reason;
    // Record offsets already met. A type enters its set when it is queued, not when it is checked,
    // so it cannot be queued twice.
    std::set<int32_t> types, models, appearances;
    // Types still to be checked. A work list instead of recursion keeps a long chain of child
    // types from using up the stack.
    std::vector<int32_t> pending;
};

std::string Where(const char* kind, int32_t offset) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s at %ld", kind, static_cast<long>(offset));
    return buf;
}

// Returns false so that a caller can set the reason and leave in one statement.
bool Fail(std::string* reason, const std::string& text) {
    if (reason) *reason = text;
    return false;
}

// The record at recordAt must already have passed InSpeciesArea, because the CurveRef is loaded
// from it without another bounds check.
bool CheckCurveField(const Plant& p, int32_t recordAt, std::size_t fieldOffset, const std::string& where,
                     const char* name, std::string* reason) {
    const CurveRef ref = LoadAt<CurveRef>(p.record.data() + recordAt + fieldOffset);
    return CheckCurve(p, ref, (where + " " + name).c_str(), reason);
}

bool CheckGrowthModel(SpeciesCheck& s, int32_t at) {
    // Elements of many types may share a model. Finding it in the set is enough, because a failed
    // check ends the whole validation.
    if (!s.models.insert(at).second) return true;
    const Plant& p = s.p;
    const std::string w = Where("growth model", at);
    if (!InSpeciesArea(p, at, static_cast<int64_t>(gm::size))) return Fail(s.reason, w + " outside the species area");
    struct Named {
        std::size_t offset;
        const char* name;
    };
    // Offsets are relative to the growth model. A curve field added to the model needs a row here,
    // or EvalCurve would run on an unchecked reference.
    static const Named curves[] = {
        {gm::twistByGrowth.offset, "twistByGrowth"},
        {gm::extentByWater.offset, "extentByWater"},
        {gm::droopByWater.offset, "droopByWater"},
        {gm::trendByDay.offset, "trendByDay"},
        {gm::trendByWater.offset, "trendByWater"},
        {gm::fertilizerTrendByFertilizer.offset, "fertilizerTrendByFertilizer"},
        {gm::trendByGrowth.offset, "trendByGrowth"},
        {gm::birthByDay.offset, "birthByDay"},
        {gm::ageFactor.offset, "ageFactor"},
        {gm::birthByParentWater.offset, "birthByParentWater"},
        {gm::birthByParentRate.offset, "birthByParentRate"},
        {gm::branchingByRate.offset, "branchingByRate"},
        {gm::growthByWater.offset, "growthByWater"},
        {gm::growthByFertilizer.offset, "growthByFertilizer"},
        {gm::adaptByGrowth.offset, "adaptByGrowth"},
        {gm::growthByDay.offset, "growthByDay"},
    };
    for (const Named& c : curves) {
        if (!CheckCurveField(p, at, c.offset, w, c.name, s.reason)) return false;
    }
    const int32_t axes = LoadAt<int32_t>(p.record.data() + at + gm::twistAxes.offset);
    if (axes < -5 || axes > 5) {
        return Fail(s.reason, w + ": twistAxes " + std::to_string(axes) + " beyond 5 either way");
    }
    const int32_t appearance = LoadAt<int32_t>(p.record.data() + at + gm::appearance.offset);
    // The detail goes into a local string first, so that the model and appearance offsets can be
    // put in front of it.
    if (s.appearances.insert(appearance).second) {
        std::string why;
        if (!ValidateAppearance(p, appearance, &why)) {
            return Fail(s.reason, w + ": appearance " + std::to_string(appearance) + ": " + why);
        }
    }
    return true;
}

// Checks the fixed part before reading ruleCount from it, then the full extent with all rules, and
// only then reads the rules themselves.
bool CheckElementType(SpeciesCheck& s, int32_t at) {
    const Plant& p = s.p;
    const std::string w = Where("element type", at);
    if (!InSpeciesArea(p, at, static_cast<int64_t>(et::fixedSize))) return Fail(s.reason, w + " outside the species area");
    const uint8_t* t = p.record.data() + at;
    const int rules = Get(t, et::ruleCount);
    if (!InSpeciesArea(p, at, static_cast<int64_t>(et::fixedSize + et::ruleSize * static_cast<std::size_t>(rules)))) {
        return Fail(s.reason, w + ": its " + std::to_string(rules) + " child rules run past the record");
    }
    // An element keeps one counter byte per child rule of its type, starting at ruleChildCounts,
    // so the plant's elementSize limits how many rules a type may have.
    if (static_cast<int64_t>(el::ruleChildCounts) + rules > ElementSize(p)) {
        return Fail(s.reason, w + ": " + std::to_string(rules) + " child rules need more counters than elementSize " +
                                  std::to_string(ElementSize(p)) + " holds");
    }
    if (!CheckCurveField(p, at, et::extentXByGrowth.offset, w, "extentXByGrowth", s.reason) ||
        !CheckCurveField(p, at, et::extentYByGrowth.offset, w, "extentYByGrowth", s.reason) ||
        !CheckCurveField(p, at, et::extentZByGrowth.offset, w, "extentZByGrowth", s.reason)) {
        return false;
    }
    if (!CheckGrowthModel(s, Get(t, et::growthModel))) return false;
    for (int r = 0; r < rules; ++r) {
        // Cannot overflow, because the extent check above has shown that every rule lies inside
        // the record.
        const int32_t ro = at + static_cast<int32_t>(et::rules + et::ruleSize * static_cast<std::size_t>(r));
        const std::string rw = w + " rule " + std::to_string(r);
        const uint8_t* rule = p.record.data() + ro;
        if (!CheckCurve(p, Get(rule, cr::birthByGrowth), (rw + " birthByGrowth").c_str(), s.reason)) return false;
        const int32_t placement = Get(rule, cr::placement);
        if (!InSpeciesArea(p, placement, static_cast<int64_t>(pl::size))) {
            return Fail(s.reason, rw + ": placement offset " + std::to_string(placement) + " outside the species area");
        }
        const int32_t child = Get(rule, cr::childType);
        // The child offset is still unchecked here; CheckElementType tests its bounds when it is
        // taken from the list. Inserting it now is what ends the walk on a type that names itself.
        if (s.types.insert(child).second) s.pending.push_back(child);
    }
    return true;
}

// Checks the type at `at` and every type reachable from it through child
// rules (the graph may have cycles: a type may name itself).
bool CheckTypeGraph(SpeciesCheck& s, int32_t at) {
    // A type already in the set has passed, along with everything it reaches: the list is emptied
    // before this function returns true, and a failure stops the validation.
    if (!s.types.insert(at).second) return true;
    s.pending.push_back(at);
    while (!s.pending.empty()) {
        const int32_t t = s.pending.back();
        s.pending.pop_back();
        if (!CheckElementType(s, t)) return false;
    }
    return true;
}

// Climbs the parent links, whose indices fall at each step, until it is at or below candidate.
// With the chain 5, 3, 1, 0, candidate 1 is found from 5, while candidate 2 stops at 1 and fails.
// The parents on the way must already be validated, and candidate must not be negative, or the
// climb would run past the root's parent of -1.
bool IsAncestor(const Plant& p, int32_t index, int32_t candidate) {
    int32_t a = Get(ElementAt(p, index), el::parent);
    while (a > candidate) a = Get(ElementAt(p, a), el::parent);
    return a == candidate;
}

struct MemorySource {
    std::span<const uint8_t> bytes;
    std::size_t pos = 0;
};

bool ReadMemory(void* ctx, uint8_t* dst, std::size_t n) {
    MemorySource& m = *static_cast<MemorySource*>(ctx);
    // pos never exceeds the size, so the subtraction cannot wrap. A request that does not fit
    // copies nothing and leaves pos alone.
    if (n > m.bytes.size() - m.pos) return false;
    // An empty span may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (n) std::memcpy(dst, m.bytes.data() + m.pos, n);
    m.pos += n;
    return true;
}

}  // namespace

bool ValidCurveRef(const Plant& p, const CurveRef& ref) { return CheckCurve(p, ref, "curve", nullptr); }

// The order matters, because each check guards the reads of later ones. The first failure ends the
// work and sets reason; success leaves reason unchanged.
bool ValidatePlant(const Plant& p, std::string* reason) {
    if (p.record.size() < pr::fixedEnd) return Fail(reason, "the record is shorter than the 3568 bytes of the fixed fields");
    const int32_t headerSize = Get(p, pr::headerSize);
    if (headerSize < static_cast<int32_t>(pr::fixedEnd)) {
        return Fail(reason, "headerSize " + std::to_string(headerSize) + " is smaller than the 3568 bytes of the fixed fields");
    }
    if (static_cast<std::size_t>(headerSize) != p.record.size()) {
        return Fail(reason, "headerSize " + std::to_string(headerSize) + " differs from the record size");
    }
    const int32_t elementSize = ElementSize(p);
    if (elementSize < static_cast<int32_t>(el::fixedSize) || elementSize > kMaxElementSize) {
        return Fail(reason, "elementSize " + std::to_string(elementSize) + " is outside 304.." + std::to_string(kMaxElementSize));
    }
    const int32_t count = ElementCount(p);
    const int32_t capacity = Get(p, pr::capacity);
    if (count < 0) return Fail(reason, "elementCount " + std::to_string(count) + " is negative");
    if (capacity < count) {
        return Fail(reason, "capacity " + std::to_string(capacity) + " is below elementCount " + std::to_string(count));
    }
    // Dividing avoids an overflow in the product, and elementSize is known to be at least 304
    // here. Capacity 10 at 304 bytes needs 11 slots, 3344 bytes; with 3343 the quotient is 10 and
    // the check fails.
    if (p.elements.size() / static_cast<std::size_t>(elementSize) < static_cast<std::size_t>(capacity) + 1) {
        return Fail(reason, "the element array is smaller than capacity + 1 slots");
    }
    const int32_t stepPeriod = Get(p, pr::stepPeriod);
    if (stepPeriod <= 0) return Fail(reason, "stepPeriod " + std::to_string(stepPeriod) + " is not positive");

    struct Named {
        std::size_t offset;
        const char* name;
    };
    static const Named fixedCurves[] = {
        {pr::waterUseByCount.offset, "waterUseByCount"},
        {pr::waterUseByTemperature.offset, "waterUseByTemperature"},
        {pr::fertilizerUseByCount.offset, "fertilizerUseByCount"},
        {pr::seasonByDay.offset, "seasonByDay"},
        {pr::growthByTemperature.offset, "growthByTemperature"},
        {pr::growthByLight.offset, "growthByLight"},
        {pr::waterEffectByLevel.offset, "waterEffectByLevel"},
        {pr::fertilizerEffectByLevel.offset, "fertilizerEffectByLevel"},
    };
    for (const Named& c : fixedCurves) {
        if (!CheckCurve(p, LoadAt<CurveRef>(p.record.data() + c.offset), c.name, reason)) return false;
    }

    // Shared by all elements, so a type used by thousands of them has its graph walked once.
    SpeciesCheck s{p, reason, {}, {}, {}, {}};
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* e = ElementAt(p, i);
        const std::string w = "element " + std::to_string(i);
        const int32_t type = Get(e, el::type);
        if (!InSpeciesArea(p, type, static_cast<int64_t>(et::fixedSize))) {
            return Fail(reason, w + ": type offset " + std::to_string(type) + " outside the species area");
        }
        if (!CheckTypeGraph(s, type)) {
            if (reason) *reason = w + ": " + *reason;
            return false;
        }
        const int32_t parent = Get(e, el::parent);
        // Parents come before their children, which guarantees that a climb along parent links
        // ends at element 0.
        if (i == 0) {
            if (parent != -1) return Fail(reason, "element 0: parent " + std::to_string(parent) + " instead of -1");
        } else if (parent < 0 || parent >= i) {
            return Fail(reason, w + ": parent " + std::to_string(parent) + " is not an earlier element");
        }
        const int32_t orientRef = Get(e, el::orientRef);
        const int32_t twistRef = Get(e, el::twistRef);
        // 0 is accepted for every element, since the root is an ancestor of all others. Element 0
        // itself may hold nothing else. The sign is tested before IsAncestor, which needs a
        // candidate that is not negative.
        if (orientRef != 0 && (i == 0 || orientRef < 0 || !IsAncestor(p, i, orientRef))) {
            return Fail(reason, w + ": orientRef " + std::to_string(orientRef) + " is not an ancestor");
        }
        if (twistRef != 0 && (i == 0 || twistRef < 0 || !IsAncestor(p, i, twistRef))) {
            return Fail(reason, w + ": twistRef " + std::to_string(twistRef) + " is not an ancestor");
        }
        if (i > 0) {
            const uint8_t* pe = ElementAt(p, parent);
            // The parent has a lower index, so its type was checked in an earlier pass of this
            // loop and its ruleCount can be read.
            const int parentRules = Get(p.record.data() + Get(pe, el::type), et::ruleCount);
            const int rule = Get(e, el::rule);
            if (rule >= parentRules) {
                return Fail(reason, w + ": rule " + std::to_string(rule) + " but the parent's type has " +
                                        std::to_string(parentRules) + " child rules");
            }
        }
    }
    return true;
}

// Fills a local plant and moves it to out at the very end, so out is unchanged on any failure. The
// reads must deliver consecutive bytes: fixed fields, rest of the record, elements. The returned
// code tells which stage failed, and reason is cleared on success.
int32_t LoadPlantFromSource(const PlantFileSource& src, Plant& out, std::string* reason) {
    Plant p;
    if (src.size < pr::fixedEnd) {
        SetReason(reason, "the file has %lld bytes, fewer than the 3568 of the icon and fixed fields",
                  static_cast<long long>(src.size));
        return kLoadShortFixed;
    }
    // headerSize, which determines how large the record must be, is itself one of the fixed
    // fields, so these go to a local buffer first.
    uint8_t head[pr::fixedEnd];
    if (!src.read(src.ctx, head, sizeof head)) {
        SetReason(reason, "reading the icon and fixed fields failed");
        return kLoadShortFixed;
    }
    const int32_t headerSize = Get(head, pr::headerSize);
    if (headerSize < 0) {
        SetReason(reason, "headerSize %lld is not a size", headerSize);
        return kLoadNoRecordMem;
    }
    // The negative case is already gone, so the cast keeps the value. Testing against the file
    // size before the resize stops a bad headerSize from causing a huge allocation.
    if (static_cast<uint64_t>(headerSize) > src.size) {
        SetReason(reason, "headerSize %lld is larger than the file (%lld bytes)", headerSize,
                  static_cast<long long>(src.size));
        return kLoadShortRecord;
    }
    if (headerSize < static_cast<int32_t>(pr::fixedEnd)) {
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

    const int32_t elementSize = Get(p, pr::elementSize);
    const int32_t count = Get(p, pr::elementCount);
    // Looser than ValidatePlant, which later rejects sizes below 304. This test only has to make
    // the size arithmetic below valid.
    if (elementSize < 0 || elementSize > kMaxElementSize) {
        SetReason(reason, "elementSize %lld is outside 0..%lld", elementSize, kMaxElementSize);
        return kLoadNoElementMem;
    }
    if (count < 0) {
        SetReason(reason, "elementCount %lld is negative", count);
        return kLoadNoElementMem;
    }
    // Both factors are below 2^31, so the product fits in 64 bits; 1000 elements of 304 bytes give
    // 304000. Bytes in the file after the last element are ignored.
    const uint64_t bytes = static_cast<uint64_t>(count) * static_cast<uint64_t>(elementSize);
    if (bytes > src.size - static_cast<uint64_t>(headerSize)) {
        SetReason(reason, "%lld elements of %lld bytes run past the end of the file", count, elementSize);
        return kLoadShortElements;
    }
    try {
        // Allocates one zeroed slot beyond the elements in the file, because ValidatePlant demands
        // room for capacity + 1.
        p.elements.assign(static_cast<std::size_t>(bytes) + static_cast<std::size_t>(elementSize), 0);
    } catch (const std::bad_alloc&) {
        SetReason(reason, "no memory for %lld elements", count);
        return kLoadNoElementMem;
    }
    if (!src.read(src.ctx, p.elements.data(), static_cast<std::size_t>(bytes))) {
        SetReason(reason, "reading %lld elements failed", count);
        return kLoadShortElements;
    }
    // Replaces the stored capacity, which may be larger than the buffer just allocated. It must
    // happen before ValidatePlant compares the two.
    Put(p, pr::capacity, count);
    if (!ValidatePlant(p, reason)) return kLoadInconsistent;
    out = std::move(p);
    if (reason) reason->clear();
    return kLoadOk;
}

// The source points at the local m, which lives long enough because loading finishes before this
// returns.
int32_t LoadPlantBytes(std::span<const uint8_t> file, Plant& out, std::string* reason) {
    MemorySource m{file, 0};
    PlantFileSource src{file.size(), &ReadMemory, &m};
    return LoadPlantFromSource(src, out, reason);
}

// The spans look into p's own buffers, so they hold only until those are resized or freed. Sizes
// are clamped to the buffers, since p need not have passed ValidatePlant. Slots beyond
// elementCount are left out, and a record without all its fixed fields gives two empty spans.
void PlantFileBlocks(const Plant& p, std::span<const uint8_t>& record, std::span<const uint8_t>& elements) {
    record = {};
    elements = {};
    if (p.record.size() < pr::fixedEnd) return;
    // A negative headerSize becomes 0 before the cast, which would otherwise turn it into a huge
    // size.
    std::size_t header = static_cast<std::size_t>(std::max<int32_t>(Get(p, pr::headerSize), 0));
    if (header > p.record.size()) header = p.record.size();
    const int32_t count = ElementCount(p), size = ElementSize(p);
    std::size_t bytes = count > 0 && size > 0 ? static_cast<std::size_t>(count) * static_cast<std::size_t>(size) : 0;
    if (bytes > p.elements.size()) bytes = p.elements.size();
    record = std::span<const uint8_t>(p.record.data(), header);
    elements = std::span<const uint8_t>(p.elements.data(), bytes);
}

// The pieces are views into p, so p must not change until the write has returned.
int32_t SavePlantToPath(const std::string& path, const Plant& p, FileFailure* failure) {
    std::span<const uint8_t> record, elements;
    PlantFileBlocks(p, record, elements);
    return WritePiecesReplacing(path, record, elements, failure, true);
}

int32_t WriteFileReplacing(const std::string& path, std::span<const uint8_t> bytes, FileFailure* failure) {
    return WritePiecesReplacing(path, bytes, {}, failure, false);
}

const char* FileCallName(FileCall call) {
    // Without a default label, a compiler that checks switches over enums can report a new
    // FileCall that has no name here.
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

// InspectLeftSave and SettleLeftSave both get the name from here, so they speak of the same file.
// It lies in the plant's own folder.
std::string NewFilePath(const std::string& path) { return path + ".new"; }

// Only looks and changes no file. The candidate goes through the full load with its validation,
// and the loaded plant is then dropped.
LeftSave InspectLeftSave(const std::string& path) {
    const std::string fresh = NewFilePath(path);
    uint64_t freshTime = 0, plantTime = 0;
    if (!FileWriteTime(fresh, freshTime)) return LeftSave::none;
    Plant probe;
    const int32_t loaded = LoadPlantFromPath(fresh, probe);
    // The file's write time was just read, so kLoadMissing is taken to mean that it cannot be
    // opened now, not that it is absent.
    if (loaded == kLoadMissing) return LeftSave::unreadable;
    if (loaded != kLoadOk) return LeftSave::invalid;
    // A plant file that is gone counts as older than anything.
    if (!FileWriteTime(path, plantTime) || freshTime >= plantTime) return LeftSave::newer;
    // Reached only when the plant file exists and is strictly later than the ".new" file; equal
    // times count as newer.
    return LeftSave::older;
}

// Acts on found without looking at the files again, so found must be a fresh result of
// InspectLeftSave for the same path.
SaveRecovery SettleLeftSave(const std::string& path, LeftSave found, FileFailure* failure) {
    const std::string fresh = NewFilePath(path);
    switch (found) {
    case LeftSave::none:
        return SaveRecovery::nothing;
    // Nothing is known about the content, so the file is neither moved nor deleted.
    case LeftSave::unreadable:
        return SaveRecovery::failed;
    case LeftSave::newer:
        // When the move fails, useNewFile tells the caller that the current plant is still under
        // the ".new" name.
        return MoveReplacing(fresh, path, failure) ? SaveRecovery::takenOver : SaveRecovery::useNewFile;
    case LeftSave::invalid:
    case LeftSave::older:
        if (!RemoveFile(fresh, failure)) return SaveRecovery::failed;
        return found == LeftSave::invalid ? SaveRecovery::removedInvalid : SaveRecovery::removedOlder;
    }
    return SaveRecovery::nothing;
}

SaveRecovery RecoverInterruptedSave(const std::string& path, FileFailure* failure) {
    return SettleLeftSave(path, InspectLeftSave(path), failure);
}

// Yields the same two blocks that SavePlantToPath writes, joined in file order, so LoadPlantBytes
// can read a valid plant back from them.
std::vector<uint8_t> SerializePlant(const Plant& p) {
    std::span<const uint8_t> record, elements;
    PlantFileBlocks(p, record, elements);
    std::vector<uint8_t> out;
    out.reserve(record.size() + elements.size());
    out.insert(out.end(), record.begin(), record.end());
    out.insert(out.end(), elements.begin(), elements.end());
    return out;
}

// Stores the edges as fractions of the screen, so the place carries over to another resolution:
// left 480 on a width of 1920 becomes 0.25. Edges off the screen are not clamped and give values
// below 0 or above 1.
void StorePlantRect(Plant& p, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t screenWidth,
                    int32_t screenHeight) {
    if (screenWidth <= 0 || screenHeight <= 0) return;  // no screen size yet: keep the stored place
    // Converted before dividing, because an integer division would turn 480 / 1920 into 0.
    const double w = static_cast<double>(screenWidth), h = static_cast<double>(screenHeight);
    Put(p, pr::rectLeft, static_cast<double>(left) / w);
    Put(p, pr::rectTop, static_cast<double>(top) / h);
    Put(p, pr::rectRight, static_cast<double>(right) / w);
    Put(p, pr::rectBottom, static_cast<double>(bottom) / h);
}
