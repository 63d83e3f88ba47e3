// Element geometry: extents, base points, carried frames, twist and droop,
// and the once-per-step refresh.
#include "tests/core/growth/growth_fixtures.h"

namespace {

constexpr double kTol = 1e-12;

double Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The stem of the test plant with a given local direction and side, its
// droop and twist curves set; returns the plant after one refresh.
struct FrameCase {
    Vec3 localDirection{0, 0, 1};
    Vec3 localSide{0, 1, 0};
    double droop = 1.0;
    double twist = 0.0;
    int32_t twistMode = 0;
    int32_t twistAxes = 0;
};

Plant StemFrame(const FrameCase& c) {
    PlantBuilder b;
    TestPlantParts parts;
    MakeTestPlant(b, &parts);
    PutAt(b, parts.growthModel, growth_model_rec::droopByWater, MakeCurveRef(AppendConstantCurve(b, c.droop)));
    PutAt(b, parts.growthModel, growth_model_rec::twistByGrowth, MakeCurveRef(AppendConstantCurve(b, c.twist)));
    PutAt(b, parts.growthModel, growth_model_rec::twistMode, c.twistMode);
    PutAt(b, parts.growthModel, growth_model_rec::twistAxes, c.twistAxes);
    Put(ElementBytes(b, 1), element_rec::localDirection, c.localDirection);
    Put(ElementBytes(b, 1), element_rec::localSide, c.localSide);
    Plant p = Finish(b);
    UpdateGeometry(p);
    return p;
}

void CheckFrameIsOrthonormal(const Plant& p, int32_t i) {
    Vec3 x = EGet(p, i, element_rec::axisX), y = EGet(p, i, element_rec::axisY), z = EGet(p, i, element_rec::axisZ);
    CHECK(Near(Dot(x, x), 1.0, kTol));
    CHECK(Near(Dot(y, y), 1.0, kTol));
    CHECK(Near(Dot(z, z), 1.0, kTol));
    CHECK(Near(Dot(x, y), 0.0, kTol));
    CHECK(Near(Dot(y, z), 0.0, kTol));
}

}  // namespace

TEST_CASE("geometry: extents from the size curves, wilting and the random scales") {
    PlantBuilder b;
    TestPlantParts parts;
    MakeTestPlant(b, &parts);
    PutAt(b, parts.stemType, element_type_rec::extentXByGrowth, MakeCurveRef(AppendCurve(b, {{0, 0}, {10, 4}})));
    PutAt(b, parts.stemType, element_type_rec::extentYByGrowth, MakeCurveRef(AppendConstantCurve(b, 3.0)));
    PutAt(b, parts.stemType, element_type_rec::extentZByGrowth, MakeCurveRef(AppendConstantCurve(b, 4.0)));
    PutAt(b, parts.growthModel, growth_model_rec::extentByWater, MakeCurveRef(AppendCurve(b, {{0, 0}, {2, 1}})));
    uint8_t* e = ElementBytes(b, 1);
    Put(e, element_rec::growth, 5.0);
    Put(e, element_rec::waterState, 1.0);  // wilt 0.5
    Put(e, element_rec::scaleXY, 1.5);
    Put(e, element_rec::scaleZ, 2.5);
    Plant p = Finish(b);
    UpdateGeometry(p);
    CHECK(EGet(p, 1, element_rec::extentX) == 2.0 * 0.5 * 1.5);
    CHECK(EGet(p, 1, element_rec::extentY) == 3.0 * 0.5 * 1.5);
    CHECK(EGet(p, 1, element_rec::extentZ) == 4.0 * 2.5 * 0.5);
}

TEST_CASE("geometry: extents multiply in the order curve, wilt, scale (z: curve, scale, wilt)") {
    // Values for which the two orders of the products round differently.
    const double size = 2.19, wilt = 2.84, scale = 0.76;
    REQUIRE(size * wilt * scale != size * scale * wilt);
    PlantBuilder b;
    TestPlantParts parts;
    MakeTestPlant(b, &parts);
    int32_t sizeCurve = AppendConstantCurve(b, size);
    PutAt(b, parts.stemType, element_type_rec::extentXByGrowth, MakeCurveRef(sizeCurve));
    PutAt(b, parts.stemType, element_type_rec::extentYByGrowth, MakeCurveRef(sizeCurve));
    PutAt(b, parts.stemType, element_type_rec::extentZByGrowth, MakeCurveRef(sizeCurve));
    PutAt(b, parts.growthModel, growth_model_rec::extentByWater, MakeCurveRef(AppendConstantCurve(b, wilt)));
    Put(ElementBytes(b, 1), element_rec::scaleXY, scale);
    Put(ElementBytes(b, 1), element_rec::scaleZ, scale);
    Plant p = Finish(b);
    UpdateGeometry(p);
    CHECK(EGet(p, 1, element_rec::extentX) == size * wilt * scale);
    CHECK(EGet(p, 1, element_rec::extentY) == size * wilt * scale);
    CHECK(EGet(p, 1, element_rec::extentZ) == size * scale * wilt);
}

TEST_CASE("geometry: the base point sits on the parent, at its tip for (0, 0, 1)") {
    BranchPlant bp;
    MakeBranchPlant(bp);
    PlantBuilder& b = bp.b;
    // The stem is 3 long and leans along the root's x axis.
    PutAt(b, bp.stemType, element_type_rec::extentZByGrowth, MakeCurveRef(AppendConstantCurve(b, 3.0)));
    Put(ElementBytes(b, 0), element_rec::position, Vec3{1, 2, 3});
    Put(ElementBytes(b, 1), element_rec::localDirection, Vec3{1, 0, 0});
    Put(ElementBytes(b, 1), element_rec::localSide, Vec3{0, 1, 0});
    ElementFields tip;
    tip.parent = 1;
    tip.type = bp.leafType;
    tip.attachment = Vec3{0, 0, 1};
    AppendElement(b, tip, false);
    ElementFields side = tip;
    side.attachment = Vec3{0.5, 0, 0.5};
    AppendElement(b, side, false);
    Put(ElementBytes(b, 1), element_rec::childCount, 2);
    ElementBytes(b, 1)[element_rec::ruleChildCounts] = 2;
    PutAt(b, RuleOffset(bp.stemType, 0), child_rule_rec::maxCount, uint8_t{2});
    Plant p = Finish(b);
    UpdateGeometry(p);
    // The root's extents are 0, so the stem stands on the root's base point.
    CHECK(NearVec(EGet(p, 1, element_rec::position), Vec3{1, 2, 3}, 0.0));
    CHECK(NearVec(EGet(p, 2, element_rec::position), Vec3{4, 2, 3}, kTol));
    // x of the stem's frame is side x direction = (0, 0, 1) for this stem;
    // half its x extent (1) up, half its length along root x.
    CHECK(NearVec(EGet(p, 1, element_rec::axisX), Vec3{0, 0, -1}, kTol));
    CHECK(NearVec(EGet(p, 3, element_rec::position), Vec3{1 + 1.5, 2, 3 - 0.5}, kTol));
}

TEST_CASE("geometry: with zero extents children sit at the parent's base point") {
    BranchPlant bp;
    MakeBranchPlant(bp);
    PlantBuilder& b = bp.b;
    int32_t grows = AppendCurve(b, {{0, 0}, {10, 10}});
    PutAt(b, bp.stemType, element_type_rec::extentXByGrowth, MakeCurveRef(grows));
    PutAt(b, bp.stemType, element_type_rec::extentYByGrowth, MakeCurveRef(grows));
    PutAt(b, bp.stemType, element_type_rec::extentZByGrowth, MakeCurveRef(grows));
    Put(ElementBytes(b, 0), element_rec::position, Vec3{0.5, -1, 2});
    ElementFields leaf;
    leaf.parent = 1;
    leaf.type = bp.leafType;
    leaf.attachment = Vec3{0.3, -0.5, 1};
    AppendElement(b, leaf);
    Plant p = Finish(b);
    UpdateGeometry(p);
    CHECK(EGet(p, 1, element_rec::extentX) == 0.0);
    CHECK(EGet(p, 1, element_rec::extentZ) == 0.0);
    CHECK(NearVec(EGet(p, 2, element_rec::position), Vec3{0.5, -1, 2}, 0.0));
}

TEST_CASE("geometry: droop 1 leaves the carried direction untouched") {
    FrameCase c;
    c.localDirection = Vec3{0.6, 0, 0.8};
    c.localSide = Vec3{0, 1, 0};
    Plant p = StemFrame(c);
    CHECK(NearVec(EGet(p, 1, element_rec::axisZ), Vec3{0.6, 0, 0.8}, 1e-15));
    CHECK(NearVec(EGet(p, 1, element_rec::axisY), Vec3{0, 1, 0}, 1e-15));
    CheckFrameIsOrthonormal(p, 1);
}

TEST_CASE("geometry: droop scales the angle from straight down, in the vertical plane") {
    const double h = std::sqrt(0.5);
    const double pi = 3.14159265358979323846;
    struct Case {
        Vec3 direction;
        double droop;
        Vec3 expected;
    };
    const Case cases[] = {
        // horizontal along the root's x axis, halved: 45 degrees below
        {{1, 0, 0}, 0.5, {h, 0, -h}},
        // 30 degrees from straight up is 150 from down: 75 from down
        {{0.5, 0, std::sqrt(0.75)}, 0.5, {std::sin(75 * pi / 180), 0, -std::cos(75 * pi / 180)}},
        // along the root's y axis, pulled fully down
        {{0, 1, 0}, 0.0, {0, 0, -1}},
        // above 1 the element rises: 90 degrees from down times 1.5
        {{0, -1, 0}, 1.5, {0, -h, h}},
    };
    for (const Case& c : cases) {
        CAPTURE(c.droop);
        FrameCase f;
        f.localDirection = c.direction;
        f.localSide = std::fabs(c.direction.y) > 0.5 ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
        f.droop = c.droop;
        Plant p = StemFrame(f);
        CHECK(NearVec(EGet(p, 1, element_rec::axisZ), c.expected, kTol));
        CheckFrameIsOrthonormal(p, 1);
    }
}

TEST_CASE("geometry: twist mode 1 about the own direction rolls the side vector") {
    for (Vec3 dir : {Vec3{0, 0, 1}, Vec3{0.6, 0, 0.8}}) {
        CAPTURE(dir.x);
        FrameCase plain;
        plain.localDirection = dir;
        plain.localSide = Vec3{0, 1, 0};
        Plant p0 = StemFrame(plain);
        FrameCase twisted = plain;
        twisted.twist = 0.3;
        twisted.twistMode = 1;
        twisted.twistAxes = -3;  // the sign of the axes value does not matter
        Plant p1 = StemFrame(twisted);
        Vec3 d0 = EGet(p0, 1, element_rec::axisZ), d1 = EGet(p1, 1, element_rec::axisZ);
        Vec3 s0 = EGet(p0, 1, element_rec::axisY), s1 = EGet(p1, 1, element_rec::axisY);
        CHECK(NearVec(d0, d1, kTol));
        CHECK(Near(Dot(s0, s1), std::cos(0.3), kTol));
        CHECK(Near(Dot(s1, d1), 0.0, kTol));
        CheckFrameIsOrthonormal(p1, 1);
    }
    // Upright: the side turns from the root's y axis toward -x.
    FrameCase up;
    up.twist = 0.3;
    up.twistMode = 1;
    up.twistAxes = 3;
    Plant p = StemFrame(up);
    CHECK(NearVec(EGet(p, 1, element_rec::axisY), Vec3{-std::sin(0.3), std::cos(0.3), 0}, kTol));
    CHECK(NearVec(EGet(p, 1, element_rec::axisZ), Vec3{0, 0, 1}, kTol));
}

TEST_CASE("geometry: twist modes set, add to or scale the azimuth about the twist ancestor's z") {
    // Direction 60 degrees from the root's z at azimuth 0.5 about it.
    const double polar = 1.0471975511965976, az = 0.5;
    Vec3 dir{std::sin(polar) * std::cos(az), std::sin(polar) * std::sin(az), std::cos(polar)};
    struct Case {
        int32_t mode;
        double expectedAzimuth;
    };
    const Case cases[] = {{1, 0.5 + 0.25}, {2, 0.25 * 0.5}, {3, 0.25}, {7, 0.5}};
    for (const Case& c : cases) {
        CAPTURE(c.mode);
        FrameCase f;
        f.localDirection = dir;
        f.localSide = Vec3{-std::sin(az), std::cos(az), 0};
        f.twist = 0.25;
        f.twistMode = c.mode;
        f.twistAxes = 2;  // turn about the root's z, azimuth from its x
        Plant p = StemFrame(f);
        Vec3 d = EGet(p, 1, element_rec::axisZ);
        CHECK(Near(std::atan2(d.y, d.x), c.expectedAzimuth, kTol));
        CHECK(Near(d.z, std::cos(polar), kTol));
        CheckFrameIsOrthonormal(p, 1);
    }
}

TEST_CASE("geometry: the whole tree is computed once per step, before the first birth") {
    BranchPlant bp;
    MakeBranchPlant(bp);
    PlantBuilder& b = bp.b;
    PutAt(b, bp.stemType, element_type_rec::extentZByGrowth, MakeCurveRef(AppendCurve(b, {{0, 0}, {100, 100}})));
    ElementFields second;
    second.parent = 0;
    second.type = bp.stemType;
    second.counted = 1;
    AppendElement(b, second);
    Plant p = Finish(b);
    RandomState r;
    GrowthStep(p, r, 1);
    // Stem 1 grew, then gave birth: the refresh saw its new growth.  Stem 2
    // grew afterwards and gave birth too, without a second refresh, and the
    // refresh at the end of the batch is keyed to the same step.
    REQUIRE(ElementCount(p) == 5);
    CHECK(EGet(p, 1, element_rec::growth) == 1.0);
    CHECK(EGet(p, 2, element_rec::growth) == 1.0);
    CHECK(EGet(p, 1, element_rec::extentZ) == 1.0);
    CHECK(EGet(p, 2, element_rec::extentZ) == 0.0);
    CHECK(p.lastGeometryStep == 1);
    UpdateGeometry(p);
    CHECK(EGet(p, 2, element_rec::extentZ) == 0.0);
    // The next step brings everything up to date again.
    GrowthStep(p, r, 1);
    CHECK(EGet(p, 2, element_rec::extentZ) == 2.0);
}

TEST_CASE("geometry: parallel or missing side and direction still give a finite, right-handed frame") {
    // Side along the direction (no across axis), a zero side, a zero
    // direction; with and without droop and twist.  The frame must stay
    // orthonormal and right-handed, and keep the carried direction where
    // there is one.
    struct Case {
        Vec3 localDirection, localSide;
        double droop, twist;
        int32_t twistMode;
    };
    const Case cases[] = {
        {{0, 0, 1}, {0, 0, 1}, 1.0, 0.0, 0},
        {{0, 0, 1}, {0, 0, -2}, 1.0, 0.0, 0},
        {{0.6, 0, 0.8}, {0.6, 0, 0.8}, 1.0, 0.0, 0},
        {{0, 0, 1}, {0, 0, 0}, 1.0, 0.0, 0},
        {{0, 0, 0}, {0, 1, 0}, 1.0, 0.0, 0},
        {{0.6, 0, 0.8}, {0.6, 0, 0.8}, 0.5, 0.3, 1},
    };
    for (const Case& c : cases) {
        CAPTURE(c.localDirection.x);
        CAPTURE(c.localSide.z);
        FrameCase f;
        f.localDirection = c.localDirection;
        f.localSide = c.localSide;
        f.droop = c.droop;
        f.twist = c.twist;
        f.twistMode = c.twistMode;
        const Plant p = StemFrame(f);
        CheckFrameIsOrthonormal(p, 1);
        const Vec3 x = EGet(p, 1, element_rec::axisX), y = EGet(p, 1, element_rec::axisY), z = EGet(p, 1, element_rec::axisZ);
        CHECK(Near(Dot(x, z), 0.0, kTol));
        const Vec3 yz{y.y * z.z - y.z * z.y, y.z * z.x - y.x * z.z, y.x * z.y - y.y * z.x};
        CHECK(NearVec(yz, x, kTol));  // x = y cross z
        if (c.droop == 1 && c.twistMode == 0) {
            const double len = std::sqrt(Dot(c.localDirection, c.localDirection));
            const Vec3 want = len > 0 ? Vec3{c.localDirection.x / len, c.localDirection.y / len,
                                             c.localDirection.z / len}
                                      : Vec3{0, 0, 1};  // the root's z axis
            CHECK(NearVec(z, want, kTol));
        }
        Plant again;
        std::string why;
        CHECK_MESSAGE(LoadPlantBytes(SerializePlant(p), again, &why) == kLoadOk, why);
    }
}
