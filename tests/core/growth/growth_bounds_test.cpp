// The bounds on one growth step: a species whose newborns give birth again
// in the step of their birth, and a step in which thousands of elements die
// one by one, each moving the rest of the array.
#include "tests/core/growth/growth_fixtures.h"

namespace {

int32_t CountType(const Plant& p, int32_t type) {
    int32_t n = 0;
    for (int32_t i = 0; i < ElementCount(p); ++i) n += EGet(p, i, element_rec::type) == type;
    return n;
}

// Root, then one element of a type with two rules that make that type
// again: every newborn is grown in its own step and has two children, so
// one step would never end.
Plant DoublingChain() {
    PlantBuilder b;
    TestPlantParts parts;
    MakeTestPlant(b, &parts);
    b.elements.resize(static_cast<std::size_t>(b.elementSize));  // root only
    Put(ElementBytes(b, 0), element_rec::childCount, 0);
    ElementBytes(b, 0)[element_rec::ruleChildCounts] = 0;
    ElementTypeFields chain = DefaultElementTypeFields(b, parts.growthModel);
    chain.maxChildren = 5;
    chain.rules.push_back(DefaultChildRuleFields(b, 0, parts.placement));
    chain.rules.push_back(DefaultChildRuleFields(b, 0, parts.placement));
    const int32_t chainType = AppendElementType(b, chain);
    SetRuleChildType(b, chainType, 0, chainType);
    SetRuleChildType(b, chainType, 1, chainType);
    SetRuleChildType(b, parts.rootType, 0, chainType);
    ElementFields e;
    e.parent = 0;
    e.type = chainType;
    AppendElement(b, e);
    return Finish(b);
}

}  // namespace

TEST_CASE("newborns that give birth in their own step: one step makes at most kMaxBirthsPerStep") {
    Plant p = DoublingChain();
    RandomState r;
    GrowthStep(p, r, 1);
    CHECK(ElementCount(p) == 2 + kMaxBirthsPerStep);
    std::string reason;
    CHECK_MESSAGE(CheckTreeInvariants(p, &reason), reason);
    // Later steps go on, up to the element limit and no further.
    for (int step = 0; step < 6; ++step) GrowthStep(p, r, 1);
    CHECK(ElementCount(p) == kMaxElements);
    CHECK_MESSAGE(CheckTreeInvariants(p, &reason), reason);
}

TEST_CASE("a step whose deaths move the array again and again ends early and goes on next step") {
    // A binary tree stored depth first, so that its 512 leaves lie all
    // along the array; the leaves die at their first growth (water state
    // 1 below waterMin 2).  Each death moves the elements behind it, 16 KiB
    // each: all of them in one step would move some 4 GB.
    PlantBuilder b;
    TestPlantParts parts;
    MakeTestPlant(b, &parts, 16384);
    b.elements.resize(static_cast<std::size_t>(b.elementSize));
    Put(ElementBytes(b, 0), element_rec::childCount, 0);
    ElementBytes(b, 0)[element_rec::ruleChildCounts] = 0;
    GrowthModelFields dying = DefaultGrowthModelFields(b);
    dying.waterMin = 2.0;
    dying.appearance = parts.appearance;
    const int32_t leafType = AppendElementType(b, DefaultElementTypeFields(b, AppendGrowthModel(b, dying)));
    ElementTypeFields inner = DefaultElementTypeFields(b, parts.growthModel);
    inner.maxChildren = 2;
    inner.rules.push_back(DefaultChildRuleFields(b, leafType, parts.placement));
    inner.rules.push_back(DefaultChildRuleFields(b, leafType, parts.placement));
    const int32_t innerType = AppendElementType(b, inner);
    SetRuleChildType(b, parts.rootType, 0, innerType);
    constexpr int kDepth = 9;
    struct Pending {
        int32_t parent;
        uint8_t rule;
        int depth;
    };
    std::vector<Pending> todo{{0, 0, 0}};
    while (!todo.empty()) {
        const Pending t = todo.back();
        todo.pop_back();
        ElementFields e;
        e.parent = t.parent;
        e.rule = t.rule;
        e.type = t.depth == kDepth ? leafType : innerType;
        const int32_t at = AppendElement(b, e);
        if (t.depth < kDepth) {
            todo.push_back({at, 1, t.depth + 1});
            todo.push_back({at, 0, t.depth + 1});
        }
    }
    Plant p = Finish(b);
    const int32_t leaves = CountType(p, leafType);
    REQUIRE(leaves == 1 << kDepth);
    RandomState r;
    GrowthStep(p, r, 1);
    const int32_t afterOne = CountType(p, leafType);
    CHECK(afterOne > 0);
    CHECK(afterOne < leaves);
    std::string reason;
    CHECK_MESSAGE(CheckTreeInvariants(p, &reason), reason);
    GrowthStep(p, r, 1);
    CHECK(CountType(p, leafType) < afterOne);
    CHECK(CountType(p, innerType) == leaves - 1);
}
