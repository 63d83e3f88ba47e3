// The species compiler and the species that ship with the program.
#include <doctest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/growth/growth.h"
#include "core/growth/random.h"
#include "core/growth/tree.h"
#include "core/plant/plant_file.h"
#include "core/plant/species.h"
#include "tools/plantc/plantc.h"
#include "core/plant/render_records.h"
#include "tools/plantc/text_fit.h"
#include "verdalux_version.h"

namespace {

// A small but complete species: root, pot, one shoot type with a leaf rule.
const char* const kMini = R"(
[plant]
name = "Mini"
step_period = 600
[care]
ideal_water = 0.5
[environment]
water_effect_by_level = "effect"
water_use_by_count = 0.001
[curves.effect]
points = [[0.0, 0.0], [0.5, 1.0]]
[curves.wilt]
points = [[0.0, 0.5], [1.0, 1.0]]
[colours]
green = "#30a030"
[ramps.green]
colours = ["green", "pot"]
[materials.leaf]
fill = "green"
edge = "green"
[shapes.leaf]
kind = "blade"
material = "leaf"
width = [[0.0, 0.2], [0.5, 0.5], [1.0, 0.0]]
[appearances.hidden]
hidden = true
[appearances.leaf]
shapes = "leaf"
mix = [[[100, 0], [100, 0]], [[100, 0], [100, 0]]]
[growth_models.still]
appearance = "hidden"
[growth_models.leaf]
appearance = "leaf"
extent_by_water = "wilt"
growth_by_day = 0.01
[placements.up]
attach_radius = 0.0
[types.root]
growth_model = "still"
max_children = 1
rules = [{ child = "leaf", max = 1, birth = 0, placement = "up" }]
[types.leaf]
growth_model = "leaf"
extent_x = 1
extent_y = 1
extent_z = 1
max_children = 3
rules = [{ child = "leaf", max = 3, birth = 0.5, placement = "up" }]
[root]
type = "root"
[[elements]]
parent = "root"
type = "leaf"
)";

CompileOptions NoIcon() {
    CompileOptions o;
    o.renderIcon = false;
    return o;
}

// Works on a copy of s and changes the first occurrence. A missing from fails the test at once;
// otherwise an edit that no longer matches the source would leave it unchanged and test nothing.
std::string Replace(std::string s, const std::string& from, const std::string& to) {
    auto at = s.find(from);
    REQUIRE_MESSAGE(at != std::string::npos, from);
    return s.replace(at, from.size(), to);
}

int LineOf(const std::string& text, const std::string& what) {
    auto at = text.find(what);
    REQUIRE(at != std::string::npos);
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
}

const char* const kSpecies[] = {"tulip", "rubber_plant", "aloe"};

std::string SpeciesPath(const std::string& name) {
    return std::string(VDX_SPECIES_SOURCE_DIR) + "/" + name + ".toml";
}

// Each species is compiled once (with its icon) and shared by the tests.
const std::vector<uint8_t>& CompiledSpecies(const std::string& name) {
    // The references handed out stay good when other species are added later, because std::map
    // does not move its entries on insertion.
    static std::map<std::string, std::vector<uint8_t>> cache;
    auto it = cache.find(name);
    if (it != cache.end()) return it->second;
    std::ifstream in(SpeciesPath(name), std::ios::binary);
    REQUIRE(in);
    std::stringstream ss;
    ss << in.rdbuf();
    std::vector<uint8_t> out;
    std::string error;
    bool ok = CompileSpecies(ss.str(), name + ".toml", CompileOptions{}, out, error);
    INFO(error);
    REQUIRE(ok);
    return cache[name] = out;
}

// Builds a new Plant from the cached bytes on each call, so a test may grow or edit its plant
// without touching what the next one loads.
Plant LoadSpecies(const std::string& name) {
    Plant p;
    std::string why;
    REQUIRE_MESSAGE(LoadPlantBytes(CompiledSpecies(name), p, &why) == kLoadOk, why);
    return p;
}

// Living elements other than the root, the pot and what lies hidden in its
// soil: what a user sees of the plant.
int32_t DrawnElements(const Plant& p) {
    int32_t n = 0;
    const uint8_t* base = RecordBase(p);
    for (int32_t i = 2; i < ElementCount(p); ++i) {
        SpeciesView type = ElementTypeOf(p, Get(ElementAt(p, i), element_rec::type));
        SpeciesView model = GrowthModelOf(p, type);
        // A type leads to its growth model, and that to the offset of its appearance. A hidden
        // appearance has no columns, so the comparison adds 0 for it and 1 for a drawn one.
        n += RecordWord(base, static_cast<std::size_t>(model[growth_model_rec::appearance]), appearance_rec::columns) != 0;
    }
    return n;
}

}  // namespace

TEST_CASE("the small species compiles, loads and names the sizes it needs") {
    std::vector<uint8_t> out;
    std::string error;
    REQUIRE_MESSAGE(CompileSpecies(kMini, "mini.toml", NoIcon(), out, error), error);
    Plant p;
    REQUIRE(LoadPlantBytes(out, p) == kLoadOk);
    CHECK(Get(p, plant_rec::headerSize) == static_cast<int32_t>(p.record.size()));
    // The file is the record followed by its elements and nothing else: the root and the one
    // [[elements]] entry make two.
    CHECK(out.size() == p.record.size() + 2u * static_cast<std::size_t>(ElementSize(p)));
    // Beyond the 304 bytes an element needs one for each rule of its type; both types of kMini
    // have one rule, hence the 1.
    CHECK(ElementSize(p) >= 304 + 1);
    CHECK(Get(p, plant_rec::faceCapacity) == 12);    // a blade of 6 segments, two halves each
    // 7 x 3 = 21, less 2 because the width curve ends at 0 and the three vertices of the last
    // station become one.
    CHECK(Get(p, plant_rec::vertexCapacity) == 19);  // 7 stations x 3, the pointed tip shared
    CHECK(GetText(p, plant_rec::plantName) == "Mini");
    CHECK(Get(p, plant_rec::stepPeriod) == 600);
    // kMini gives no version, so this is the value the compiler fills in.
    CHECK(Get(p, plant_rec::version) == 1.3);
    // The water effect starts where the ideal level puts it.
    CHECK(Get(p, plant_rec::waterEffect) == doctest::Approx(1.0));
    // The element starts with the growth model's rates and the ideal states.
    CHECK(Get(ElementAt(p, 1), element_rec::waterFallRate) == -0.01);
    CHECK(Get(ElementAt(p, 1), element_rec::waterState) == doctest::Approx(1.0));
    CHECK(Get(ElementAt(p, 0), element_rec::childCount) == 1);
    CHECK(CheckTreeInvariants(p));
}

TEST_CASE("errors name the file, the line and the entity") {
    // from and to edit kMini, expect is the message after the file and line, and lineOf is looked
    // up in the edited source to find the line the error must name.
    struct Case {
        std::string from, to, expect, lineOf;
    };
    // Where an edit adds a key on a line of its own, as wiltt = 1, the error must name that line
    // and not the table's header. Rules count from 0: the root type has one, so rule = 1 is the
    // first that does not exist. The last case has two wrong values, rect before anchor in the
    // text, and expects anchor: the compiler's order of reading decides, not the order in the
    // source.
    const Case cases[] = {
        {"extent_by_water = \"wilt\"", "extent_by_water = \"wilt2\"",
         "growth model 'leaf': unknown curve 'wilt2'", "extent_by_water = \"wilt2\""},
        {"growth_model = \"leaf\"", "growth_model = \"lef\"", "element type 'leaf': unknown growth model 'lef'",
         "growth_model = \"lef\""},
        {"child = \"leaf\", max = 3", "child = \"bud\", max = 3", "element type 'leaf': unknown element type 'bud'",
         "child = \"bud\""},
        {"fill = \"green\"", "fill = \"grene\"", "material 'leaf': unknown colour ramp 'grene'", "fill = \"grene\""},
        {"colours = [\"green\", \"pot\"]", "colours = [\"green\", \"teal\"]", "colour ramp 'green': unknown colour 'teal'",
         "colours = [\"green\", \"teal\"]"},
        {"growth_by_day = 0.01", "growth_by_day = 0.01\nwiltt = 1", "growth model 'leaf': unknown field 'wiltt'",
         "wiltt = 1"},
        {"points = [[0.0, 0.5], [1.0, 1.0]]", "points = [[1.0, 0.5], [0.0, 1.0]]",
         "curve 'wilt': points must be in ascending order of x", "[0.0, 1.0]]"},
        {"width = [[0.0, 0.2], [0.5, 0.5], [1.0, 0.0]]", "width = [[0.0, 0.2]]",
         "shape 'leaf': 'width' needs at least two [a, b] pairs", "width = [[0.0, 0.2]]"},
        {"[placements.up]", "[placements.spare]\n[placements.up]", "placement 'spare': never used",
         "[placements.spare]"},
        {"shapes = \"leaf\"", "shapes = \"stem\"", "appearance 'leaf': unknown shape 'stem'", "shapes = \"stem\""},
        {"parent = \"root\"\ntype = \"leaf\"", "parent = \"root\"\ntype = \"leaf\"\nrule = 1",
         "element '#1': 'rule' 1 does not exist in its parent's type (1 rules)", "rule = 1"},
        {"parent = \"root\"\ntype = \"leaf\"", "parent = \"root\"\ntype = \"leaf\"\nside = [0, 0, 2]",
         "element '#1': 'side' must not point along 'direction'", "side = [0, 0, 2]"},
        {"name = \"Mini\"", "name = \"A name much longer than thirty-one bytes\"",
         "plant: 'name' is 40 bytes long; at most 31 fit", "name = \"A name"},
        {"growth_by_day = 0.01", "growth_by_day = 0.01\nwater_max = nan", "growth model 'leaf': 'water_max' must be a number",
         "water_max = nan"},
        {"ideal_water = 0.5", "ideal_water = -inf", "care: 'ideal_water' must be a number", "ideal_water = -inf"},
        {"child = \"leaf\", max = 3", "child = \"leaf\", max = 128", "element type 'leaf' rule 0: 'max' must lie in 0..127",
         "max = 128"},
        {"step_period = 600", "step_period = 0", "plant: 'step_period' must lie in 1..2147483647", "step_period = 0"},
        {"step_period = 600", "version = 9.5", "plant: hosts accept versions up to " VDX_VERSION_TEXT, "version = 9.5"},
        {"step_period = 600", "flags = [\"auto_start\", \"auto_water\"]", "plant: unknown flag 'auto_water'", "flags ="},
        {"step_period = 600", "flags = 8", "plant: 'flags' is a list of flag names or a number", "flags = 8"},
        {"step_period = 600", "width = [0.5, 0.1]", "plant: 'width' = [min, max] needs min <= max", "width ="},
        {"step_period = 600", "anchor = [0.5]", "plant: 'anchor' needs 2 numbers", "anchor ="},
        {"step_period = 600", "light_direction = [1, 0]", "plant: 'light_direction' needs 3 numbers", "light_direction ="},
        {"step_period = 600", "rect = [1, 2, 3, 4, 5]", "plant: 'rect' needs 4 numbers", "rect ="},
        {"step_period = 600", "anchor_rad = [0.5, 0.5]", "plant: unknown field 'anchor_rad'", "anchor_rad ="},
        // Of two wrong values the one read first is named.
        {"step_period = 600", "rect = [1]\nanchor = [1]", "plant: 'anchor' needs 2 numbers", "anchor ="},
    };
    for (const Case& c : cases) {
        std::string text = Replace(kMini, c.from, c.to);
        std::vector<uint8_t> out;
        std::string error;
        CAPTURE(c.expect);
        REQUIRE_FALSE(CompileSpecies(text, "mini.toml", NoIcon(), out, error));
        // The whole message is compared, so a change of wording in the compiler needs the same
        // change in the table. LineOf gets the edited text because an edit may add lines:
        // [placements.spare] pushes the rest down by one.
        CHECK(error == "mini.toml:" + std::to_string(LineOf(text, c.lineOf)) + ": " + c.expect);
    }
}

// The literal with the comment is split after the degree sign because a hex escape in C++ takes in
// the hex digits that follow it, and the C of the next word is one.
TEST_CASE("characters outside ASCII are refused outside strings and comments") {
    // In a string or a comment they are text; elsewhere (the degree sign
    // after a number here) the source is wrong and says where.
    const std::string inComment = Replace(kMini, "[care]", "[care]  # 20 \xC2\xB0" "C suits it");
    const std::string inString = Replace(kMini, "name = \"Mini\"", "name = \"Mini \xC2\xB0\"");
    // The string runs over three lines, has a backslash at a line's end and an escaped quote
    // before two plain ones. Those three quotes do not close it, so a scan that ignores the escape
    // loses track of where the string ends.
    const std::string multiLine = Replace(kMini, "name = \"Mini\"", "care_tips = \"\"\"a\n\\\nb \xC2\xB0 \\\"\"\" c\"\"\"\nname = \"Mini\"");
    const std::string stray = Replace(kMini, "ideal_water = 0.5", "ideal_water = 0.5\xC2\xB0");
    std::vector<uint8_t> out;
    std::string error;
    CHECK_MESSAGE(CompileSpecies(inComment, "mini.toml", NoIcon(), out, error), error);
    CHECK_MESSAGE(CompileSpecies(inString, "mini.toml", NoIcon(), out, error), error);
    CHECK_MESSAGE(CompileSpecies(multiLine, "mini.toml", NoIcon(), out, error), error);
    REQUIRE_FALSE(CompileSpecies(stray, "mini.toml", NoIcon(), out, error));
    CHECK(error == "mini.toml:" + std::to_string(LineOf(stray, "ideal_water = 0.5")) +
                       ": a character outside ASCII stands outside a string or a comment");
}

TEST_CASE("names and care tips that would not fit the Info page are warned about") {
    const std::string sentence = "Water when the top of the soil is dry, and keep it out of cold draughts. ";
    std::string long9, long10;
    for (int i = 0; i < 7; ++i) long9 += sentence;   // 9 lines at 120 DPI
    for (int i = 0; i < 8; ++i) long10 += sentence;  // 10
    // warnings is the exact number expected and part a piece of the first one; an empty part goes
    // with the cases that expect none.
    struct Case {
        std::string name, tips;
        int warnings;
        const char* part;
    };
    // Nine lines of tips fit and ten do not, whether they come from wrapping or from line breaks.
    // Ten letters joined by CR LF count as ten lines, so the pair is one break and not two. A name
    // is judged by its drawn width and not by its length: 31 letters i fit, 31 letters W do not.
    const Case cases[] = {
        {"Rubber Plant", "Keep moist.", 0, ""},
        {"Rubber Plant", long9, 0, ""},
        {"Rubber Plant", long10, 1, "take 10 lines"},
        {"Rubber Plant", "a\nb\nc\nd\ne\nf\ng\nh\ni", 0, ""},            // nine short lines fit
        {"Rubber Plant", "a\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng\r\nh\r\ni\r\nj", 1, "10 lines"},
        {"Rubber Plant", std::string(200, 'm'), 0, ""},                  // one long word is broken
        {"Rubber Plant", std::string(500, 'm'), 1, "care tips"},
        {"Monstera deliciosa 'Albo'", "", 1, "the name 'Monstera deliciosa 'Albo''"},
        {std::string(31, 'i'), "", 0, ""},
        {std::string(31, 'W'), "", 1, "of its 31 characters"},
    };
    for (const Case& c : cases) {
        CAPTURE(c.name);
        CAPTURE(c.tips);
        const std::vector<std::string> w = InfoPageFitWarnings(c.name, c.tips);
        CHECK(static_cast<int>(w.size()) == c.warnings);
        if (!w.empty()) CHECK_MESSAGE(w[0].find(c.part) != std::string::npos, w[0]);
    }
}

TEST_CASE("the text measure wraps as the dialog's static control does") {
    // 8 x 96 / 72 is 10.67, rounded to 11. The height is negative as in a Windows LOGFONT, where
    // the sign asks for the character height without the internal leading.
    const int ppem = FacePixels(kSansRegular, -11);  // 8 points at 96 DPI
    CHECK(ppem == 11);
    CHECK(LineHeight(kSansRegular, ppem) == 13);
    const int word = TextWidth(kSansRegular, ppem, "word");
    const int space = TextWidth(kSansRegular, ppem, " ");
    CHECK(WrappedLines(kSansRegular, ppem, "", 100) == 1);
    // A text that fits to the pixel does not wrap, and with one pixel less it does: the limit is
    // inclusive.
    CHECK(WrappedLines(kSansRegular, ppem, "word word", 2 * word + space) == 1);
    CHECK(WrappedLines(kSansRegular, ppem, "word word", 2 * word + space - 1) == 2);
    CHECK(WrappedLines(kSansRegular, ppem, "word\n\nword", 1000) == 3);
    // With no space to break at, a word too wide for the line is cut between its letters: eight
    // letters at the width of four give two lines.
    CHECK(WrappedLines(kSansRegular, ppem, "wordword", word) == 2);
}

TEST_CASE("syntax errors carry the line of the parser") {
    std::string text = Replace(kMini, "[care]", "[care");
    std::vector<uint8_t> out;
    std::string error;
    REQUIRE_FALSE(CompileSpecies(text, "mini.toml", NoIcon(), out, error));
    // rfind at position 0 tests for a prefix. File and line are fixed here; the words after them
    // are the parser's and are not compared.
    CHECK(error.rfind("mini.toml:" + std::to_string(LineOf(text, "[care")) + ": ", 0) == 0);
}

TEST_CASE("the icon is a valid 32 x 32 icon file, and broken directories are refused") {
    // A green block on a transparent ground, with one flag per pixel in opaque and three bytes per
    // pixel in rgb. It covers x 8 to 39 and y 16 to 63; two source pixels go to one icon pixel in
    // each direction.
    IconImage img;
    img.width = 64, img.height = 64;
    img.rgb.assign(64 * 64 * 3, 0);
    img.opaque.assign(64 * 64, 0);
    for (int y = 16; y < 64; ++y)
        for (int x = 8; x < 40; ++x) {
            img.opaque[y * 64 + x] = 1;
            img.rgb[3 * (y * 64 + x) + 1] = static_cast<uint8_t>(100 + x);
        }
    std::vector<uint8_t> icon = EncodeIcon(img);
    REQUIRE(icon.size() == kIconFileSize);
    std::string why;
    CHECK_MESSAGE(CheckIconFile(icon, &why), why);
    // The AND mask: the top-left pixel is transparent, the bottom one at
    // x = 10 (source 20) is opaque.  Rows are stored bottom-up.
    const std::size_t andAt = 6 + 16 + 40 + 1024 + 1024;
    // The mask follows the icon directory, its one entry, the bitmap header, 256 palette colours
    // of four bytes and 32 x 32 one-byte pixels, so it starts at 2110. A row has 32 bits in 4
    // bytes; row 31 is the top one, 0x80 its leftmost pixel, and a set bit means transparent.
    CHECK((icon[andAt + 31 * 4] & 0x80) != 0);
    // Row 0 is the bottom of the picture. Byte 1 holds pixels 8 to 15, so x = 10 is its third bit
    // from the left: 0x80 >> 2 is 0x20. A clear bit means opaque.
    CHECK((icon[andAt + 0 * 4 + 1] & (0x80 >> 2)) == 0);
    std::vector<uint8_t> bad = icon;
    bad[2] = 2;  // a cursor, not an icon
    CHECK_FALSE(CheckIconFile(bad));
    // The damage starts again from the good file, so a refusal can come from this one byte alone.
    bad = icon;
    // Byte 18 is the low byte of the image offset in the directory entry: 22 becomes 255, and an
    // image of unchanged length runs past the end.
    bad[18] = 0xFF;  // image data beyond the file
    CHECK_FALSE(CheckIconFile(bad));
    bad = icon;
    // Byte 6 is the width in the directory entry, which now says 16 while the image is still 32
    // wide.
    bad[6] = 16;
    CHECK_FALSE(CheckIconFile(bad));
}

TEST_CASE("every shipped species loads, and its layout holds") {
    for (const char* name : kSpecies) {
        CAPTURE(name);
        Plant p = LoadSpecies(name);
        const uint8_t* base = RecordBase(p);
        const std::size_t size = p.record.size();
        CHECK(ValidatePlant(p));
        CHECK(CheckTreeInvariants(p));
        CHECK(Get(p, plant_rec::headerSize) == static_cast<int32_t>(size));
        CHECK((Get(p, plant_rec::flags) & plantflag::autoCareAllowed) != 0);
        CHECK_FALSE(GetText(p, plant_rec::plantName).empty());
        CHECK(GetText(p, plant_rec::careTips).size() > 100);
        CHECK_FALSE(GetText(p, plant_rec::potColourLabel).empty());
        CHECK_FALSE(GetText(p, plant_rec::saucerColourLabel).empty());
        CHECK(Get(p, plant_rec::stepPeriod) >= 60);
        std::string why;
        // The icon file lies at the very start of the record, so it is checked in place from base.
        CHECK_MESSAGE(CheckIconFile(std::span<const uint8_t>(base, plant_rec::iconSize), &why), why);
        // Every shape reachable from an element type fits the capacities
        // and lies inside the record.
        int32_t maxFaces = 0, maxVertices = 0;
        uint8_t maxRules = 0;
        std::vector<int32_t> types;
        for (int32_t i = 0; i < ElementCount(p); ++i) types.push_back(Get(ElementAt(p, i), element_rec::type));
        // types is list and work queue in one. The loop goes by index because it appends as it
        // runs, which may move the vector's storage. A child type is added when it is not in the
        // list yet; without that test a type that bears itself would keep the loop going for ever.
        for (std::size_t k = 0; k < types.size(); ++k) {
            SpeciesView t = ElementTypeOf(p, types[k]);
            maxRules = std::max(maxRules, t[element_type_rec::ruleCount]);
            for (int r = 0; r < t[element_type_rec::ruleCount]; ++r) {
                int32_t child = ChildRuleOf(t, r)[child_rule_rec::childType];
                if (std::find(types.begin(), types.end(), child) == types.end()) types.push_back(child);
            }
            std::size_t a = static_cast<std::size_t>(GrowthModelOf(p, t)[growth_model_rec::appearance]);
            // The offsets come from the file, so the words are checked before they are read: first
            // the fixed ones up to shapes, then the table of cells whose length columns and rows
            // give.
            REQUIRE(WordsInside(size, a, appearance_rec::shapes));
            uint32_t cells = RecordWord(base, a, appearance_rec::columns) * RecordWord(base, a, appearance_rec::rows);
            REQUIRE(WordsInside(size, a, appearance_rec::shapes + cells));
            for (uint32_t s = 0; s < cells; ++s) {
                std::size_t sh = RecordWord(base, a, appearance_rec::shapes + s);
                REQUIRE(WordsInside(size, sh, shape_rec::faces));
                uint32_t vc = RecordWord(base, sh, shape_rec::vertexCount), faces = RecordWord(base, sh, shape_rec::faceCount);
                CHECK(WordsInside(size, RecordWord(base, sh, shape_rec::vertexList), 3u * vc));
                maxVertices = std::max<int32_t>(maxVertices, static_cast<int32_t>(vc));
                maxFaces = std::max<int32_t>(maxFaces, static_cast<int32_t>(faces));
                // w is a word index counted from the start of the shape. A face is two words
                // followed by n references, so the next one is found by adding 2 + n: after a face
                // of four references w moves on by 6.
                std::size_t w = shape_rec::faces;
                for (uint32_t f = 0; f < faces; ++f) {
                    REQUIRE(WordsInside(size, sh, w + 2));
                    uint32_t n = RecordWord(base, sh, w + face_rec::refCount);
                    REQUIRE(WordsInside(size, sh, w + 2 + n));
                    CHECK(static_cast<int32_t>(n) <= Get(p, plant_rec::vertexCapacity));
                    // indexMask takes the vertex index out of the reference word, and that index
                    // must name one of the shape's vc vertices.
                    for (uint32_t k2 = 0; k2 < n; ++k2) CHECK((RecordWord(base, sh, w + 2 + k2) & face_rec::indexMask) < vc);
                    w += 2 + n;
                }
            }
        }
        // The face capacity must equal the largest shape found, so one too large fails as well;
        // the vertex capacity need only be large enough.
        CHECK(maxFaces == Get(p, plant_rec::faceCapacity));
        CHECK(maxVertices <= Get(p, plant_rec::vertexCapacity));
        CHECK(ElementSize(p) >= 304 + maxRules);
    }
}

TEST_CASE("decompiling gives a source that compiles to the same bytes") {
    for (const char* name : kSpecies) {
        CAPTURE(name);
        const std::vector<uint8_t>& file = CompiledSpecies(name);
        // As built, and grown for a week (every element state and a larger
        // capacity in the file).
        Plant grown = LoadSpecies(name);
        RandomState r;
        SeedRandom(r, 11);
        GrowthStep(grown, r, static_cast<uint32_t>(7 * 86400 / Get(grown, plant_rec::stepPeriod)));
        // Growth may have enlarged the element storage, so the capacity is set to match it. The
        // field is one less than the number of slots: storage for 40 elements gives 39.
        Put(grown, plant_rec::capacity, static_cast<int32_t>(grown.elements.size() / ElementSize(grown)) - 1);
        std::vector<uint8_t> grownFile = SerializePlant(grown);
        // The casts give both pointers the same type, const included; the braced list would not
        // compile with two different ones.
        for (const std::vector<uint8_t>* f : {static_cast<const std::vector<uint8_t>*>(&file), static_cast<const std::vector<uint8_t>*>(&grownFile)}) {
            std::string source, error;
            REQUIRE(DecompilePlant(*f, source, error));
            // Files this compiler wrote come back as structured sources.
            CHECK(source.find("[raw]") == std::string::npos);
            CHECK(source.find("[growth_models.") != std::string::npos);
            std::vector<uint8_t> again;
            // No icon is rendered in this compile, so the icon's bytes can match only if the
            // source carries them.
            REQUIRE_MESSAGE(CompileSpecies(source, "decompiled.toml", NoIcon(), again, error), error);
            CHECK(again == *f);
        }
    }
}

TEST_CASE("the icon's age is kept in the file and written back as days and seed") {
    // The mini species grows a step every 600 s: a day is 144 steps.
    std::vector<uint8_t> plain;
    std::string error, source;
    REQUIRE_MESSAGE(CompileSpecies(kMini, "mini.toml", NoIcon(), plain, error), error);
    REQUIRE(DecompilePlant(plain, source, error, true));
    const std::size_t dataAt = source.find("\ndata = ");
    REQUIRE(dataAt != std::string::npos);
    // Leaves out the line feed before the line but keeps the one after it, so that further keys
    // can follow directly.
    const std::string dataLine = source.substr(dataAt + 1, source.find('\n', dataAt + 1) - dataAt);
    struct Case {
        const char* icon;  // the [icon] table's keys, beside or instead of data
        bool data;
        uint32_t steps, seed;
    };
    // Without an [icon] table the age is 30 days and the seed 1. Bytes given without days leave
    // both fields at 0, and days beside the bytes bring the default seed back. 2.5 x 144 gives 360
    // steps. The seed 4000000000 does not fit a signed 32-bit integer, so it has to stay unsigned
    // throughout.
    const Case cases[] = {
        {nullptr, false, 30 * 144, 1},  // no [icon]: 30 days, seed 1
        {"days = 12\nseed = 3\n", false, 12 * 144, 3},
        {"days = 0.1\nseed = 4000000000\n", false, 14, 4000000000u},  // 14.4 steps, rounded down
        {"days = 0\nseed = 9\n", false, 0, 9},
        {"", true, 0, 0},  // given bytes, no age: none kept
        {"days = 2.5\n", true, 360, 1},
    };
    for (const Case& c : cases) {
        CAPTURE(c.icon ? c.icon : "(none)");
        CAPTURE(c.data);
        std::string text = kMini;
        if (c.icon) text += std::string("\n[icon]\n") + (c.data ? dataLine : "") + c.icon;
        std::vector<uint8_t> out, again;
        REQUIRE_MESSAGE(CompileSpecies(text, "mini.toml", NoIcon(), out, error), error);
        // Read straight from the file's bytes: the fixed fields lie at the same offsets there as
        // in a loaded record.
        CHECK(Get(out.data(), plant_rec::iconSteps) == c.steps);
        CHECK(Get(out.data(), plant_rec::iconSeed) == c.seed);
        REQUIRE(DecompilePlant(out, source, error, true));
        // An age is written when either field is set. days = 0 with seed = 9 therefore still shows
        // up, or the seed would be lost on the way back.
        CHECK((source.find("\ndays = ") != std::string::npos) == (c.steps != 0 || c.seed != 0));
        REQUIRE_MESSAGE(CompileSpecies(source, "decompiled.toml", NoIcon(), again, error), error);
        CHECK(again == out);
    }
    // Any stored age is written back as days that give exactly its steps.
    for (uint32_t steps : {1u, 23u, 37u, 143u, 145u, 1000001u, 0xFFFFFFFEu, 0xFFFFFFFFu}) {
        // At 144 steps a day these ages are fractions with no exact decimal or binary form: one
        // step is 0.00694... days. Days are rounded down to steps, so a text a little too small
        // would come back as 0 steps.
        CAPTURE(steps);
        std::vector<uint8_t> file = plain, again;
        Put(file.data(), plant_rec::iconSteps, steps);
        // Seed 0 differs from the default of 1, so the source has to state it for the bytes to
        // match.
        Put(file.data(), plant_rec::iconSeed, 0u);
        REQUIRE(DecompilePlant(file, source, error));
        CHECK(source.find("[raw]") == std::string::npos);
        REQUIRE_MESSAGE(CompileSpecies(source, "decompiled.toml", NoIcon(), again, error), error);
        CHECK(again == file);
    }
}

TEST_CASE("every [plant] key lands in its field and is written back as the source gave it") {
    struct Case {
        std::string line;  // as the source gives it, and as the decompiler writes it back
        bool (*holds)(const Plant&);
    };
    // The comparisons can be exact because source and test turn the same decimal text into the
    // same double. The name goes in as UTF-8, with two bytes for the accented letter, and is
    // stored with the single byte E4. The flags 65 are 1 + 64, autoStart and welcomeShown.
    const Case cases[] = {
        {"name = \"Pl\xC3\xA4nt \\\"7\\\"\"", [](const Plant& p) { return GetText(p, plant_rec::plantName) == "Pl\xE4nt \"7\""; }},
        {"care_tips = \"Water it.\\nFeed it.\"", [](const Plant& p) { return GetText(p, plant_rec::careTips) == "Water it.\nFeed it."; }},
        {"step_period = 321", [](const Plant& p) { return Get(p, plant_rec::stepPeriod) == 321; }},
        {"clock = -5", [](const Plant& p) { return Get(p, plant_rec::clock) == -5; }},
        {"day_of_year = 200", [](const Plant& p) { return Get(p, plant_rec::dayOfYear) == 200; }},
        {"step_count = 77", [](const Plant& p) { return Get(p, plant_rec::stepCount) == 77; }},
        {"version = 1.25", [](const Plant& p) { return Get(p, plant_rec::version) == 1.25; }},
        {"flags = [65]", [](const Plant& p) { return Get(p, plant_rec::flags) == (plantflag::autoStart | plantflag::welcomeShown); }},
        {"capacity_step = 3", [](const Plant& p) { return Get(p, plant_rec::capacityStep) == 3; }},
        {"unit_height = 0.03", [](const Plant& p) { return Get(p, plant_rec::unitHeight) == 0.03; }},
        {"plant_scale = 1.5", [](const Plant& p) { return Get(p, plant_rec::plantScale) == 1.5; }},
        {"anchor = [0.25, 0.75]", [](const Plant& p) { return Get(p, plant_rec::anchorX) == 0.25 && Get(p, plant_rec::anchorY) == 0.75; }},
        {"width = [0.1, 0.2]", [](const Plant& p) { return Get(p, plant_rec::minWidth) == 0.1 && Get(p, plant_rec::maxWidth) == 0.2; }},
        {"height = [0.3, 0.4]", [](const Plant& p) { return Get(p, plant_rec::minHeight) == 0.3 && Get(p, plant_rec::maxHeight) == 0.4; }},
        {"light_direction = [0.0, -0.6, 0.8]",
         [](const Plant& p) { return Get(p, plant_rec::lightDirection).y == -0.6 && Get(p, plant_rec::lightDirection).z == 0.8; }},
        {"brightness = 0.125", [](const Plant& p) { return Get(p, plant_rec::brightnessCorrection) == 0.125; }},
        {"rect = [1.0, 2.0, 3.0, 4.0]",
         [](const Plant& p) { return Get(p, plant_rec::rectLeft) == 1.0 && Get(p, plant_rec::rectTop) == 2.0 && Get(p, plant_rec::rectRight) == 3.0 && Get(p, plant_rec::rectBottom) == 4.0; }},
    };
    std::string lines;
    for (const Case& c : cases) lines += c.line + "\n";
    // Both flag names and numbers make up the flags.
    lines = Replace(lines, "flags = [65]", "flags = [\"auto_start\", 64]");
    // Takes out both [plant] keys of kMini in one go, since name and step_period are in the table
    // too and TOML refuses a key given twice.
    const std::string text = Replace(kMini, "name = \"Mini\"\nstep_period = 600\n", lines);
    std::vector<uint8_t> out, again;
    std::string error, source;
    REQUIRE_MESSAGE(CompileSpecies(text, "mini.toml", NoIcon(), out, error), error);
    Plant p;
    REQUIRE(LoadPlantBytes(out, p) == kLoadOk);
    REQUIRE(DecompilePlant(out, source, error, true));
    for (const Case& c : cases) {
        CAPTURE(c.line);
        CHECK(c.holds(p));
        // The line feeds on both sides make this a match of the whole line. For flags it expects
        // [65], although the source gave a name and a number: the sum is written back.
        CHECK(source.find("\n" + c.line + "\n") != std::string::npos);
    }
    REQUIRE_MESSAGE(CompileSpecies(source, "decompiled.toml", NoIcon(), again, error), error);
    CHECK(again == out);
}

TEST_CASE("a plant file of a foreign layout still comes back byte for byte") {
    std::vector<uint8_t> file = CompiledSpecies("tulip");
    // A reserved byte set: no source field says so, so the file is carried raw.
    file[plant_rec::reserved3 + 5] = 0x5A;
    std::string source, error;
    REQUIRE(DecompilePlant(file, source, error));
    CHECK(source.find("[raw]") != std::string::npos);
    std::vector<uint8_t> again;
    REQUIRE_MESSAGE(CompileSpecies(source, "raw.toml", NoIcon(), again, error), error);
    CHECK(again == file);
    // A hundred bytes of value 7 are no plant file and must be refused, not carried raw.
    std::vector<uint8_t> junk(100, 7);
    CHECK_FALSE(DecompilePlant(junk, source, error));
}

TEST_CASE("decompiling damaged plant files never reads outside them") {
    // Whatever the loader lets through is decompiled to something that
    // compiles back to the same bytes (raw when need be).
    const std::vector<uint8_t>& good = CompiledSpecies("aloe");
    RandomState r;
    SeedRandom(r, 77);
    int accepted = 0;
    for (int k = 0; k < 300; ++k) {
        std::vector<uint8_t> file = good;
        for (int m = 0; m < 4; ++m) {
            // Picks an offset from fixedEnd to the last byte, so the fixed fields stay whole and
            // the damage falls on the data behind them. With 1000 bytes there the factor is 999,
            // which just reaches the last one.
            std::size_t at = plant_rec::fixedEnd + static_cast<std::size_t>(RandomRange(r, 0, 1) * (file.size() - plant_rec::fixedEnd - 1));
            file[at] = static_cast<uint8_t>(NextRandom(r));
        }
        std::string source, error;
        // Refusing a damaged file is a good answer; the comparison below is for those that are let
        // through.
        if (!DecompilePlant(file, source, error)) continue;
        ++accepted;
        std::vector<uint8_t> again;
        REQUIRE_MESSAGE(CompileSpecies(source, "damaged.toml", NoIcon(), again, error), error);
        CHECK(again == file);
    }
    // Without this the test would pass even if none of the 300 files got as far as the comparison.
    CHECK(accepted > 0);
}

TEST_CASE("every species grows within days of default care") {
    for (const char* name : kSpecies) {
        CAPTURE(name);
        Plant p = LoadSpecies(name);
        Put(p, plant_rec::flags, Get(p, plant_rec::flags) | plantflag::autoCare);
        RandomState r;
        SeedRandom(r, 5);
        // Steps in a day, for example 72 at a period of 1200 seconds.
        const uint32_t perDay = static_cast<uint32_t>(86400 / Get(p, plant_rec::stepPeriod));
        // A call with no steps comes first, so the starting count is taken after whatever
        // GrowthStep does before its first step.
        GrowthStep(p, r, 0);
        const int32_t atStart = ElementCount(p);
        GrowthStep(p, r, 4 * perDay);
        CHECK(ElementCount(p) > atStart);
        // A grown plant within a month (a tulip's shoots come and go, so the
        // best day counts).
        int32_t most = 0;
        for (int day = 4; day < 30; ++day) {
            GrowthStep(p, r, perDay);
            most = std::max(most, DrawnElements(p));
        }
        CHECK(most >= 12);
        CHECK(CheckTreeInvariants(p));
    }
}

TEST_CASE("every species dies after weeks without water, and recovers when watered in time") {
    struct Case {
        const char* name;
        double deadAfterDays;    // nothing drawn is left but the pot
        double recoverAfterDays; // watered again after this long, it lives on
    };
    const Case cases[] = {{"tulip", 28, 4}, {"rubber_plant", 35, 6}, {"aloe", 56, 18}};
    for (const Case& c : cases) {
        CAPTURE(c.name);
        Plant p = LoadSpecies(c.name);
        const uint32_t perDay = static_cast<uint32_t>(86400 / Get(p, plant_rec::stepPeriod));
        Put(p, plant_rec::flags, Get(p, plant_rec::flags) & ~plantflag::autoCare);
        RandomState r;
        SeedRandom(r, 9);
        Plant dry = p;
        GrowthStep(dry, r, static_cast<uint32_t>(c.deadAfterDays * perDay));
        CHECK(DrawnElements(dry) == 0);
        CHECK(ElementCount(dry) >= 2);  // the pot stays

        Plant rescued = p;
        // r has moved on while dry grew. Seeding it again gives rescued the same random numbers,
        // so up to the watering it is the same plant at an earlier age.
        SeedRandom(r, 9);
        GrowthStep(rescued, r, static_cast<uint32_t>(c.recoverAfterDays * perDay));
        const int32_t thirsty = DrawnElements(rescued);
        // Something must still be showing here; otherwise the last check would tell of new growth
        // from nothing and not of a rescue.
        CHECK(thirsty > 0);
        Put(rescued, plant_rec::flags, Get(rescued, plant_rec::flags) | plantflag::autoCare);
        GrowthStep(rescued, r, 14 * perDay);
        CHECK(DrawnElements(rescued) > 0);
    }
}

TEST_CASE("the aloe rots when its soil is kept wet") {
    Plant p = LoadSpecies("aloe");
    Put(p, plant_rec::flags, Get(p, plant_rec::flags) & ~plantflag::autoCare);
    const uint32_t perDay = static_cast<uint32_t>(86400 / Get(p, plant_rec::stepPeriod));
    RandomState r;
    SeedRandom(r, 4);
    for (int day = 0; day < 10; ++day) {
        // Put back to 1.0 before each day because the plant uses water as it grows; set once, the
        // level would not hold for the ten days.
        Put(p, plant_rec::waterLevel, 1.0);
        GrowthStep(p, r, perDay);
    }
    CHECK(DrawnElements(p) == 0);
}

TEST_CASE("the worked example of the species guide compiles and grows") {
    std::ifstream in(VDX_SPECIES_GUIDE, std::ios::binary);
    REQUIRE(in);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string guide = ss.str();
    // The first fence marked toml is taken for the worked example, so it has to stay first in the
    // guide. The file is read as binary, and a bare line feed must follow the word.
    const std::string open = "```toml\n";
    auto a = guide.find(open);
    REQUIRE(a != std::string::npos);
    // Moves past the opening fence; a search from its start would find that fence again instead of
    // the closing one.
    a += open.size();
    auto b = guide.find("```", a);
    REQUIRE(b != std::string::npos);
    std::vector<uint8_t> out;
    std::string error;
    REQUIRE_MESSAGE(CompileSpecies(guide.substr(a, b - a), "grass.toml", NoIcon(), out, error), error);
    Plant p;
    REQUIRE(LoadPlantBytes(out, p) == kLoadOk);
    Put(p, plant_rec::flags, Get(p, plant_rec::flags) | plantflag::autoCare);
    RandomState r;
    SeedRandom(r, 3);
    GrowthStep(p, r, 6 * 144);
    CHECK(DrawnElements(p) >= 3);
}

namespace {

std::string SpeciesText(const std::string& name) {
    std::ifstream in(SpeciesPath(name), std::ios::binary);
    REQUIRE(in);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Like Replace but in place, so that several edits can follow on one text.
void ReplaceOnce(std::string& text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    REQUIRE(at != std::string::npos);
    text.replace(at, from.size(), to);
}

}  // namespace

TEST_CASE("curves whose values make an overflow certain are warned about at their line") {
    const std::string aloe = SpeciesText("aloe");
    struct Case {
        const char* name;
        const char* curve;  // the header line of the curve the warning names
        std::vector<std::pair<std::string, std::string>> edits;
        const char* words;  // part of the warning
    };
    // 1e300 x 1e10 is 1e310, beyond the largest double of about 1.8e308, though each factor fits.
    // In the first case the factors are two curves and the warning stands at water_use; in the
    // second they are a constant and its own y_mul. The texts to replace are copied from
    // aloe.toml, one with its comment, so a change there needs the same change here.
    const Case cases[] = {
        {"water use 1e300 times 1e10 (the aloe of the report)",
         "[curves.water_use]",
         {{"points = [[0, 0.0003], [40, 0.0005]]", "points = [[0, 1e300], [40, 1e300]]"},
          {"points = [[0, 0.4], [20, 1.0], [35, 1.8], [50, 2.5]]",
           "points = [[0, 1e10], [20, 1e10], [35, 1e10], [50, 1e10]]"}},
         "times those of curve 'use_by_temperature'"},
        {"a constant curve whose value times its y_mul overflows", "adapt_by_growth = { curve = 1e300",
         {{"[growth_models.rosette]        # the short stem in the soil: the heart of the plant\nappearance = \"hidden\"\n",
           "[growth_models.rosette]\nappearance = \"hidden\"\nadapt_by_growth = { curve = 1e300, y_mul = 1e10 }\n"}},
         "every value it gives overflows"},
    };
    for (const Case& c : cases) {
        CAPTURE(c.name);
        std::string text = aloe;
        for (const auto& [from, to] : c.edits) ReplaceOnce(text, from, to);
        std::vector<uint8_t> out;
        std::string error;
        std::vector<std::string> warnings;
        // A certain overflow is a warning and not an error: the compile must still succeed.
        REQUIRE_MESSAGE(CompileSpecies(text, "aloe.toml", CompileOptions{false}, out, error, &warnings), error);
        const std::string at = "aloe.toml:" + std::to_string(LineOf(text, c.curve)) + ": warning: ";
        bool found = false;
        // Other warnings may be there as well; one that starts with the right file and line and
        // has the words is enough.
        for (const std::string& w : warnings) found = found || (w.rfind(at, 0) == 0 && w.find(c.words) != std::string::npos);
        CHECK_MESSAGE(found, (warnings.empty() ? std::string("no warning") : warnings.front()));
    }
}

TEST_CASE("the aloe with a water use that always overflows grows and saves: its water level holds at the largest double") {
    std::string text = SpeciesText("aloe");
    ReplaceOnce(text, "points = [[0, 0.0003], [40, 0.0005]]", "points = [[0, 1e300], [40, 1e300]]");
    ReplaceOnce(text, "points = [[0, 0.4], [20, 1.0], [35, 1.8], [50, 2.5]]",
                "points = [[0, 1e10], [20, 1e10], [35, 1e10], [50, 1e10]]");
    std::vector<uint8_t> out;
    std::string error;
    REQUIRE_MESSAGE(CompileSpecies(text, "aloe.toml", CompileOptions{false}, out, error), error);
    Plant p;
    REQUIRE(LoadPlantBytes(out, p) == kLoadOk);
    RandomState r;
    SeedRandom(r, 5);
    for (int day = 0; day < 20; ++day) {
        GrowthStep(p, r, 72);  // a day of twenty-minute steps
        CAPTURE(day);
        // The use of water overflows, yet the level must stop at the lowest finite double. The
        // comparison is exact, since a clamp gives that very value and not one near it.
        REQUIRE(Get(p, plant_rec::waterLevel) == -DBL_MAX);
        REQUIRE(std::isfinite(Get(p, plant_rec::waterEffect)));
        Plant again;
        std::string why;
        // Saved and loaded again after each day, because a level that growth can reach is one that
        // the loader must accept.
        REQUIRE_MESSAGE(LoadPlantBytes(SerializePlant(p), again, &why) == kLoadOk, why);
    }
}

TEST_CASE("the shipped species compile without warnings") {
    // A list of its own, longer than kSpecies: a species added to one is not covered by the tests
    // that use the other.
    for (const char* name : {"aloe", "boston_fern", "column_cactus", "lemon_tree", "peace_lily", "rubber_plant", "tulip"}) {
        CAPTURE(name);
        std::vector<uint8_t> out;
        std::string error;
        std::vector<std::string> warnings;
        REQUIRE_MESSAGE(CompileSpecies(SpeciesText(name), name, CompileOptions{false}, out, error, &warnings), error);
        CHECK_MESSAGE(warnings.empty(), (warnings.empty() ? std::string() : warnings.front()));
    }
}
