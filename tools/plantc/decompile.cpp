// Plant file to species source.  Every record reachable from the fixed
// fields and the elements is named after its kind and written in the order
// of its offset, so that the compiler lays it out at the same place again.
// The result is compiled back and compared; a file that does not come back
// byte for byte is carried as raw bytes instead.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <stdexcept>

#include "core/plant/curve.h"
#include "core/plant/plant_file.h"
#include "core/plant/record_fields.h"
#include "core/plant/species.h"
#include "tools/plantbuild/plant_builder.h"
#include "tools/plantc/plantc.h"
#include "tools/plantc/plantc_internal.h"
#include "core/plant/render_records.h"

namespace {

struct OutsideRecord {};

// Reads word `index` of the record at `at`, refusing anything outside the
// plant record (the loader's checks do not cover records no element draws).
uint32_t SafeWord(const uint8_t* base, std::size_t size, uint64_t at, uint64_t index) {
    // The second test catches 64-bit wrap. A signed offset of -8 arrives as 2^64 - 8, and with
    // index 2 the sum wraps to 0, which lies inside the record but is less than `at`, so it is
    // refused.
    if (!WordsInside(size, at + 4 * index, 1) || at + 4 * index < at) throw OutsideRecord{};
    return RecordWord(base, static_cast<std::size_t>(at), static_cast<std::size_t>(index));
}

// A descriptor is three consecutive words starting at `word`: the curve's offset, then the x
// divisor and the y factor. Each word is bounds-checked on its own, so a descriptor cut off by the
// end of the record throws.
CurveRef SafeDescriptor(const uint8_t* base, std::size_t size, int32_t at, std::size_t word) {
    return CurveRefFromDescriptor(SafeWord(base, size, static_cast<uint32_t>(at), word),
                                  SafeWord(base, size, static_cast<uint32_t>(at), word + 1),
                                  SafeWord(base, size, static_cast<uint32_t>(at), word + 2));
}

std::string Num(double v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    std::string s(buf, r.ptr);
    // Keeps whole numbers recognisable as floating point: 5 comes out as "5" and becomes "5.0",
    // while "0.25" and "1e+20" stay as they are. The 'n' keeps "inf" and "nan" from getting a
    // suffix.
    if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
    return s;
}

std::string Quote(const std::string& ansi) {
    std::string out = "\"";
    // The bytes must be taken as unsigned. As signed chars, those from 0x80 up would be negative
    // and land in the control character branch below.
    for (unsigned char ch : ansi) {
        if (ch == '"') out += "\\\"";
        else if (ch == '\\') out += "\\\\";
        else if (ch == '\n') out += "\\n";
        else if (ch == '\r') out += "\\r";
        else if (ch == '\t') out += "\\t";
        else if (ch < 0x20 || ch == 0x7F) {
            // The escape takes six characters and the terminator one, so eight bytes are enough.
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04X", ch);
            out += buf;
        } else if (ch < 0x80) {
            out += static_cast<char>(ch);
        } else {  // the single-byte code page as Latin-1
            // Two-byte UTF-8: 0xE9 gives 0xC0 | 3 = 0xC3 here and 0x80 | 0x29 = 0xA9 on the next
            // line.
            out += static_cast<char>(0xC0 | (ch >> 6));
            out += static_cast<char>(0x80 | (ch & 0x3F));
        }
    }
    return out + "\"";
}

std::string VecText(const Vec3& v) { return "[" + Num(v.x) + ", " + Num(v.y) + ", " + Num(v.z) + "]"; }

// The records found so far, by kind. The key is the record's offset, and an empty name means found
// but not yet named. Because std::map iterates by key, writing a map out from front to back gives
// the offset order that the layout needs.
struct Names {
    std::map<int32_t, std::string> curves, colours, ramps, materials, shapes, appearances, models, placements, types;
    // Vertex lists get no name, since their contents are written inside the shapes. Their offsets
    // are kept because they also mark where a preceding record ends.
    std::set<int32_t> vertexLists;
};

// Finds the records by following offsets from one record to the next. The methods that recurse
// enter a record in its map before following its references, so a shared record is walked once and
// a cycle comes to an end.
struct Walker {
    const Plant& p;
    const uint8_t* base;
    std::size_t size;
    Names n;

    // operator[] adds an empty entry for a new offset and leaves an existing name alone, so the
    // preset "one" and "zero" survive. The offset itself is not checked here.
    void Curve(int32_t at) { n.curves[at]; }
    void Ref(const CurveRef& r) { Curve(r.curve); }
    // Only the first word of the descriptor matters to the walk. The divisor and factor are read
    // when the text is written.
    void Desc(int32_t at, std::size_t word) { Curve(static_cast<int32_t>(SafeWord(base, size, at, word))); }

    void Ramp(int32_t at) {
        if (n.ramps.count(at)) return;
        n.ramps[at];
        Desc(at, ramp::position);
        uint32_t count = SafeWord(base, size, at, ramp::count);
        // The count comes from the file. If it is too large, the loop runs off the record and
        // SafeWord throws, so it needs no limit of its own.
        for (uint32_t i = 0; i < count; ++i) n.colours[static_cast<int32_t>(SafeWord(base, size, at, ramp::entries + i))];
    }
    void Material(int32_t at) {
        if (n.materials.count(at)) return;
        n.materials[at];
        // The first twelve words of a material are the offsets of its ramps. Materials() writes
        // them under its keys in this same order.
        for (std::size_t w = 0; w < 12; ++w) Ramp(static_cast<int32_t>(SafeWord(base, size, at, w)));
        Desc(at, material_rec::uByWater);
        Desc(at, material_rec::vByFertilizer);
    }
    void Shape(int32_t at) {
        if (n.shapes.count(at)) return;
        n.shapes[at];
        n.vertexLists.insert(static_cast<int32_t>(SafeWord(base, size, at, shape_rec::vertexList)));
        uint32_t faces = SafeWord(base, size, at, shape_rec::faceCount);
        // Faces vary in length, so they can only be reached one after another: two words of head,
        // then one word for each vertex reference. A face with 4 references takes 6 words, and the
        // next one starts at w + 6. Shapes() steps in the same way.
        std::size_t w = shape_rec::faces;
        for (uint32_t f = 0; f < faces; ++f) {
            Material(static_cast<int32_t>(SafeWord(base, size, at, w + face_rec::material)));
            w += 2 + SafeWord(base, size, at, w + face_rec::refCount);
        }
    }
    void Appearance(int32_t at) {
        if (n.appearances.count(at)) return;
        n.appearances[at];
        uint32_t cols = SafeWord(base, size, at, appearance_rec::columns), rows = SafeWord(base, size, at, appearance_rec::rows);
        if (cols == 0 || rows == 0) return;  // not drawn: nothing more is read
        // These four descriptors and the shape table exist for the walk only when the grid has
        // cells. Appearances() writes just "hidden = true" for the other case and so never asks
        // for their names.
        for (std::size_t d : {appearance_rec::columnByGrowth, appearance_rec::rowByWater, appearance_rec::lightByAngle, appearance_rec::edgeByLength}) Desc(at, d);
        for (uint32_t i = 0; i < cols * rows; ++i) Shape(static_cast<int32_t>(SafeWord(base, size, at, appearance_rec::shapes + i)));
    }
    // Checks a whole record at once, ahead of reads through SpeciesView and LoadAt that do not
    // pass through SafeWord. The sign is tested first, because a negative offset cast to 64 bits
    // could wrap back into range when `bytes` is added.
    void Inside(int32_t at, uint64_t bytes) {
        if (at < 0 || static_cast<uint64_t>(at) + bytes > size) throw OutsideRecord{};
    }
    // The curves named by the curve fields of the record at `at`.
    void Curves(int32_t at, std::span<const RecordField> fields) {
        // The caller must have checked the record's extent already, as LoadAt reads straight from
        // memory here.
        for (const RecordField& f : fields)
            if (f.kind == FieldKind::curve) Ref(LoadAt<CurveRef>(base + at + f.offset));
    }
    void Model(int32_t at) {
        Inside(at, growth_model_rec::size);
        if (n.models.count(at)) return;
        n.models[at];
        SpeciesView g{base, at};
        Appearance(g[growth_model_rec::appearance]);
        Curves(at, kGrowthModelFields);
    }
    // Walks a type, its growth model, and through its rules the child types. A type may name
    // itself or an ancestor as a child; the entry made before the rules are followed is what stops
    // the recursion.
    void Type(int32_t at) {
        Inside(at, element_type_rec::fixedSize);
        if (n.types.count(at)) return;
        n.types[at];
        SpeciesView t{base, at};
        // The fixed part has to be checked before this, since the rule count is read from it. This
        // second check covers the rules that follow it, so the loop below can read them directly.
        Inside(at, element_type_rec::fixedSize + element_type_rec::ruleSize * t[element_type_rec::ruleCount]);
        Model(t[element_type_rec::growthModel]);
        Curves(at, kElementTypeFields);
        for (int r = 0; r < t[element_type_rec::ruleCount]; ++r) {
            SpeciesView rule = ChildRuleOf(t, r);
            Curves(rule.offset, kChildRuleFields);
            Inside(rule[child_rule_rec::placement], placement_rec::size);
            // A placement refers to nothing but curves, so it needs no method of its own. Entering
            // it twice does no harm.
            n.placements[rule[child_rule_rec::placement]];
            Curves(rule[child_rule_rec::placement], kPlacementFields);
            Type(rule[child_rule_rec::childType]);
        }
    }
};

// Numbers the unnamed records in offset order. The counter moves only when a name is given: with
// "one" and "zero" already set, the next two curves become c1 and c2. Must run after the walk is
// complete, or records found later would stay nameless.
template <class M>
void NameAll(M& m, const char* prefix) {
    int k = 1;
    for (auto& [at, name] : m)
        if (name.empty()) name = prefix + std::to_string(k++);
}

std::string RefText(const Names& n, const CurveRef& r) {
    const std::string& name = n.curves.at(r.curve);
    if (r.xDivisor == 1.0 && r.yFactor == 1.0) return Quote(name);
    return "{ curve = " + Quote(name) + ", x_div = " + Num(r.xDivisor) + ", y_mul = " + Num(r.yFactor) + " }";
}
std::string DescText(const Names& n, const uint8_t* base, std::size_t size, int32_t at, std::size_t word) {
    CurveRef r = SafeDescriptor(base, size, at, word);
    const std::string& name = n.curves.at(r.curve);
    if (r.xDivisor == 1.0 && r.yFactor == 1.0) return Quote(name);
    // Unlike RefText, this writes the scale words as the integers stored in the descriptor rather
    // than as doubles.
    return "{ curve = " + Quote(name) + ", x_div = " + std::to_string(SafeWord(base, size, at, word + 1)) +
           ", y_mul = " + std::to_string(SafeWord(base, size, at, word + 2)) + " }";
}

// Turns a colour word into the most readable form that keeps all its bits. 130 becomes
// "default_pot", 0x11223300 becomes "#112233", and a word that fits neither form is written as a
// raw number. The values 128 to 131 have a non-zero low byte, so the first two forms cannot clash.
std::string ColourText(uint32_t word) {
    static const char* const users[] = {"pot", "saucer", "default_pot", "default_saucer"};
    if (word >= 128 && word <= 131) return Quote(users[word - 128]);
    if ((word & 0xFF) == 0) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "#%02x%02x%02x", (word >> 24) & 0xFF, (word >> 16) & 0xFF, (word >> 8) & 0xFF);
        return Quote(buf);
    }
    return "{ raw = " + std::to_string(word) + " }";
}

// Writes the readable source of a plant whose records the walker has
// named, one section (or one kind of record) at a time.
struct SourceWriter {
    const Plant& p;
    const uint8_t* base;
    std::size_t size;
    // Refers to the walker's names, which must be complete and must outlive the writer.
    // Structured() holds both.
    const Names& n;
    int32_t fileCapacity;
    std::set<int32_t> starts;  // where each named record starts
    std::string s;

    // Where the record at `at` ends: at the next record's start.
    int32_t endOf(int32_t at) const {
        // The search is for a start strictly after `at`, so a record does not end at itself. With
        // starts 100, 160 and 220, the record at 160 ends at 220. The last record runs up to the
        // stored header size.
        auto it = starts.upper_bound(at);
        return it == starts.end() ? Get(p, plant_rec::headerSize) : *it;
    }
    uint32_t word(std::size_t off) const { return SafeWord(base, size, off, 0); }

    // `key = value` of field `f` of the record at `r` (angles in radians,
    // flags as one number).
    std::string FieldText(const RecordField& f, const uint8_t* r) const {
        // The number of entries follows from the field's size at 8 bytes a double, so a 24-byte
        // field gives three numbers.
        auto list = [&] {
            std::string l = "[";
            for (std::size_t i = 0; i < FieldSize(f) / 8; ++i)
                l += (i ? ", " : "") + Num(LoadAt<double>(r + f.offset + 8 * i));
            return l + "]";
        };
        // Stops at the first null or at the field's size, whichever comes first, as a text that
        // fills its field has no terminator.
        auto text = [&] {
            const char* t = reinterpret_cast<const char*>(r + f.offset);
            std::size_t len = 0;
            while (len < f.size && t[len] != '\0') ++len;
            return std::string(t, len);
        };
        // The suffix marks the value as radians. The stored double is written unconverted, because
        // a trip through degrees could change its last bits.
        const std::string key = TakesRadians(f.kind) ? std::string(f.key) + "_rad" : std::string(f.key);
        switch (f.kind) {
            case FieldKind::curve: return key + " = " + RefText(n, LoadAt<CurveRef>(r + f.offset));
            case FieldKind::number:
            case FieldKind::angle: return key + " = " + Num(LoadAt<double>(r + f.offset));
            case FieldKind::pair:
            case FieldKind::angle_range:
            case FieldKind::numbers: return key + " = " + list();
            case FieldKind::integer: return key + " = " + std::to_string(LoadAt<int32_t>(r + f.offset));
            case FieldKind::flag: return key + " = " + (LoadAt<uint8_t>(r + f.offset) ? "true" : "false");
            case FieldKind::text: return key + " = " + Quote(text());
            case FieldKind::flag_set: return key + " = [" + std::to_string(LoadAt<uint32_t>(r + f.offset)) + "]";
        }
        // Reached only for a kind the switch does not list.
        return key;
    }

    // The fields of a field table, from the record at `at`, one a line.
    void Fields(std::span<const RecordField> fields, int32_t at) {
        for (const RecordField& f : fields) s += FieldText(f, base + at) + "\n";
    }

    // [plant]: name, texts, clock and sizes
    void PlantSection() {
        s += "# Decompiled plant file: compile with plantc to get the same bytes.\n\n[plant]\n";
        Fields(kPlantFields, 0);
        // The keys that are no fixed field (see kPlantSourceKeys).
        s += "element_size = " + std::to_string(ElementSize(p)) + "\n";
        // The capacity is written only when it differs from the element count.
        if (fileCapacity != ElementCount(p)) s += "capacity = " + std::to_string(fileCapacity) + "\n";
        s += "keep_geometry = true\n";
    }

    // [care]: the soil, the climate and the ideals
    void CareSection() {
        s += "\n[care]\n";
        Fields(kCareFields, 0);
    }

    // [environment]: the plant-wide curves
    void EnvironmentSection() {
        s += "\n[environment]\n";
        Fields(kEnvironmentFields, 0);
    }

    // [user_colours]: labels and the four user colours
    void UserColoursSection() {
        s += "\n[user_colours]\n";
        s += "pot_label = " + Quote(GetText(p, plant_rec::potColourLabel)) + "\n";
        s += "saucer_label = " + Quote(GetText(p, plant_rec::saucerColourLabel)) + "\n";
        s += "pot = " + ColourText(word(plant_rec::potColour.offset)) + "\n";
        s += "saucer = " + ColourText(word(plant_rec::saucerColour.offset)) + "\n";
        s += "default_pot = " + ColourText(word(plant_rec::defaultPotColour.offset)) + "\n";
        s += "default_saucer = " + ColourText(word(plant_rec::defaultSaucerColour.offset)) + "\n";
    }

    // Every named curve with its points and repeat stretch
    void Curves() {
        for (auto& [at, name] : n.curves) {
            // The builder creates these two itself, so they are referred to by name but get no
            // section. If the file held other data at their offsets, the comparison after
            // compiling back would show it.
            if (name == "one" || name == "zero") continue;
            const uint8_t* c = base + at;
            int32_t count = CurvePointCount(c);
            if (count < 1 || static_cast<uint64_t>(at) + curve::points + curve::pointSize * static_cast<uint64_t>(count) > size)
                throw OutsideRecord{};
            s += "\n[curves." + name + "]\npoints = [";
            for (int32_t i = 0; i < count; ++i)
                s += (i ? ", [" : "[") + Num(CurvePointX(c, i)) + ", " + Num(CurvePointY(c, i)) + "]";
            s += "]\n";
            double rc = LoadAt<double>(c + curve::repeatCount), rs = LoadAt<double>(c + curve::repeatStart),
                   re = LoadAt<double>(c + curve::repeatEnd);
            // The repeat line is left out only when all three values are zero; a single non-zero
            // one brings out the whole triple.
            if (rc != 0 || rs != 0 || re != 0) s += "repeat = [" + Num(rc) + ", " + Num(rs) + ", " + Num(re) + "]\n";
        }
    }

    // The colours, then the colour ramps that name them
    void ColoursAndRamps() {
        s += "\n[colours]\n";
        for (auto& [at, name] : n.colours) s += name + " = " + ColourText(word(static_cast<std::size_t>(at))) + "\n";
        for (auto& [at, name] : n.ramps) {
            uint32_t count = SafeWord(base, size, at, ramp::count);
            s += "\n[ramps." + name + "]\ncolours = [";
            for (uint32_t i = 0; i < count; ++i)
                s += (i ? ", " : "") + Quote(n.colours.at(static_cast<int32_t>(SafeWord(base, size, at, ramp::entries + i))));
            s += "]\nposition = " + DescText(n, base, size, at, ramp::position) + "\n";
        }
    }

    // Materials: twelve ramps and the two mixing curves
    void Materials() {
        // The position in this list is the word index in the material record, so the order must
        // not change: a swap would put ramps under the wrong keys.
        static const char* const keys[12] = {"fill_front", "fill_back", "fill_u_low", "fill_u_high", "fill_v_low",
                                             "fill_v_high", "edge_front", "edge_back", "edge_u_low", "edge_u_high",
                                             "edge_v_low", "edge_v_high"};
        for (auto& [at, name] : n.materials) {
            s += "\n[materials." + name + "]\n";
            for (std::size_t k = 0; k < 12; ++k)
                s += std::string(keys[k]) + " = " + Quote(n.ramps.at(static_cast<int32_t>(SafeWord(base, size, at, k)))) + "\n";
            s += "u = " + DescText(n, base, size, at, material_rec::uByWater) + "\n";
            s += "v = " + DescText(n, base, size, at, material_rec::vByFertilizer) + "\n";
        }
    }

    // Shapes as raw meshes: vertices, and faces with their edge flags
    void Shapes() {
        for (auto& [at, name] : n.shapes) {
            uint32_t unit = SafeWord(base, size, at, shape_rec::unit), vc = SafeWord(base, size, at, shape_rec::vertexCount);
            // Vertices live in a separate record of three signed words each, so vertex i starts at
            // word 3 * i of the list and not of the shape.
            int32_t vl = static_cast<int32_t>(SafeWord(base, size, at, shape_rec::vertexList));
            s += "\n[shapes." + name + "]\nkind = \"mesh\"\nraw = true\nunit = " + std::to_string(unit) + "\nvertices = [";
            for (uint32_t i = 0; i < vc; ++i) {
                s += i ? ", [" : "[";
                for (uint32_t k = 0; k < 3; ++k)
                    s += (k ? ", " : "") + std::to_string(static_cast<int32_t>(SafeWord(base, size, vl, 3 * i + k)));
                s += "]";
            }
            s += "]\nfaces = [\n";
            uint32_t faces = SafeWord(base, size, at, shape_rec::faceCount);
            std::size_t wd = shape_rec::faces;
            for (uint32_t f = 0; f < faces; ++f) {
                uint32_t refs = SafeWord(base, size, at, wd + face_rec::refCount);
                std::string v, e;
                for (uint32_t k = 0; k < refs; ++k) {
                    // One word packs a vertex index in the low bits and the edge flags above it.
                    // They are split into the parallel lists `v` and `e`, which keep the same
                    // length and order.
                    uint32_t r = SafeWord(base, size, at, wd + face_rec::refs + k);
                    v += (k ? ", " : "") + std::to_string(r & face_rec::indexMask);
                    e += (k ? ", " : "") + std::to_string(r >> face_rec::flagShift);
                }
                s += "  { material = " + Quote(n.materials.at(static_cast<int32_t>(SafeWord(base, size, at, wd + face_rec::material)))) +
                     ", v = [" + v + "], e = [" + e + "] },\n";
                // Same step as in Walker::Shape; the two must agree, or material names would be
                // looked up from the wrong words.
                wd += 2 + refs;
            }
            s += "]\n";
        }
    }

    // Appearances: shape table, thresholds, curves and mix grid
    void Appearances() {
        for (auto& [at, name] : n.appearances) {
            s += "\n[appearances." + name + "]\n";
            uint32_t cols = SafeWord(base, size, at, appearance_rec::columns), rows = SafeWord(base, size, at, appearance_rec::rows);
            if (cols == 0 || rows == 0) {
                s += "hidden = true\n";
                continue;
            }
            s += "shapes = [";
            for (uint32_t r = 0; r < rows; ++r) {
                s += r ? ", [" : "[";
                for (uint32_t c = 0; c < cols; ++c)
                    s += (c ? ", " : "") + Quote(n.shapes.at(static_cast<int32_t>(SafeWord(base, size, at, appearance_rec::shapes + r * cols + c))));
                s += "]";
            }
            s += "]\n";
            s += "word3 = " + std::to_string(SafeWord(base, size, at, 3)) + "\n";
            s += "u_threshold = " + std::to_string(SafeWord(base, size, at, appearance_rec::uThreshold)) + "\n";
            s += "v_threshold = " + std::to_string(SafeWord(base, size, at, appearance_rec::vThreshold)) + "\n";
            s += "column = " + DescText(n, base, size, at, appearance_rec::columnByGrowth) + "\n";
            s += "row = " + DescText(n, base, size, at, appearance_rec::rowByWater) + "\n";
            s += "light = " + DescText(n, base, size, at, appearance_rec::lightByAngle) + "\n";
            s += "edge_light = " + DescText(n, base, size, at, appearance_rec::edgeByLength) + "\n";
            uint32_t gw = SafeWord(base, size, at, appearance_rec::gridWidth);
            // The record stores the mix grid's width but its height has to be worked out from the
            // words between the shape table and the next record. If 8 words remain and the width
            // is 4, there are 2 rows. A zero width or no remaining words gives an empty grid, and
            // the width test also guards the division. This relies on `starts` being filled
            // beforehand.
            std::size_t first = appearance_rec::shapes + static_cast<std::size_t>(cols) * rows;
            std::size_t words = (static_cast<std::size_t>(endOf(at) - at)) / 4;
            std::size_t gridRows = gw && words > first ? (words - first) / gw : 0;
            s += "mix = [";
            for (std::size_t r = 0; r < gridRows; ++r) {
                s += r ? ", [" : "[";
                for (uint32_t c = 0; c < gw; ++c) s += (c ? ", " : "") + std::to_string(SafeWord(base, size, at, first + r * gw + c));
                s += "]";
            }
            s += "]\n";
        }
    }

    // Growth models
    void GrowthModels() {
        for (auto& [at, name] : n.models) {
            SpeciesView g{base, at};
            s += "\n[growth_models." + name + "]\n";
            s += "appearance = " + Quote(n.appearances.at(g[growth_model_rec::appearance])) + "\n";
            Fields(kGrowthModelFields, at);
        }
    }

    // Placements, angles in radians
    void Placements() {
        for (auto& [at, name] : n.placements) {
            s += "\n[placements." + name + "]\n";
            Fields(kPlacementFields, at);
        }
    }

    // Element types with their child rules
    void Types() {
        for (auto& [at, name] : n.types) {
            SpeciesView t{base, at};
            s += "\n[types." + name + "]\n";
            // The references are written by name, so the offset is looked up in the walker's map.
            // Types may name types that come later in the text, as all names are given before
            // writing starts.
            s += "growth_model = " + Quote(n.models.at(t[element_type_rec::growthModel])) + "\n";
            Fields(kElementTypeFields, at);
            s += "max_children = " + std::to_string(t[element_type_rec::maxChildren]) + "\n";
            s += "rules = [\n";
            for (int r = 0; r < t[element_type_rec::ruleCount]; ++r) {
                SpeciesView rule = ChildRuleOf(t, r);
                s += "  { child = " + Quote(n.types.at(rule[child_rule_rec::childType])) + ", max = " + std::to_string(rule[child_rule_rec::maxCount]);
                // A rule is written as one inline table, so its fields are joined by commas here
                // instead of going through Fields(), which puts each on its own line.
                for (const RecordField& f : kChildRuleFields) s += ", " + FieldText(f, rule.at());
                s += ", placement = " + Quote(n.placements.at(rule[child_rule_rec::placement])) + " },\n";
            }
            s += "]\n";
        }
    }

    // The root frame, then every element with its whole state
    void RootAndElements() {
        // Element 0 is the root and has a shorter section: no parent, rule or other attachment
        // values are written for it.
        const uint8_t* r0 = ElementAt(p, 0);
        s += "\n[root]\ntype = " + Quote(n.types.at(Get(r0, element_rec::type))) + "\n";
        s += std::string("counted = ") + (Get(r0, element_rec::counted) ? "true" : "false") + "\n";
        s += "growth = " + Num(Get(r0, element_rec::growth)) + "\n";
        s += "axis_x = " + VecText(Get(r0, element_rec::axisX)) + "\n";
        s += "axis_y = " + VecText(Get(r0, element_rec::axisY)) + "\n";
        s += "axis_z = " + VecText(Get(r0, element_rec::axisZ)) + "\n";
        s += "position = " + VecText(Get(r0, element_rec::position)) + "\n";
        s += "extent = [" + Num(Get(r0, element_rec::extentX)) + ", " + Num(Get(r0, element_rec::extentY)) + ", " + Num(Get(r0, element_rec::extentZ)) + "]\n";
        // Elements are written in index order without an index of their own, so their order in the
        // text must stay as it is for the parent numbers to keep their meaning.
        for (int32_t i = 1; i < ElementCount(p); ++i) {
            const uint8_t* e = ElementAt(p, i);
            s += "\n[[elements]]\n";
            s += "parent = " + std::to_string(Get(e, element_rec::parent)) + "\n";
            s += "rule = " + std::to_string(Get(e, element_rec::rule)) + "\n";
            s += "type = " + Quote(n.types.at(Get(e, element_rec::type))) + "\n";
            s += std::string("counted = ") + (Get(e, element_rec::counted) ? "true" : "false") + "\n";
            s += "orient = " + std::to_string(Get(e, element_rec::orientRef)) + "\n";
            s += "twist = " + std::to_string(Get(e, element_rec::twistRef)) + "\n";
            s += "growth = " + Num(Get(e, element_rec::growth)) + "\n";
            s += "scale = [" + Num(Get(e, element_rec::scaleXY)) + ", " + Num(Get(e, element_rec::scaleZ)) + "]\n";
            s += "water_state = " + Num(Get(e, element_rec::waterState)) + "\n";
            s += "fertilizer_state = " + Num(Get(e, element_rec::fertilizerState)) + "\n";
            s += "water_trend = " + std::to_string(Get(e, element_rec::waterTrend)) + "\n";
            s += "fertilizer_trend = " + std::to_string(Get(e, element_rec::fertilizerTrend)) + "\n";
            s += "rates = [" + Num(Get(e, element_rec::waterFallRate)) + ", " + Num(Get(e, element_rec::waterRiseRate)) + ", " +
                 Num(Get(e, element_rec::fertilizerFallRate)) + ", " + Num(Get(e, element_rec::fertilizerRiseRate)) + "]\n";
            s += "side = " + VecText(Get(e, element_rec::localSide)) + "\n";
            s += "direction = " + VecText(Get(e, element_rec::localDirection)) + "\n";
            s += "attachment = " + VecText(Get(e, element_rec::attachment)) + "\n";
            s += "axis_x = " + VecText(Get(e, element_rec::axisX)) + "\n";
            s += "axis_y = " + VecText(Get(e, element_rec::axisY)) + "\n";
            s += "axis_z = " + VecText(Get(e, element_rec::axisZ)) + "\n";
            s += "position = " + VecText(Get(e, element_rec::position)) + "\n";
            s += "extent = [" + Num(Get(e, element_rec::extentX)) + ", " + Num(Get(e, element_rec::extentY)) + ", " + Num(Get(e, element_rec::extentZ)) + "]\n";
        }
    }

    // The icon bytes
    void Icon() {
        // The icon occupies the first bytes of the record, hence the plain base pointer.
        s += "\n[icon]\ndata = \"" + EncodeBase64(base, plant_rec::iconSize) + "\"\n";
        const uint32_t steps = Get(p, plant_rec::iconSteps), seed = Get(p, plant_rec::iconSeed);
        // With both values zero there is nothing to reproduce, and the two keys are left out.
        if (steps == 0 && seed == 0) return;
        // The days that compile back to exactly these steps.
        const int32_t period = Get(p, plant_rec::stepPeriod);
        double days = 0.0;
        if (period > 0) {
            // The direct quotient can miss by a rounding error: 10 steps of 3600 seconds are 36000
            // / 86400 = 0.41666..., which has no exact double. The loops below move it by the
            // smallest possible amounts, first up while the steps fall short, then down while they
            // exceed. A period that is not positive skips all this and leaves 0.0 days.
            days = static_cast<double>(steps) * period / 86400.0;
            while (IconSteps(days, period) < steps) days = std::nextafter(days, HUGE_VAL);
            while (days > 0.0 && IconSteps(days, period) > steps) days = std::nextafter(days, 0.0);
        }
        s += "days = " + Num(days) + "\nseed = " + std::to_string(seed) + "\n";
    }
};

// Builds the readable source in a fixed order: preset the constant curves, walk all records, name
// them, collect their starts, then write. Each stage uses the finished result of the one before.
// Throws OutsideRecord or std::out_of_range if the records do not hold together.
std::string Structured(const Plant& p, int32_t fileCapacity) {
    const uint8_t* base = RecordBase(p);
    const std::size_t size = p.record.size();
    Walker w{p, base, size, {}};
    // The builder's two constant curves open the species area.
    PlantBuilder probe;
    InitPlantBuilder(probe);
    // Set before the walk and the naming, so that NameAll passes over them.
    w.n.curves[probe.oneCurve] = "one";
    w.n.curves[probe.zeroCurve] = "zero";
    // The walk starts from two places: the curves in the fixed fields at offset 0, and the type of
    // each element. A record that neither leads to is not written.
    w.Curves(0, kEnvironmentFields);
    for (int32_t i = 0; i < ElementCount(p); ++i) w.Type(Get(ElementAt(p, i), element_rec::type));
    NameAll(w.n.curves, "c"), NameAll(w.n.colours, "k"), NameAll(w.n.ramps, "r"), NameAll(w.n.materials, "m");
    NameAll(w.n.shapes, "s"), NameAll(w.n.appearances, "a"), NameAll(w.n.models, "g");
    NameAll(w.n.placements, "p"), NameAll(w.n.types, "t");
    const Names& n = w.n;

    // The set begins with the vertex lists, which have no map of their own; the loop below adds
    // the offsets of the named records.
    SourceWriter out{p, base, size, n, fileCapacity, std::set<int32_t>(n.vertexLists.begin(), n.vertexLists.end()), {}};
    for (auto* m : {&n.curves, &n.colours, &n.ramps, &n.materials, &n.shapes, &n.appearances, &n.models,
                    &n.placements, &n.types})
        for (auto& [at, name] : *m) out.starts.insert(at);
    out.PlantSection();
    out.CareSection();
    out.EnvironmentSection();
    out.UserColoursSection();
    out.Curves();
    out.ColoursAndRamps();
    out.Materials();
    out.Shapes();
    out.Appearances();
    out.GrowthModels();
    out.Placements();
    out.Types();
    out.RootAndElements();
    out.Icon();
    return out.s;
}

}  // namespace

// Returns false, with `error` set, only when the file does not load. Otherwise `source` holds
// either the structured text or the raw form. With structuredOnly, a structured text is returned
// without being compiled back and compared, so it carries no promise of equal bytes.
bool DecompilePlant(std::span<const uint8_t> file, std::string& source, std::string& error, bool structuredOnly) {
    Plant p;
    std::string why;
    if (LoadPlantBytes(file, p, &why) != kLoadOk) {
        error = "not a valid plant file: " + why;
        return false;
    }
    // The loader replaces the stored capacity; the file's own value is kept.
    std::string s;
    try {
        s = Structured(p, LoadAt<int32_t>(file.data() + plant_rec::capacity.offset));
    } catch (const OutsideRecord&) {
        s.clear();  // records the loader never reads point outside: carried raw
    } catch (const std::out_of_range&) {
        // Comes from a map lookup with at(), when the writer needs a name the walker did not
        // collect.
        s.clear();
    }
    if (structuredOnly && !s.empty()) {
        source = s;
        return true;
    }
    std::vector<uint8_t> again;
    std::string err;
    CompileOptions o;
    // The source already carries the icon's bytes, so the trial compile need not draw one.
    o.renderIcon = false;
    // The sizes are compared first because std::equal here takes its length from `again` alone and
    // would read past the end of a shorter `file`. A failed compile is no error for the caller:
    // `err` is dropped and the raw form is used.
    if (!s.empty() && CompileSpecies(s, "decompiled", o, again, err) &&
        again.size() == file.size() && std::equal(again.begin(), again.end(), file.begin())) {
        source = std::move(s);
        return true;
    }
    // The whole file goes in as Base64, not just the record, so nothing depends on how its
    // contents were understood.
    source = "# Decompiled plant file, carried as raw bytes: its layout is not one this\n"
             "# compiler writes.  Compile with plantc to get the same bytes.\n\n[raw]\nfile = \"" +
             EncodeBase64(file.data(), file.size()) + "\"\n";
    return true;
}
