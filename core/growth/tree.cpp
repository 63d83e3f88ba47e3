#include "core/growth/tree.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/plant/plant_file.h"
#include "core/plant/species.h"

namespace {

constexpr uint64_t kMaxArrayBytes = 1ull << 30;  // largest element array a birth may ask for

int32_t Capacity(const Plant& p) { return Get(p, plant_rec::capacity); }

int32_t ParentOf(const Plant& p, int32_t i) { return Get(ElementAt(p, i), element_rec::parent); }

// Whether element i lies in the subtree below `root` (i > root).  Parents
// come before their children, so the walk up stops as soon as it passes
// below `root`.
bool InSubtree(const Plant& p, int32_t root, int32_t i) {
    int32_t a = ParentOf(p, i);
    while (a > root) {
        const int32_t up = ParentOf(p, a);
        if (up >= a) return false;  // not a tree; never in a checked plant
        a = up;
    }
    return a == root;
}

// Removes the elements marked dead from `index` on one at a time, each time
// decrementing every reference above it and moving the rest down by a slot.
// Needs no memory; used when the faster pass cannot get its index list.
void CompactOneByOne(Plant& p, int32_t index) {
    const std::size_t size = static_cast<std::size_t>(ElementSize(p));
    int32_t j = index;
    while (j < ElementCount(p)) {
        const int32_t count = ElementCount(p);
        if (Get(ElementAt(p, j), element_rec::growth) != -1.0) {
            ++j;
            continue;
        }
        for (int32_t m = 1; m < count; ++m) {
            uint8_t* e = ElementAt(p, m);
            for (std::size_t f : {element_rec::parent.offset, element_rec::orientRef.offset, element_rec::twistRef.offset}) {
                const uint32_t r = LoadAt<uint32_t>(e + f);
                if (r > static_cast<uint32_t>(j)) StoreAt<uint32_t>(e + f, r - 1);
            }
        }
        std::memmove(ElementAt(p, j), ElementAt(p, j + 1), static_cast<std::size_t>(count - j) * size);
        Put(p, plant_rec::elementCount, count - 1);
    }
}

}  // namespace

int32_t AddChild(Plant& p, int32_t parentIndex, int ruleIndex) {
    const int32_t size = ElementSize(p);
    const int32_t count = ElementCount(p);
    if (parentIndex < 0 || parentIndex >= count || ruleIndex < 0 ||
        static_cast<int64_t>(element_rec::ruleChildCounts) + ruleIndex >= size || count >= kMaxElements) {
        return -1;
    }
    if (count >= Capacity(p)) {
        // A capacityStep of 0 or less would never make room: grow by one
        // slot.  An array that would pass kMaxArrayBytes (only a damaged
        // file asks for one) is not attempted: no child this time.
        int32_t step = Get(p, plant_rec::capacityStep);
        if (step <= 0) step = 1;
        if (step > kMaxCapacityStep) step = kMaxCapacityStep;  // enough slots for a long while
        const int64_t grown = static_cast<int64_t>(Capacity(p)) + step;
        if (grown + 1 > INT32_MAX) return -1;
        if ((grown + 1) * static_cast<int64_t>(size) > static_cast<int64_t>(kMaxArrayBytes)) return -1;
        const int32_t capacity = static_cast<int32_t>(grown);
        // The vector grows its buffer by doubling, so a plant whose
        // capacityStep is small does not copy its whole array at every
        // birth.  On failure nothing changed: the caller simply makes no
        // child.  Every slot from `count` on starts zeroed.
        const std::size_t needed = static_cast<std::size_t>(capacity + 1) * static_cast<std::size_t>(size);
        try {
            if (p.elements.size() < needed) p.elements.resize(needed);
        } catch (const std::bad_alloc&) {
            return -1;
        }
        const std::size_t used = static_cast<std::size_t>(count) * static_cast<std::size_t>(size);
        if (used < needed) std::memset(p.elements.data() + used, 0, needed - used);
        Put(p, plant_rec::capacity, capacity);
    }
    uint8_t* parent = ElementAt(p, parentIndex);
    parent[element_rec::ruleChildCounts + static_cast<std::size_t>(ruleIndex)] += 1;
    Put(parent, element_rec::childCount, Get(parent, element_rec::childCount) + 1);

    uint8_t* e = ElementAt(p, count);
    Put(e, element_rec::parent, parentIndex);
    Put(e, element_rec::rule, static_cast<uint8_t>(ruleIndex));
    Put(p, plant_rec::elementCount, count + 1);
    return count;
}

// Marks the element and its descendants in one ascending pass instead of
// recursing once per generation: a long chain of elements would otherwise
// need a call frame per element.  The set marked is the same.
void MarkDead(Plant& p, int32_t index) {
    const int32_t count = ElementCount(p);
    if (index < 0 || index >= count) return;
    Put(ElementAt(p, index), element_rec::growth, -1.0);
    // Parents come before children, so one pass that remembers which
    // elements belong to the subtree finds them all.
    std::vector<uint8_t> member;
    try {
        member.assign(static_cast<std::size_t>(count - index), 0);
    } catch (const std::bad_alloc&) {
        for (int32_t i = index + 1; i < count; ++i) {  // slower, needs no memory
            if (InSubtree(p, index, i)) Put(ElementAt(p, i), element_rec::growth, -1.0);
        }
        return;
    }
    member[0] = 1;
    for (int32_t i = index + 1; i < count; ++i) {
        const int32_t parent = ParentOf(p, i);
        if (parent >= index && parent < i && member[static_cast<std::size_t>(parent - index)]) {
            member[static_cast<std::size_t>(i - index)] = 1;
            Put(ElementAt(p, i), element_rec::growth, -1.0);
        }
    }
}

void RemoveElement(Plant& p, int32_t index) {
    const int32_t count = ElementCount(p);
    if (index <= 0 || index >= count) return;  // the root is never removed
    const int32_t size = ElementSize(p);
    {
        uint8_t* e = ElementAt(p, index);
        const int32_t parentIndex = Get(e, element_rec::parent);
        const uint8_t rule = Get(e, element_rec::rule);
        if (parentIndex >= 0 && parentIndex < count) {
            uint8_t* parent = ElementAt(p, parentIndex);
            // A counter already at 0 (a file whose counts do not match its
            // children) stays there instead of wrapping to 255.
            if (element_rec::ruleChildCounts + rule < static_cast<std::size_t>(size) && parent[element_rec::ruleChildCounts + rule] > 0)
                parent[element_rec::ruleChildCounts + rule] -= 1;
            Put(parent, element_rec::childCount, Get(parent, element_rec::childCount) - 1);
        }
    }
    MarkDead(p, index);

    // Compaction.  Every element from `index` on whose growth is -1 goes;
    // a reference r (compared unsigned) drops by the number of removed
    // elements below it, which is what removing them one at a time and
    // decrementing every reference above each gives.
    auto dead = [&](int32_t i) { return Get(ElementAt(p, i), element_rec::growth) == -1.0; };
    std::vector<int32_t> removed;
    try {
        for (int32_t i = index; i < count; ++i) {
            if (dead(i)) removed.push_back(i);
        }
    } catch (const std::bad_alloc&) {
        CompactOneByOne(p, index);
        return;
    }
    if (removed.empty()) return;
    auto shift = [&](uint32_t r) -> uint32_t {
        // number of removed indexes strictly below r
        const auto it = std::lower_bound(removed.begin(), removed.end(), static_cast<int64_t>(r),
                                         [](int32_t a, int64_t b) { return static_cast<int64_t>(a) < b; });
        return r - static_cast<uint32_t>(it - removed.begin());
    };
    for (int32_t m = 1; m < count; ++m) {
        uint8_t* e = ElementAt(p, m);
        Put(e, element_rec::parent, static_cast<int32_t>(shift(static_cast<uint32_t>(Get(e, element_rec::parent)))));
        Put(e, element_rec::orientRef, static_cast<int32_t>(shift(static_cast<uint32_t>(Get(e, element_rec::orientRef)))));
        Put(e, element_rec::twistRef, static_cast<int32_t>(shift(static_cast<uint32_t>(Get(e, element_rec::twistRef)))));
    }
    int32_t to = removed.front();
    for (int32_t from = removed.front(); from < count; ++from) {
        if (dead(from)) continue;
        std::memmove(ElementAt(p, to), ElementAt(p, from), static_cast<std::size_t>(size));
        ++to;
    }
    std::memset(ElementAt(p, to), 0, static_cast<std::size_t>(count - to) * static_cast<std::size_t>(size));
    Put(p, plant_rec::elementCount, to);
}

bool CheckTreeInvariants(const Plant& p, std::string* reason) {
    auto fail = [reason](const std::string& s) {
        if (reason) *reason = s;
        return false;
    };
    const int32_t size = ElementSize(p), count = ElementCount(p), capacity = Capacity(p);
    if (size < static_cast<int32_t>(element_rec::fixedSize)) return fail("elementSize below 304");
    if (count < 1) return fail("no root element");
    if (capacity < count) return fail("capacity below elementCount");
    if (p.elements.size() < static_cast<std::size_t>(capacity + 1) * static_cast<std::size_t>(size)) {
        return fail("element array smaller than capacity + 1 slots");
    }
    if (ParentOf(p, 0) != -1) return fail("element 0: parent is not -1");
    const std::size_t counters = static_cast<std::size_t>(size) - element_rec::ruleChildCounts;
    std::vector<int32_t> children(static_cast<std::size_t>(count), 0);
    std::vector<uint8_t> ruleChildren(static_cast<std::size_t>(count) * counters, 0);
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* e = ElementAt(p, i);
        const std::string w = "element " + std::to_string(i);
        if (Get(e, element_rec::growth) == -1.0) return fail(w + ": marked dead");
        if (i == 0) continue;
        const int32_t parent = Get(e, element_rec::parent);
        if (parent < 0 || parent >= i) return fail(w + ": parent " + std::to_string(parent) + " not an earlier element");
        for (int32_t ref : {Get(e, element_rec::orientRef), Get(e, element_rec::twistRef)}) {
            if (ref != 0 && (ref < 0 || ref >= i || !(ref == parent || InSubtree(p, ref, parent)))) {
                return fail(w + ": reference " + std::to_string(ref) + " is not an ancestor");
            }
        }
        children[static_cast<std::size_t>(parent)] += 1;
        const uint8_t rule = Get(e, element_rec::rule);
        if (rule >= counters) return fail(w + ": rule beyond the counters");
        ruleChildren[static_cast<std::size_t>(parent) * counters + rule] += 1;
    }
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* e = ElementAt(p, i);
        const std::string w = "element " + std::to_string(i);
        if (Get(e, element_rec::childCount) != children[static_cast<std::size_t>(i)]) {
            return fail(w + ": childCount " + std::to_string(Get(e, element_rec::childCount)) + ", living children " +
                        std::to_string(children[static_cast<std::size_t>(i)]));
        }
        for (std::size_t r = 0; r < counters; ++r) {
            if (e[element_rec::ruleChildCounts + r] != ruleChildren[static_cast<std::size_t>(i) * counters + r]) {
                return fail(w + ": ruleChildCounts entry " + std::to_string(r) + " does not match its children");
            }
        }
    }
    const uint8_t* tail = ElementAt(p, count);
    const std::size_t tailBytes = static_cast<std::size_t>(capacity + 1 - count) * static_cast<std::size_t>(size);
    for (std::size_t b = 0; b < tailBytes; ++b) {
        if (tail[b] != 0) return fail("slot " + std::to_string(count + static_cast<int32_t>(b / size)) + " is not zero");
    }
    return true;
}
