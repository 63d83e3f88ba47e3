#include <doctest.h>

#include <cfloat>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <random>
#include <thread>

#include "core/growth/tree.h"
#include "core/plant/curve.h"
#include "core/plant/plant_file.h"
#include "tools/plantbuild/plant_builder.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

template <class T>
void Poke(std::vector<uint8_t>& file, std::size_t at, T v) {
    StoreAt(file.data() + at, v);
}

int32_t Load(const std::vector<uint8_t>& file, Plant& out, std::string* reason = nullptr) {
    return LoadPlantBytes(file, out, reason);
}

// A scratch folder removed at the end of the test.
struct TempDir {
    std::filesystem::path path;
    TempDir() {
        static int serial = 0;
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        path = std::filesystem::temp_directory_path() /
               ("vdx-core-" + std::to_string(stamp) + "-" + std::to_string(++serial));
        std::filesystem::create_directories(path);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string File(const char* name) const { return (path / name).string(); }
};

// A plant with a few of everything: a recursive branch type, two growth
// models, two placements, a repeating curve and a chain of elements.
std::vector<uint8_t> RichPlantFile(PlantBuilder& b) {
    TestPlantParts parts;
    MakeTestPlant(b, &parts);
    const int32_t season = AppendCurve(b, {{0, 0.5}, {182, 1.5}, {365, 0.5}}, 3.0, 0.0, 365.0);
    SetField(b, plant_rec::seasonByDay, MakeCurveRef(season));
    GrowthModelFields g = DefaultGrowthModelFields(b);
    g.appearance = parts.appearance;
    g.twistAxes = -5;
    const int32_t model2 = AppendGrowthModel(b, g);
    const int32_t place2 = AppendPlacement(b, PlacementFields{.orientSelector = 1});
    ElementTypeFields branch = DefaultElementTypeFields(b, model2);
    branch.maxChildren = 3;
    branch.rules.push_back(DefaultChildRuleFields(b, 0, place2));           // patched to itself below
    branch.rules.push_back(DefaultChildRuleFields(b, parts.stemType, parts.placement));
    const int32_t branchType = AppendElementType(b, branch);
    SetRuleChildType(b, branchType, 0, branchType);
    ElementFields e;  // a branch chain off the root (rule 0 of the root type)
    e.parent = 0;
    e.type = branchType;
    const int32_t b1 = AppendElement(b, e);
    ElementFields e2;
    e2.parent = b1;
    e2.rule = 0;
    e2.type = branchType;
    e2.orientRef = b1;
    e2.twistRef = 0;
    const int32_t b2 = AppendElement(b, e2);
    ElementFields e3;
    e3.parent = b2;
    e3.rule = 1;
    e3.type = parts.stemType;
    e3.orientRef = b1;
    e3.twistRef = b2;
    AppendElement(b, e3);
    return BuildPlantFile(b);
}

}  // namespace

TEST_CASE("The test plant loads: capacity = elementCount, one zero slot after the elements") {
    std::vector<uint8_t> file = MakeTestPlantFile();
    Poke<int32_t>(file, plant_rec::capacity.offset, 1234);  // whatever the file holds is replaced
    Plant p;
    std::string why;
    REQUIRE(Load(file, p, &why) == kLoadOk);
    CHECK(why.empty());
    CHECK(ElementCount(p) == 2);
    CHECK(Get(p, plant_rec::capacity) == 2);
    CHECK(p.record.size() == static_cast<std::size_t>(Get(p, plant_rec::headerSize)));
    REQUIRE(p.elements.size() == 3u * static_cast<std::size_t>(ElementSize(p)));
    for (int32_t i = 0; i < ElementSize(p); ++i) CHECK(ElementAt(p, 2)[i] == 0);
    CHECK(CheckTreeInvariants(p));
}

TEST_CASE("A plant with elementCount 0 loads with one zero slot") {
    PlantBuilder b;
    MakeTestPlant(b);
    b.elements.clear();
    const std::vector<uint8_t> file = BuildPlantFile(b);
    Plant p;
    std::string why;
    REQUIRE(Load(file, p, &why) == kLoadOk);
    CHECK(ElementCount(p) == 0);
    CHECK(Get(p, plant_rec::capacity) == 0);
    REQUIRE(p.elements.size() == static_cast<std::size_t>(ElementSize(p)));
    CHECK(std::all_of(p.elements.begin(), p.elements.end(), [](uint8_t v) { return v == 0; }));
}

TEST_CASE("Load then serialise differs at most in capacity and the rectangle") {
    PlantBuilder b;
    std::vector<uint8_t> file = RichPlantFile(b);
    // Fill the icon, reserved and unused bytes with a pattern that must survive.
    for (std::size_t i = 0; i < plant_rec::iconSize; ++i) file[i] = static_cast<uint8_t>(i * 7 + 3);
    for (std::size_t i = 0; i < plant_rec::reserved1Size; ++i) file[plant_rec::reserved1 + i] = static_cast<uint8_t>(0xA0 + i);
    for (std::size_t i = 0; i < plant_rec::reserved2Size; ++i) file[plant_rec::reserved2 + i] = static_cast<uint8_t>(0xB0 + i);
    for (std::size_t i = 0; i < plant_rec::reserved3Size; ++i) file[plant_rec::reserved3 + i] = static_cast<uint8_t>(i);
    for (std::size_t at : {2316u, 2628u, 3564u}) {
        for (std::size_t i = 0; i < 4; ++i) file[at + i] = static_cast<uint8_t>(0xC0 + i);
    }
    Poke<int32_t>(file, plant_rec::capacity.offset, 77);

    Plant p;
    std::string why;
    REQUIRE_MESSAGE(Load(file, p, &why) == kLoadOk, why);
    std::vector<uint8_t> again = SerializePlant(p);
    REQUIRE(again.size() == file.size());
    for (std::size_t i = 0; i < file.size(); ++i) {
        if (i >= plant_rec::capacity.offset && i < plant_rec::capacity.end) continue;
        if (i >= plant_rec::rectLeft.offset && i < plant_rec::rectBottom.end) continue;
        if (again[i] != file[i]) {
            FAIL_CHECK("byte " << i << " changed");
            break;
        }
    }
    CHECK(Get(again.data(), plant_rec::capacity) == ElementCount(p));

    // Through the disk, with the rectangle stored and several tree changes
    // and saves in between: reserved and unused bytes stay as they were.
    TempDir dir;
    const std::string path = dir.File("ROUND.PLT");
    StorePlantRect(p, 100, 50, 300, 450, 1000, 500);
    CHECK(Get(p, plant_rec::rectLeft) == 0.1);
    CHECK(Get(p, plant_rec::rectTop) == 0.1);
    CHECK(Get(p, plant_rec::rectRight) == 0.3);
    CHECK(Get(p, plant_rec::rectBottom) == 0.9);
    for (int round = 0; round < 3; ++round) {
        const int32_t child = AddChild(p, 0, 0);
        REQUIRE(child > 0);
        Put(ElementAt(p, child), element_rec::type, Get(ElementAt(p, 1), element_rec::type));
        REQUIRE(SavePlantToPath(path, p) == kSaveOk);
        Plant q;
        REQUIRE_MESSAGE(LoadPlantFromPath(path, q, &why) == kLoadOk, why);
        p = std::move(q);
    }
    RemoveElement(p, 1);
    REQUIRE(SavePlantToPath(path, p) == kSaveOk);
    std::vector<uint8_t> disk;
    REQUIRE(ReadWholeFile(path, disk));
    auto same = [&](std::size_t at, std::size_t n) {
        return std::equal(disk.begin() + static_cast<std::ptrdiff_t>(at),
                          disk.begin() + static_cast<std::ptrdiff_t>(at + n),
                          file.begin() + static_cast<std::ptrdiff_t>(at));
    };
    CHECK(same(0, plant_rec::iconSize));
    CHECK(same(plant_rec::reserved1, plant_rec::reserved1Size));
    CHECK(same(plant_rec::reserved2, plant_rec::reserved2Size));
    CHECK(same(plant_rec::reserved3, plant_rec::reserved3Size));
    CHECK(same(2316, 4));
    CHECK(same(2628, 4));
    CHECK(same(3564, 4));
    CHECK(same(plant_rec::fixedEnd, static_cast<std::size_t>(Get(file.data(), plant_rec::headerSize)) - plant_rec::fixedEnd));
    CHECK(Get(disk.data(), plant_rec::rectBottom) == 0.9);
    CHECK(!std::filesystem::exists(path + ".new"));
}

TEST_CASE("Short files fail with the code of the read that came up short") {
    const std::vector<uint8_t> good = MakeTestPlantFile();
    const int32_t headerSize = Get(good.data(), plant_rec::headerSize);
    struct Case {
        std::size_t length;
        int32_t code;
    };
    const Case cases[] = {
        {0, kLoadShortFixed},
        {100, kLoadShortFixed},
        {plant_rec::fixedEnd - 1, kLoadShortFixed},
        {plant_rec::fixedEnd, kLoadShortRecord},
        {static_cast<std::size_t>(headerSize) - 1, kLoadShortRecord},
        {static_cast<std::size_t>(headerSize), kLoadShortElements},
        {good.size() - 1, kLoadShortElements},
        {good.size(), kLoadOk},
    };
    for (const Case& c : cases) {
        CAPTURE(c.length);
        std::vector<uint8_t> file(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(c.length));
        Plant p;
        std::string why;
        CHECK(Load(file, p, &why) == c.code);
        if (c.code != kLoadOk) {
            CHECK(!why.empty());
            CHECK(p.record.empty());  // nothing is handed out on failure
        }
    }
}

TEST_CASE("Absurd sizes are refused before anything is allocated") {
    const std::vector<uint8_t> good = MakeTestPlantFile();
    struct Case {
        const char* what;
        std::size_t at;
        int32_t value;
        int32_t code;
    };
    const Case cases[] = {
        {"headerSize negative", plant_rec::headerSize.offset, -8, kLoadNoRecordMem},
        {"headerSize INT32_MIN", plant_rec::headerSize.offset, INT32_MIN, kLoadNoRecordMem},
        {"headerSize huge", plant_rec::headerSize.offset, INT32_MAX, kLoadShortRecord},
        {"headerSize below the fixed fields", plant_rec::headerSize.offset, 3000, kLoadInconsistent},
        {"elementCount huge", plant_rec::elementCount.offset, INT32_MAX, kLoadShortElements},
        {"elementCount negative", plant_rec::elementCount.offset, -1, kLoadNoElementMem},
        {"elementSize negative", plant_rec::elementSize.offset, -320, kLoadNoElementMem},
        {"elementSize huge", plant_rec::elementSize.offset, INT32_MAX, kLoadNoElementMem},
        {"elementSize too big for the file", plant_rec::elementSize.offset, 60000, kLoadShortElements},
        {"elementSize too small", plant_rec::elementSize.offset, 100, kLoadInconsistent},
        {"elementSize zero", plant_rec::elementSize.offset, 0, kLoadInconsistent},
    };
    for (const Case& c : cases) {
        CAPTURE(c.what);
        std::vector<uint8_t> file = good;
        Poke(file, c.at, c.value);
        Plant p;
        std::string why;
        CHECK(Load(file, p, &why) == c.code);
        CHECK(!why.empty());
    }
    // elementSize huge with no elements: one slot would still be huge.
    std::vector<uint8_t> file = good;
    Poke<int32_t>(file, plant_rec::elementCount.offset, 0);
    Poke<int32_t>(file, plant_rec::elementSize.offset, 1 << 30);
    Plant p;
    CHECK(Load(file, p) == kLoadNoElementMem);
}

TEST_CASE("Inconsistent contents are refused with code 7 and a reason") {
    struct Case {
        const char* what;
        std::function<void(PlantBuilder&, const TestPlantParts&)> spoil;
        const char* reasonPart;
    };
    const Case cases[] = {
        {"zero step period", [](PlantBuilder& b, const TestPlantParts&) { SetField(b, plant_rec::stepPeriod, 0); },
         "stepPeriod"},
        {"negative step period", [](PlantBuilder& b, const TestPlantParts&) { SetField(b, plant_rec::stepPeriod, -60); },
         "stepPeriod"},
        {"fixed curve outside the record",
         [](PlantBuilder& b, const TestPlantParts&) { SetField(b, plant_rec::growthByLight, MakeCurveRef(99999)); },
         "growth_by_light"},
        {"fixed curve negative offset",
         [](PlantBuilder& b, const TestPlantParts&) { SetField(b, plant_rec::seasonByDay, MakeCurveRef(-16)); },
         "season_by_day"},
        {"curve inside the fixed fields",
         [](PlantBuilder& b, const TestPlantParts&) { SetField(b, plant_rec::waterEffectByLevel, MakeCurveRef(2520)); },
         "water_effect_by_level"},
        {"curve with no points",
         [](PlantBuilder& b, const TestPlantParts&) {
             const int32_t c = AppendCurve(b, std::span<const CurvePoint>());
             SetField(b, plant_rec::growthByTemperature, MakeCurveRef(c));
         },
         "point count"},
        {"curve with NaN points",
         [](PlantBuilder& b, const TestPlantParts&) {
             const int32_t c = AppendConstantCurve(b, 1.0);
             PutAt(b, c, Field<double, 0>{}, std::numeric_limits<double>::quiet_NaN());
             SetField(b, plant_rec::growthByTemperature, MakeCurveRef(c));
         },
         "point count"},
        {"curve with infinite points",
         [](PlantBuilder& b, const TestPlantParts&) {
             const int32_t c = AppendConstantCurve(b, 1.0);
             PutAt(b, c, Field<double, 0>{}, std::numeric_limits<double>::infinity());
             SetField(b, plant_rec::growthByTemperature, MakeCurveRef(c));
         },
         "point count"},
        {"curve with too many points",
         [](PlantBuilder& b, const TestPlantParts&) {
             const int32_t c = AppendConstantCurve(b, 1.0);
             PutAt(b, c, Field<double, 0>{}, 1e9);
             SetField(b, plant_rec::growthByTemperature, MakeCurveRef(c));
         },
         "runs past"},
        {"curve header past the end",
         [](PlantBuilder& b, const TestPlantParts&) {
             SetField(b, plant_rec::growthByTemperature, MakeCurveRef(static_cast<int32_t>(b.record.size()) - 16));
         },
         "outside"},
        {"element type outside",
         [](PlantBuilder& b, const TestPlantParts&) { Put(ElementBytes(b, 1), element_rec::type, 99999); },
         "element 1: type offset 99999 outside"},
        {"element type in the icon",
         [](PlantBuilder& b, const TestPlantParts&) { Put(ElementBytes(b, 1), element_rec::type, 100); }, "element 1"},
        {"type's rules past the end",
         [](PlantBuilder& b, const TestPlantParts&) {
             const int32_t at = AppendElementType(b, DefaultElementTypeFields(b, 0));
             PutAt(b, at, element_type_rec::ruleCount, uint8_t{5});
             Put(ElementBytes(b, 1), element_rec::type, at);
         },
         "child rules run past"},
        {"more rules than counters",
         [](PlantBuilder& b, const TestPlantParts& t) {
             ElementTypeFields s = DefaultElementTypeFields(b, t.growthModel);
             for (int i = 0; i < 20; ++i) s.rules.push_back(DefaultChildRuleFields(b, t.stemType, t.placement));
             Put(ElementBytes(b, 1), element_rec::type, AppendElementType(b, s));
         },
         "counters"},
        {"growth model outside",
         [](PlantBuilder& b, const TestPlantParts& t) { SetTypeGrowthModel(b, t.stemType, 1 << 30); },
         "growth model"},
        {"growth model curve outside",
         [](PlantBuilder& b, const TestPlantParts& t) { PutAt(b, t.growthModel, growth_model_rec::adaptByGrowth, MakeCurveRef(5)); },
         "adapt_by_growth"},
        {"twistAxes beyond 5",
         [](PlantBuilder& b, const TestPlantParts& t) { PutAt(b, t.growthModel, growth_model_rec::twistAxes, int32_t{6}); },
         "twistAxes"},
        {"twistAxes INT32_MIN",
         [](PlantBuilder& b, const TestPlantParts& t) { PutAt(b, t.growthModel, growth_model_rec::twistAxes, INT32_MIN); },
         "twistAxes"},
        {"extent curve outside",
         [](PlantBuilder& b, const TestPlantParts& t) { PutAt(b, t.stemType, element_type_rec::extentZByGrowth, MakeCurveRef(0)); },
         "extent_z"},
        {"placement outside",
         [](PlantBuilder& b, const TestPlantParts& t) { SetRulePlacement(b, t.rootType, 0, -4); }, "placement"},
        {"birth curve outside",
         [](PlantBuilder& b, const TestPlantParts& t) {
             PutAt(b, RuleOffset(t.rootType, 0), child_rule_rec::birthByGrowth, MakeCurveRef(1 << 20));
         },
         "rule 0 birth"},
        {"child type outside, reached only through a rule",
         [](PlantBuilder& b, const TestPlantParts& t) { SetRuleChildType(b, t.rootType, 0, 123456); },
         "element type at 123456"},
        {"child type of a child type broken",
         [](PlantBuilder& b, const TestPlantParts& t) {
             ElementTypeFields mid = DefaultElementTypeFields(b, t.growthModel);
             mid.rules.push_back(DefaultChildRuleFields(b, 1 << 24, t.placement));
             SetRuleChildType(b, t.rootType, 0, AppendElementType(b, mid));
         },
         "outside"},
        {"root parent not -1", [](PlantBuilder& b, const TestPlantParts&) { Put(ElementBytes(b, 0), element_rec::parent, 0); },
         "element 0"},
        {"parent not earlier", [](PlantBuilder& b, const TestPlantParts&) { Put(ElementBytes(b, 1), element_rec::parent, 1); },
         "element 1: parent"},
        {"parent negative", [](PlantBuilder& b, const TestPlantParts&) { Put(ElementBytes(b, 1), element_rec::parent, -1); },
         "element 1: parent"},
        {"orientRef not an ancestor",
         [](PlantBuilder& b, const TestPlantParts& t) {
             AppendElement(b, ElementFields{.parent = 0, .type = t.stemType, .orientRef = 1});
         },
         "element 2: orientRef"},
        {"twistRef negative",
         [](PlantBuilder& b, const TestPlantParts&) { Put(ElementBytes(b, 1), element_rec::twistRef, -1); },
         "element 1: twistRef"},
        {"twistRef self", [](PlantBuilder& b, const TestPlantParts&) { Put(ElementBytes(b, 1), element_rec::twistRef, 1); },
         "element 1: twistRef"},
        {"root with an orientRef", [](PlantBuilder& b, const TestPlantParts&) { Put(ElementBytes(b, 0), element_rec::orientRef, 1); },
         "element 0: orientRef"},
        {"rule beyond the parent's rules",
         [](PlantBuilder& b, const TestPlantParts&) { Put(ElementBytes(b, 1), element_rec::rule, uint8_t{1}); },
         "element 1: rule 1"},
        {"child of a type without rules",
         [](PlantBuilder& b, const TestPlantParts& t) {
             AppendElement(b, ElementFields{.parent = 1, .type = t.stemType});
         },
         "element 2: rule 0"},
    };
    for (const Case& c : cases) {
        CAPTURE(c.what);
        PlantBuilder b;
        TestPlantParts parts;
        MakeTestPlant(b, &parts);
        c.spoil(b, parts);
        const std::vector<uint8_t> file = BuildPlantFile(b);
        Plant p;
        std::string why;
        CHECK(Load(file, p, &why) == kLoadInconsistent);
        CHECK_MESSAGE(why.find(c.reasonPart) != std::string::npos, why);
        CHECK(p.record.empty());
    }
}

TEST_CASE("Recursive and shared species records are accepted") {
    PlantBuilder b;
    std::vector<uint8_t> file = RichPlantFile(b);
    Plant p;
    std::string why;
    CHECK_MESSAGE(Load(file, p, &why) == kLoadOk, why);
    CHECK(ValidatePlant(p));
    CHECK(CheckTreeInvariants(p, &why));
}

TEST_CASE("ValidCurveRef") {
    PlantBuilder b;
    InitPlantBuilder(b);
    const int32_t c = AppendCurve(b, {{0, 0}, {1, 1}, {2, 0}});
    Plant p = BuildPlant(b);
    CHECK(ValidCurveRef(p, MakeCurveRef(c)));
    CHECK(ValidCurveRef(p, MakeCurveRef(b.oneCurve)));
    CHECK_FALSE(ValidCurveRef(p, MakeCurveRef(c + 8)));  // pointCount read from the repeat count 0
    CHECK_FALSE(ValidCurveRef(p, MakeCurveRef(static_cast<int32_t>(p.record.size()))));
    CHECK_FALSE(ValidCurveRef(p, MakeCurveRef(INT32_MAX)));
    CHECK_FALSE(ValidCurveRef(p, MakeCurveRef(INT32_MIN)));
    CHECK_FALSE(ValidCurveRef(p, MakeCurveRef(0)));
}

TEST_CASE("Random damage to a valid file never escapes the checks") {
    PlantBuilder b;
    const std::vector<uint8_t> good = RichPlantFile(b);
    std::mt19937 rng(12345);
    int loaded = 0;
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> file = good;
        const int hits = 1 + static_cast<int>(rng() % 4);
        for (int h = 0; h < hits; ++h) {
            // Mostly the fixed fields, species area and element headers.
            const std::size_t at = plant_rec::iconSize + rng() % (file.size() - plant_rec::iconSize);
            file[at] = static_cast<uint8_t>(rng());
        }
        if (rng() % 8 == 0) file.resize(rng() % file.size());
        Plant p;
        if (Load(file, p) != kLoadOk) continue;
        ++loaded;
        // Whatever loaded is safe to evaluate and to change.
        for (std::size_t off : {plant_rec::waterUseByCount.offset, plant_rec::seasonByDay.offset, plant_rec::growthByLight.offset}) {
            (void)EvalCurve(p, LoadAt<CurveRef>(p.record.data() + off), 3.0);
        }
        if (ElementCount(p) > 0) {
            const int32_t child = AddChild(p, 0, 0);
            if (child > 0) RemoveElement(p, child);
            if (ElementCount(p) > 1) RemoveElement(p, 1);
        }
    }
    CHECK(loaded > 0);
}

TEST_CASE("Plant files on disk") {
    TempDir dir;
    const std::string path = dir.File("GARDEN.PLT");
    Plant p;
    std::string why;
    CHECK(LoadPlantFromPath(dir.File("MISSING.PLT"), p, &why) == kLoadMissing);
    CHECK(!why.empty());

    const std::vector<uint8_t> file = MakeTestPlantFile();
    REQUIRE(WriteFileReplacing(path, file) == kSaveOk);
    REQUIRE(LoadPlantFromPath(path, p, &why) == kLoadOk);
    CHECK(ElementCount(p) == 2);

    std::vector<uint8_t> shortFile(file.begin(), file.begin() + 2000);
    REQUIRE(WriteFileReplacing(path, shortFile) == kSaveOk);  // replaces the longer file
    Plant q;
    CHECK(LoadPlantFromPath(path, q, &why) == kLoadShortFixed);

    REQUIRE(SavePlantToPath(path, p) == kSaveOk);
    std::vector<uint8_t> back;
    REQUIRE(ReadWholeFile(path, back));
    CHECK(back == SerializePlant(p));
    CHECK(!std::filesystem::exists(path + ".new"));

    // A plant that would not load again is not written over the good file.
    Plant broken = p;
    Put(ElementAt(broken, 1), element_rec::growth, std::numeric_limits<double>::quiet_NaN());
    CHECK(SavePlantToPath(path, broken) == kSaveWriteFailed);
    REQUIRE(ReadWholeFile(path, back));
    CHECK(back == SerializePlant(p));
    CHECK(!std::filesystem::exists(path + ".new"));

    CHECK(SavePlantToPath(dir.File("no-such-folder/X.PLT"), p) == kSaveCannotCreate);
    CHECK_FALSE(ReadWholeFile(dir.File("MISSING.PLT"), back));
}

TEST_CASE("A save repairs what the loader repairs, and names no file call when it cannot") {
    TempDir dir;
    const std::string path = dir.File("REPAIR.PLT");
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    const Plant good = MakeTestPlantLoaded();
    Plant p = good;
    Put(p, plant_rec::waterEffect, nan);
    Put(p, plant_rec::fertilizerLevel, -inf);
    Put(ElementAt(p, 1), element_rec::localDirection, Vec3{nan, 0, 1});
    FileFailure failure{FileCall::write, 5};
    REQUIRE(SavePlantToPath(path, p, &failure) == kSaveOk);
    Plant back;
    std::string why;
    REQUIRE_MESSAGE(LoadPlantFromPath(path, back, &why) == kLoadOk, why);
    CHECK(Get(back, plant_rec::waterEffect) == EvalCurve(RecordBase(back), Get(back, plant_rec::waterEffectByLevel),
                                                  Get(back, plant_rec::waterLevel)));
    CHECK(Get(back, plant_rec::fertilizerLevel) == -DBL_MAX);
    const Vec3 d = Get(ElementAt(back, 1), element_rec::localDirection);
    CHECK((d.x == 0 && d.y == 0 && d.z == 1));
    // Growth's own state past repair: refused, and no file call is blamed.
    Plant broken = good;
    Put(ElementAt(broken, 1), element_rec::waterState, nan);
    failure = FileFailure{FileCall::write, 5};
    CHECK(SavePlantToPath(path, broken, &failure) == kSaveWriteFailed);
    CHECK(failure.call == FileCall::none);
    CHECK(PreparePlantForSave(p));
    CHECK_FALSE(PreparePlantForSave(broken));
}

TEST_CASE("Loading repairs the values every step works out again, and leaves finite ones alone") {
    static constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    static constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        void (*spoil)(std::vector<uint8_t>& file, std::size_t element1);
        void (*check)(const Plant& p);
    };
    const Case cases[] = {
        {"water level NaN: the ideal",
         [](std::vector<uint8_t>& f, std::size_t) { StoreAt(f.data() + plant_rec::waterLevel.offset, nan); },
         [](const Plant& p) { CHECK(Get(p, plant_rec::waterLevel) == Get(p, plant_rec::idealWater)); }},
        {"fertilizer level +inf: the largest double",
         [](std::vector<uint8_t>& f, std::size_t) { StoreAt(f.data() + plant_rec::fertilizerLevel.offset, inf); },
         [](const Plant& p) { CHECK(Get(p, plant_rec::fertilizerLevel) == DBL_MAX); }},
        {"effects: the curves at the levels",
         [](std::vector<uint8_t>& f, std::size_t) {
             StoreAt(f.data() + plant_rec::waterEffect.offset, -inf);
             StoreAt(f.data() + plant_rec::fertilizerEffect.offset, nan);
         },
         [](const Plant& p) {
             const uint8_t* base = RecordBase(p);
             CHECK(Get(p, plant_rec::waterEffect) == EvalCurve(base, Get(p, plant_rec::waterEffectByLevel), Get(p, plant_rec::waterLevel)));
             CHECK(Get(p, plant_rec::fertilizerEffect) ==
                   EvalCurve(base, Get(p, plant_rec::fertilizerEffectByLevel), Get(p, plant_rec::fertilizerLevel)));
         }},
        {"side NaN: a unit perpendicular of the direction",
         [](std::vector<uint8_t>& f, std::size_t e1) {
             StoreAt(f.data() + e1 + element_rec::localSide.offset, Vec3{nan, nan, nan});
             StoreAt(f.data() + e1 + element_rec::localDirection.offset, Vec3{0, 0, 2});
         },
         [](const Plant& p) {
             const Vec3 s = Get(ElementAt(p, 1), element_rec::localSide), d = Get(ElementAt(p, 1), element_rec::localDirection);
             CHECK((d.x == 0 && d.y == 0 && d.z == 1));  // normalised
             CHECK(s.x * d.x + s.y * d.y + s.z * d.z == 0.0);
             CHECK(s.x * s.x + s.y * s.y + s.z * s.z == doctest::Approx(1.0));
         }},
    };
    const std::vector<uint8_t> good = MakeTestPlantFile();
    const std::size_t header = static_cast<std::size_t>(LoadAt<int32_t>(good.data() + plant_rec::headerSize.offset));
    const std::size_t esize = static_cast<std::size_t>(LoadAt<int32_t>(good.data() + plant_rec::elementSize.offset));
    for (const Case& c : cases) {
        CAPTURE(c.name);
        std::vector<uint8_t> file = good;
        c.spoil(file, header + esize);
        Plant p;
        std::string why;
        REQUIRE_MESSAGE(LoadPlantBytes(file, p, &why) == kLoadOk, why);
        c.check(p);
    }
    // A plant with nothing to repair comes back byte for byte.
    Plant p;
    REQUIRE(LoadPlantBytes(good, p) == kLoadOk);
    std::vector<uint8_t> back = SerializePlant(p);
    StoreAt<int32_t>(back.data() + plant_rec::capacity.offset, LoadAt<int32_t>(good.data() + plant_rec::capacity.offset));
    CHECK(back == good);
}

#ifdef _WIN32
TEST_CASE("A plant file held open by another writer for a while still loads") {
    TempDir dir;
    const std::string path = dir.File("BUSY.PLT");
    REQUIRE(WriteFileReplacing(path, MakeTestPlantFile()) == kSaveOk);
    HANDLE busy = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    REQUIRE(busy != INVALID_HANDLE_VALUE);
    std::thread release([busy] {
        Sleep(1200);
        CloseHandle(busy);
    });
    const DWORD start = GetTickCount();
    Plant p;
    std::string why;
    CHECK(LoadPlantFromPath(path, p, &why) == kLoadOk);
    const DWORD took = GetTickCount() - start;
    release.join();
    CHECK(took >= 1000);  // it had to wait for the writer
    CHECK(ElementCount(p) == 2);
}
#endif
