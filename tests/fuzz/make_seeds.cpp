// Writes seed plant files for the loader fuzzer into the folder given.
#include <cstdio>
#include <string>
#include <vector>

#include "plant_builder.h"

static void Write(const std::string& dir, const char* name, const std::vector<uint8_t>& bytes) {
    const std::string path = dir + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

int main(int argc, char** argv) {
    const std::string dir = argc > 1 ? argv[1] : ".";
    Write(dir, "test_plant.plt", MakeTestPlantFile());
    {
        PlantBuilder b;  // small element records, no elements
        MakeTestPlant(b, nullptr, 304 + 1);
        b.elements.clear();
        Write(dir, "empty.plt", BuildPlantFile(b));
    }
    {
        // Recursive branch type with two rules, a repeating curve and a chain.
        PlantBuilder b;
        TestPlantParts t;
        MakeTestPlant(b, &t, 312);
        const int32_t season = AppendCurve(b, {{0, 0.5}, {182, 1.5}, {365, 0.5}}, 3.0, 0.0, 365.0);
        SetField(b, pr::seasonByDay, MakeCurveRef(season, 1.0, 2.0));
        ElementTypeFields branch = DefaultElementTypeFields(b, t.growthModel);
        branch.maxChildren = 4;
        branch.rules.push_back(DefaultChildRuleFields(b, 0, t.placement));
        branch.rules.push_back(DefaultChildRuleFields(b, t.stemType, t.placement));
        const int32_t bt = AppendElementType(b, branch);
        SetRuleChildType(b, bt, 0, bt);
        SetRuleChildType(b, t.rootType, 0, bt);
        int32_t last = 0;
        for (int i = 0; i < 6; ++i) {
            ElementFields e;
            e.parent = last;
            e.type = bt;
            e.orientRef = last;
            e.twistRef = i > 1 ? 1 : 0;
            last = AppendElement(b, e);
        }
        ElementFields leaf;
        leaf.parent = last;
        leaf.rule = 1;
        leaf.type = t.stemType;
        AppendElement(b, leaf);
        Write(dir, "branches.plt", BuildPlantFile(b));
    }
    return 0;
}
