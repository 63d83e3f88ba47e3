/*
 * Exercises the operations that grow and shrink a plant's element tree, which lies in one flat
 * array with parents before their children, so that indexes serve as references and must be
 * renumbered when records go. A test starts a Forest, may append records to its builder with Add,
 * turns it into a Plant with BuildPlant, then applies AddChild, MarkDead or RemoveElement and
 * reads the raw records through the short accessors. CheckTreeInvariants confirms counters,
 * references and empty slots, and is tested itself at the end. RemoveElement is also compared byte
 * for byte with a slow reference written out here.
 */
#include <doctest.h>

#include <random>

#include "core/growth/tree.h"
#include "core/plant/plant_file.h"
#include "tools/plantbuild/plant_builder.h"

namespace {

// A species with one node type of four rules, each making another node.
struct Forest {
    PlantBuilder b;
    // Index of the node type, known only once StartForest has appended it; Add puts it into new
    // records.
    int32_t nodeType = 0;
};

// Borrows the growth model and placement of the test plant but drops its elements, so that the
// root appended last is element 0 and the tests can count indexes from there. It has to run before
// Add, which needs the root and nodeType.
void StartForest(Forest& f) {
    TestPlantParts parts;
    MakeTestPlant(f.b, &parts);
    f.b.elements.clear();
    ElementTypeFields node = DefaultElementTypeFields(f.b, parts.growthModel);
    node.maxChildren = 8;
    for (int r = 0; r < 4; ++r) node.rules.push_back(DefaultChildRuleFields(f.b, 0, parts.placement));
    f.nodeType = AppendElementType(f.b, node);
    // The rules make nodes of their own type, whose index exists only after AppendElementType has
    // returned it, so the child types are set in a second pass.
    for (int r = 0; r < 4; ++r) SetRuleChildType(f.b, f.nodeType, r, f.nodeType);
    AppendRootElement(f.b, f.nodeType);
}

// Writes a record straight into the builder instead of going through AddChild. The position's x is
// the element count before the append, which equals the new index: the first call after
// StartForest gets 1.0. Removal changes indexes but not positions, so Tag still tells which record
// ended up where.
int32_t Add(Forest& f, int32_t parent, uint8_t rule, int32_t orientRef = 0, int32_t twistRef = 0,
            double growth = 0.5) {
    ElementFields e;
    e.parent = parent;
    e.rule = rule;
    e.type = f.nodeType;
    e.orientRef = orientRef;
    e.twistRef = twistRef;
    e.growth = growth;
    e.position = Vec3{static_cast<double>(BuilderElementCount(f.b)), 0, 0};  // identifies the record
    return AppendElement(f.b, e);
}

int32_t P(const Plant& p, int32_t i) { return Get(ElementAt(p, i), element_rec::parent); }
int32_t Orient(const Plant& p, int32_t i) { return Get(ElementAt(p, i), element_rec::orientRef); }
int32_t Twist(const Plant& p, int32_t i) { return Get(ElementAt(p, i), element_rec::twistRef); }
double Tag(const Plant& p, int32_t i) { return Get(ElementAt(p, i), element_rec::position).x; }
int32_t Children(const Plant& p, int32_t i) { return Get(ElementAt(p, i), element_rec::childCount); }
// The counters are single bytes side by side, so the rule number is simply added to the offset of
// the first.
uint8_t RuleCount(const Plant& p, int32_t i, int r) { return ElementAt(p, i)[element_rec::ruleChildCounts + r]; }

// The index may equal the capacity, because the array holds one spare slot beyond it.
bool SlotZero(const Plant& p, int32_t i) {
    const uint8_t* e = ElementAt(p, i);
    for (int32_t k = 0; k < ElementSize(p); ++k) {
        if (e[k] != 0) return false;
    }
    return true;
}

// The operations written out step by step, as a reference.
void RefMarkDead(Plant& p, int32_t index) {
    // Children lie behind their parent, so the scan can begin at index + 1. The recursion goes one
    // call deeper per generation and scans the rest of the array in each call, which suits small
    // trees only.
    Put(ElementAt(p, index), element_rec::growth, -1.0);
    for (int32_t i = index + 1; i < ElementCount(p); ++i) {
        if (P(p, i) == index) RefMarkDead(p, i);
    }
}
// The index must not be the root's, since the parent's counters are lowered first, and those
// counters must match the children. This happens before the compaction, which overwrites the
// record that names the parent and the rule.
void RefRemoveElement(Plant& p, int32_t index) {
    uint8_t* e = ElementAt(p, index);
    uint8_t* parent = ElementAt(p, Get(e, element_rec::parent));
    parent[element_rec::ruleChildCounts + Get(e, element_rec::rule)] -= 1;
    Put(parent, element_rec::childCount, Get(parent, element_rec::childCount) - 1);
    RefMarkDead(p, index);
    int32_t j = index;
    // Records before index cannot belong to the subtree. After a removal j stays where it is,
    // because the next record has slid into slot j and needs the same test.
    while (j < ElementCount(p)) {
        if (Get(ElementAt(p, j), element_rec::growth) == -1.0) {
            for (int32_t m = 1; m < ElementCount(p); ++m) {
                uint8_t* x = ElementAt(p, m);
                for (std::size_t off : {element_rec::parent.offset, element_rec::orientRef.offset, element_rec::twistRef.offset}) {
                    // References beyond the gap move down by one: with j = 3 a 5 becomes 4, while
                    // 2 and 3 stay. The loop begins at 1 because the root has no parent to
                    // renumber.
                    const uint32_t r = LoadAt<uint32_t>(x + off);
                    if (r > static_cast<uint32_t>(j)) StoreAt<uint32_t>(x + off, r - 1);
                }
            }
            const std::size_t size = static_cast<std::size_t>(ElementSize(p));
            // Moves the records after j and also the slot behind the last one: with 6 elements and
            // j = 4, slots 5 and 6 go to 4 and 5. That extra slot is zero, so the vacated one is
            // cleared in the same move. Even a full array has it, thanks to the spare slot.
            std::memmove(ElementAt(p, j), ElementAt(p, j + 1), static_cast<std::size_t>(ElementCount(p) - j) * size);
            Put(p, plant_rec::elementCount, ElementCount(p) - 1);
        } else {
            ++j;
        }
    }
}

}  // namespace

TEST_CASE("AddChild into a full array grows it by capacityStep") {
    Forest f;
    StartForest(f);
    // The root and four children fill the capacity of 5 exactly, so the next child forces the
    // array to grow to 5 + 10 = 15, which means 16 slots with the spare one.
    for (int i = 0; i < 4; ++i) Add(f, 0, static_cast<uint8_t>(i % 4));
    SetField(f.b, plant_rec::capacityStep, 10);
    Plant p = BuildPlant(f.b);
    REQUIRE(ElementCount(p) == 5);
    REQUIRE(Get(p, plant_rec::capacity) == 5);
    // A copy of the bytes, since growing may move the array and leave pointers into it dangling.
    const std::vector<uint8_t> before(p.elements.begin(), p.elements.begin() + 5 * ElementSize(p));

    const int32_t n = AddChild(p, 2, 3);
    CHECK(n == 5);
    CHECK(ElementCount(p) == 6);
    CHECK(Get(p, plant_rec::capacity) == 15);
    REQUIRE(p.elements.size() == 16u * static_cast<std::size_t>(ElementSize(p)));
    // Old records unchanged except the parent's two counters.
    for (int32_t i = 0; i < 5; ++i) {
        if (i == 2) continue;
        CHECK(std::equal(before.begin() + i * ElementSize(p), before.begin() + (i + 1) * ElementSize(p), ElementAt(p, i)));
    }
    CHECK(Children(p, 2) == 1);
    CHECK(RuleCount(p, 2, 3) == 1);
    CHECK(P(p, 5) == 2);
    CHECK(Get(ElementAt(p, 5), element_rec::rule) == 3);
    for (int32_t i = 6; i <= 15; ++i) CHECK(SlotZero(p, i));
    // The new element starts as a zero slot apart from parent and rule.
    CHECK(Get(ElementAt(p, 5), element_rec::type) == 0);
    CHECK(Get(ElementAt(p, 5), element_rec::growth) == 0.0);

    // Room left: no reallocation.
    const uint8_t* base = p.elements.data();
    CHECK(AddChild(p, 0, 0) == 6);
    CHECK(p.elements.data() == base);
    CHECK(Get(p, plant_rec::capacity) == 15);
}

TEST_CASE("AddChild with capacityStep 0 or negative still makes room") {
    for (int32_t step : {0, -5}) {
        Forest f;
        StartForest(f);
        SetField(f.b, plant_rec::capacityStep, step);
        Plant p = BuildPlant(f.b);
        // Both steps act like 1. The root alone fills a capacity of 1, so the two calls have to
        // grow it to 2 and then to 3; a step of 0 taken literally would leave no room for the
        // record.
        CHECK(AddChild(p, 0, 0) == 1);
        CHECK(Get(p, plant_rec::capacity) == 2);
        CHECK(AddChild(p, 1, 1) == 2);
        CHECK(Get(p, plant_rec::capacity) == 3);
        CHECK(CheckTreeInvariants(p));
    }
}

TEST_CASE("AddChild honours a large capacityStep exactly") {
    Forest f;
    StartForest(f);
    SetField(f.b, plant_rec::capacityStep, 5000);
    Plant p = BuildPlant(f.b);
    const int32_t before = Get(p, plant_rec::capacity);
    CHECK(AddChild(p, 0, 0) == 1);
    CHECK(Get(p, plant_rec::capacity) == before + 5000);
    CHECK(p.elements.size() == static_cast<std::size_t>(before + 5001) * static_cast<std::size_t>(ElementSize(p)));
    CHECK(CheckTreeInvariants(p));
}

TEST_CASE("AddChild grows the array by at most kMaxCapacityStep slots, whatever capacityStep asks") {
    // The first value lies just past the limit; the second, added to the capacity, would overflow
    // int32_t.
    for (const int32_t step : {kMaxCapacityStep + 1, INT32_MAX}) {
        CAPTURE(step);
        Forest f;
        StartForest(f);
        SetField(f.b, plant_rec::capacityStep, step);
        Plant p = BuildPlant(f.b);
        const int32_t before = Get(p, plant_rec::capacity);
        CHECK(AddChild(p, 0, 0) == 1);
        CHECK(Get(p, plant_rec::capacity) == before + kMaxCapacityStep);
        CHECK(Get(p, plant_rec::capacityStep) == step);  // the file's value stays as it was
        CHECK(CheckTreeInvariants(p));
    }
}

TEST_CASE("RemoveElement leaves a rule counter that is already 0 at 0") {
    // A file whose counters do not match its children: the parent counts
    // no child by rule 0, yet element 1 was made by it.
    Forest f;
    StartForest(f);
    Plant p = BuildPlant(f.b);
    REQUIRE(AddChild(p, 0, 0) == 1);
    // The counter is an unsigned byte, so lowering it from 0 would wrap it to 255.
    ElementAt(p, 0)[element_rec::ruleChildCounts] = 0;
    RemoveElement(p, 1);
    CHECK(ElementAt(p, 0)[element_rec::ruleChildCounts] == 0);
}

TEST_CASE("AddChild refuses what names no element or no counter") {
    Forest f;
    StartForest(f);
    Plant p = BuildPlant(f.b);
    // Parent 1 is just past the only element, -1 lies before it, and the third call names a rule
    // for which the record has no counter. A refusal returns -1 and must leave both counts as they
    // were.
    CHECK(AddChild(p, 1, 0) == -1);
    CHECK(AddChild(p, -1, 0) == -1);
    CHECK(AddChild(p, 0, ElementSize(p) - 304) == -1);
    CHECK(ElementCount(p) == 1);
    CHECK(Children(p, 0) == 0);
}

TEST_CASE("RemoveElement takes the whole subtree and renumbers the rest") {
    // 0 root; 1 A (rule 1); 2 B child of A; 3 C child of A; 4 D child of B;
    // 5 E child of root (rule 2); 6 F child of E with both references on E;
    // 7 G child of F referring to the root and to F.
    Forest f;
    StartForest(f);
    Add(f, 0, 1);
    Add(f, 1, 0, 1, 1);
    Add(f, 1, 1, 1, 0);
    Add(f, 2, 0, 1, 2);
    Add(f, 0, 2);
    Add(f, 5, 0, 5, 5);
    Add(f, 6, 3, 0, 6);
    Plant p = BuildPlant(f.b);
    REQUIRE(CheckTreeInvariants(p));
    const std::vector<uint8_t> root(ElementAt(p, 0), ElementAt(p, 1));

    // Elements 1 to 4 go, so E, F and G move from 5, 6 and 7 to 1, 2 and 3. References to them
    // drop by 4, while those to the root stay 0.
    RemoveElement(p, 1);
    CHECK(ElementCount(p) == 4);
    CHECK(Get(p, plant_rec::capacity) == 8);  // the array does not shrink
    CHECK(Tag(p, 1) == 5.0);
    CHECK(Tag(p, 2) == 6.0);
    CHECK(Tag(p, 3) == 7.0);
    CHECK(P(p, 1) == 0);
    CHECK((P(p, 2) == 1 && Orient(p, 2) == 1 && Twist(p, 2) == 1));
    CHECK((P(p, 3) == 2 && Orient(p, 3) == 0 && Twist(p, 3) == 2));
    // Only the parent's counters changed.
    CHECK(Children(p, 0) == 1);
    CHECK(RuleCount(p, 0, 1) == 0);
    CHECK(RuleCount(p, 0, 2) == 1);
    std::vector<uint8_t> rootNow(ElementAt(p, 0), ElementAt(p, 1));
    // Puts the two counters that may change back to their old values, so that the comparison
    // covers all other bytes of the root.
    rootNow[element_rec::childCount.offset] = root[element_rec::childCount.offset];
    rootNow[element_rec::ruleChildCounts + 1] = root[element_rec::ruleChildCounts + 1];
    CHECK(rootNow == root);
    CHECK(Children(p, 1) == 1);
    CHECK(Children(p, 2) == 1);
    for (int32_t i = 4; i <= 8; ++i) CHECK(SlotZero(p, i));
    std::string why;
    CHECK_MESSAGE(CheckTreeInvariants(p, &why), why);
}

TEST_CASE("RemoveElement of an interleaved subtree") {
    // The subtree of 1 is 1, 3, 5 with survivors in between.
    Forest f;
    StartForest(f);
    Add(f, 0, 0);        // 1
    Add(f, 0, 1);        // 2
    Add(f, 1, 0, 1, 1);  // 3
    Add(f, 2, 0, 2, 0);  // 4
    Add(f, 3, 0, 3, 1);  // 5
    Add(f, 4, 0, 2, 4);  // 6
    Plant p = BuildPlant(f.b);
    // Survivors shift by the number of removed records before them: 2 becomes 1, 4 becomes 2 and 6
    // becomes 3. The references 2 and 4 of element 6 therefore become 1 and 2; subtracting one
    // fixed number would break them.
    RemoveElement(p, 1);
    REQUIRE(ElementCount(p) == 4);
    CHECK(Tag(p, 1) == 2.0);
    CHECK(Tag(p, 2) == 4.0);
    CHECK(Tag(p, 3) == 6.0);
    CHECK((P(p, 2) == 1 && Orient(p, 2) == 1));
    CHECK((P(p, 3) == 2 && Orient(p, 3) == 1 && Twist(p, 3) == 2));
    CHECK(CheckTreeInvariants(p));
}

TEST_CASE("Removing the last element clears its slot") {
    Forest f;
    StartForest(f);
    Add(f, 0, 0);
    Add(f, 1, 2);
    Plant p = BuildPlant(f.b);
    RemoveElement(p, 2);
    CHECK(ElementCount(p) == 2);
    CHECK(SlotZero(p, 2));
    CHECK(Children(p, 1) == 0);
    CHECK(RuleCount(p, 1, 2) == 0);
    CHECK(CheckTreeInvariants(p));
}

TEST_CASE("MarkDead marks exactly the subtree") {
    Forest f;
    StartForest(f);
    Add(f, 0, 0);  // 1
    Add(f, 0, 1);  // 2
    Add(f, 1, 0);  // 3
    Add(f, 2, 0);  // 4
    Add(f, 3, 0);  // 5
    Plant p = BuildPlant(f.b);
    MarkDead(p, 1);
    // The dead chain is 1, 3, 5; the root has growth 0.0 and the others keep the 0.5 from Add.
    // Marking moves no record, so the old indexes still hold.
    const double expected[] = {0.0, -1.0, 0.5, -1.0, 0.5, -1.0};
    for (int32_t i = 0; i < 6; ++i) {
        CAPTURE(i);
        CHECK(Get(ElementAt(p, i), element_rec::growth) == expected[i]);
    }
}

TEST_CASE("A very long chain is marked and removed without deep recursion") {
    Forest f;
    StartForest(f);
    const int32_t n = 100000;
    f.b.elements.reserve(static_cast<std::size_t>(n + 2) * static_cast<std::size_t>(f.b.elementSize));
    Add(f, 0, 0);  // 1: a sibling that stays
    // The chain starts at element 2 as a child of the root, and its depth is n. One nested call
    // per generation, as in RefMarkDead, would need 100000 stack frames.
    int32_t last = 0;
    for (int32_t i = 0; i < n; ++i) last = Add(f, last, 0, last, 0);
    Plant p = BuildPlant(f.b);
    REQUIRE(ElementCount(p) == n + 2);
    RemoveElement(p, 2);
    CHECK(ElementCount(p) == 2);
    CHECK(Tag(p, 1) == 1.0);
    CHECK(Children(p, 0) == 1);
    CHECK(SlotZero(p, 2));
    CHECK(SlotZero(p, n + 1));
    CHECK(CheckTreeInvariants(p));
}

TEST_CASE("RemoveElement matches the one-at-a-time compaction on random trees") {
    // The fixed seed builds the same trees in every run, so a failing round can be repeated.
    std::mt19937 rng(2024);
    for (int round = 0; round < 300; ++round) {
        Forest f;
        StartForest(f);
        const int32_t count = 2 + static_cast<int32_t>(rng() % 40);
        for (int32_t i = 1; i < count; ++i) {
            const int32_t parent = static_cast<int32_t>(rng() % static_cast<uint32_t>(i));
            // References: 0 or a random ancestor.
            int32_t refs[2] = {0, 0};
            for (int32_t& r : refs) {
                // Climbs from the parent with one chance in two per step and stops at the root at
                // the latest, so the result is an ancestor, as the invariants demand.
                int32_t a = parent;
                while (a > 0 && rng() % 2) a = Get(ElementBytes(f.b, a), element_rec::parent);
                r = rng() % 3 == 0 ? 0 : a;
            }
            Add(f, parent, static_cast<uint8_t>(rng() % 4), refs[0], refs[1]);
        }
        SetField(f.b, plant_rec::capacityStep, 3);
        Plant p = BuildPlant(f.b);
        // BuildPlant leaves no free slot, so the first call adds 3 and the three children use them
        // up. The removal thus starts from a full array with only the spare slot behind it.
        for (int k = 0; k < 3; ++k) AddChild(p, static_cast<int32_t>(rng() % static_cast<uint32_t>(ElementCount(p))), 1);
        REQUIRE(CheckTreeInvariants(p));
        // Starts at 1, so the root is never chosen.
        const int32_t victim = 1 + static_cast<int32_t>(rng() % static_cast<uint32_t>(ElementCount(p) - 1));
        // Now and then an unrelated element whose growth happens to be
        // exactly -1: the compaction takes it too, in both versions.
        const bool stray = rng() % 5 == 0;
        if (stray) Put(ElementAt(p, static_cast<int32_t>(rng() % static_cast<uint32_t>(ElementCount(p)))), element_rec::growth, -1.0);
        Plant q = p;
        RemoveElement(p, victim);
        RefRemoveElement(q, victim);
        CAPTURE(round);
        CHECK(ElementCount(p) == ElementCount(q));
        // Comparing the whole arrays covers the vacated slots as well as the surviving records.
        CHECK(p.elements == q.elements);
        CHECK(p.record == q.record);
        // A stray can leave the tree inconsistent: its parent may still count it, and one that
        // lies before the victim stays in place as a dead element. Then only the agreement of both
        // versions is checked.
        if (!stray) {
            std::string why;
            CHECK_MESSAGE(CheckTreeInvariants(p, &why), why);
        }
    }
}

TEST_CASE("CheckTreeInvariants notices broken counters, references and slots") {
    Forest f;
    StartForest(f);
    Add(f, 0, 0);
    Add(f, 1, 1, 1, 0);
    Add(f, 0, 2);
    // Elements 1 and 3 are children of the root and 2 is a child of 1. The four elements fill the
    // array, so slot 4, spoiled below, is the spare one.
    const Plant good = BuildPlant(f.b);
    REQUIRE(CheckTreeInvariants(good));
    struct Case {
        const char* what;
        void (*spoil)(Plant&);
    };
    const Case cases[] = {
        {"childCount", [](Plant& p) { Put(ElementAt(p, 1), element_rec::childCount, 2); }},
        {"rule counter", [](Plant& p) { ElementAt(p, 0)[element_rec::ruleChildCounts + 3] = 1; }},
        {"parent after", [](Plant& p) { Put(ElementAt(p, 2), element_rec::parent, 3); }},
        {"orientRef sibling", [](Plant& p) { Put(ElementAt(p, 2), element_rec::orientRef, 3); }},
        {"zero slot", [](Plant& p) { ElementAt(p, 4)[7] = 1; }},
        {"dead element", [](Plant& p) { Put(ElementAt(p, 3), element_rec::growth, -1.0); }},
        {"root parent", [](Plant& p) { Put(ElementAt(p, 0), element_rec::parent, 0); }},
    };
    for (const Case& c : cases) {
        CAPTURE(c.what);
        // A fresh copy for each case, so that a single defect has to be noticed by itself.
        Plant p = good;
        c.spoil(p);
        std::string why;
        CHECK_FALSE(CheckTreeInvariants(p, &why));
        CHECK(!why.empty());
    }
}
