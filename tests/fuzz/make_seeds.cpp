// Writes the fuzzers' seeds into the folder given: plant files (builder
// fixtures and the bundled species, compiled) in plant/, image caches in
// cache/, species sources in source/.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/plantbuild/plant_builder.h"
#include "tools/plantc/plantc.h"
#include "core/render/image_cache.h"

// Each seed is built completely in memory and then put on disk by Write, which creates no folders
// and skips a file it cannot open, so main makes the three subfolders before anything else runs.
// Every hand-built plant starts from its own builder, so a change made for one seed cannot reach
// the next. A species that does not compile costs only its compiled plant: its source is still
// stored and the run goes on.
static void Write(const std::string& dir, const char* name, const std::vector<uint8_t>& bytes) {
    const std::string path = dir + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

static void SpeciesSeeds(const std::string& plants, const std::string& sources) {
    namespace fs = std::filesystem;
    // The iterator stays at the top level and visits files in no fixed order, which does not
    // matter because each output is named after its own source's stem.
    for (const fs::directory_entry& f : fs::directory_iterator(VDX_SPECIES_DIR)) {
        if (f.path().extension() != ".toml") continue;
        // Binary mode keeps the line endings, so the seed is byte for byte the species file.
        std::ifstream in(f.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        const std::string source = text.str();
        const std::string name = f.path().stem().string();
        Write(sources, (name + ".toml").c_str(), std::vector<uint8_t>(source.begin(), source.end()));
        CompileOptions options;
        options.renderIcon = false;
        std::vector<uint8_t> file;
        std::string error;
        if (CompileSpecies(source, f.path().string(), options, file, error)) {
            Write(plants, (name + ".plt").c_str(), file);
        } else {
            std::fprintf(stderr, "%s: %s\n", f.path().string().c_str(), error.c_str());
        }
    }
}

static void CacheSeeds(const std::string& dir) {
    struct Shape {
        int32_t width, height;
        uint16_t bits;
    };
    // One shape per bit depth. Where rows are padded to four bytes, 7 pixels at 4 bits take 28
    // bits and need padding, while 4 pixels at 24 bits fill 12 bytes exactly.
    for (const Shape s : {Shape{1, 1, 1}, Shape{7, 3, 4}, Shape{5, 2, 8}, Shape{3, 3, 16}, Shape{4, 2, 24},
                          Shape{2, 2, 32}}) {
        const CacheHeader h = MakeCacheHeader(s.width, s.height, 1, s.bits);
        // The length comes from the header so that the two agree. The parentheses matter: braces
        // would make a list of two bytes.
        const std::vector<uint8_t> pixels(h.pixelBufferSize, 0x5a);
        const std::string name = "cache" + std::to_string(s.width) + "x" + std::to_string(s.height) + "x" +
                                 std::to_string(s.bits) + ".pim";
        Write(dir, name.c_str(), SerializeImageCache(h, h.info, pixels, h.sizeImage));
    }
}

int main(int argc, char** argv) {
    const std::string root = argc > 1 ? argv[1] : ".";
    const std::string dir = root + "/plant";
    for (const char* sub : {"/plant", "/cache", "/source"}) std::filesystem::create_directories(root + sub);
    SpeciesSeeds(dir, root + "/source");
    CacheSeeds(root + "/cache");
    Write(dir, "test_plant.plt", MakeTestPlantFile());
    {
        PlantBuilder b;  // small element records, no elements
        MakeTestPlant(b, nullptr, 304 + 1);
        // This must follow MakeTestPlant, which fills the builder, and precede BuildPlantFile.
        b.elements.clear();
        Write(dir, "empty.plt", BuildPlantFile(b));
    }
    {
        // Recursive branch type with two rules, a repeating curve and a chain.
        PlantBuilder b;
        TestPlantParts t;
        MakeTestPlant(b, &t, 312);
        // Both end points have the value 0.5, so the curve has no jump where it repeats.
        const int32_t season = AppendCurve(b, {{0, 0.5}, {182, 1.5}, {365, 0.5}}, 3.0, 0.0, 365.0);
        SetField(b, plant_rec::seasonByDay, MakeCurveRef(season, 1.0, 2.0));
        ElementTypeFields branch = DefaultElementTypeFields(b, t.growthModel);
        branch.maxChildren = 4;
        branch.rules.push_back(DefaultChildRuleFields(b, 0, t.placement));
        branch.rules.push_back(DefaultChildRuleFields(b, t.stemType, t.placement));
        // The type's own reference is known only after it is appended, so rule 0 is added with
        // child type 0 and pointed back at bt on the next line.
        const int32_t bt = AppendElementType(b, branch);
        SetRuleChildType(b, bt, 0, bt);
        SetRuleChildType(b, t.rootType, 0, bt);
        // The first branch hangs on element 0, each later one on the index returned for the one
        // before.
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
        // Rule 1 of the branch type is the one made for stemType, so rule and type have to change
        // together.
        leaf.rule = 1;
        leaf.type = t.stemType;
        AppendElement(b, leaf);
        Write(dir, "branches.plt", BuildPlantFile(b));
    }
    {
        // Arithmetic past the doubles: a water use of 1e300 times 1e10 a
        // step, a growth rate of 1e300 times 1e300, attachments of 1e300.
        PlantBuilder b;
        TestPlantParts t;
        MakeTestPlant(b, &t);
        // The product, 1e310, exceeds the largest double, about 1.8e308, and becomes infinity.
        SetField(b, plant_rec::waterUseByCount, MakeCurveRef(AppendConstantCurve(b, 1e300)));
        SetField(b, plant_rec::waterUseByTemperature, MakeCurveRef(AppendConstantCurve(b, 1e10)));
        PutAt(b, t.growthModel, growth_model_rec::growthByDay, MakeCurveRef(AppendConstantCurve(b, 1e300), 1.0, 1e300));
        PutAt(b, t.placement, placement_rec::attachRadius, 1e300);
        Write(dir, "overflowing.plt", BuildPlantFile(b));
    }
    {
        // Rule limits and counts above 127, which work as 127.
        PlantBuilder b;
        TestPlantParts t;
        MakeTestPlant(b, &t);
        PutAt(b, RuleOffset(t.rootType, 0), child_rule_rec::maxCount, uint8_t{200});
        Write(dir, "rule_limits.plt", BuildPlantFile(b));
    }
    return 0;
}
