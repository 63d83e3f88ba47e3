// Species source (TOML) to plant file.  Every curve, colour, ramp, material,
// shape, appearance, growth model, placement and element type has a name;
// the compiler lays the records out with the plant builder, resolves every
// name to its offset and computes the sizes and capacities.
#include <algorithm>
#include <array>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <set>

#include <toml.h>

#include "core/growth/growth.h"
#include "core/plant/curve.h"
#include "core/plant/double_bits.h"
#include "core/plant/plant_file.h"
#include "core/plant/record_fields.h"
#include "core/plant/species.h"
#include "tools/plantbuild/plant_builder.h"
#include "tools/plantc/plantc.h"
#include "tools/plantc/plantc_internal.h"
#include "core/plant/render_records.h"

namespace {

// Fail throws this, and so do the two internal checks for records that were not laid out.
// CompileSpecies catches it and returns the message as its error text, so the message must already
// hold the file name and the line.
struct CompileError {
    std::string message;
};

// Names of the entity kinds, as they appear in messages.
const char* const kCurve = "curve";
const char* const kColour = "colour";
// This text is also the first half of the keys in Compiler::used. LayOutMaterial passes the
// literal "colour ramp" to NamedRef while the never-used check builds its key from kRamp, so the
// two texts must stay equal or every ramp counts as unused. The literals passed for shapes,
// appearances, growth models, placements and element types are tied to their constants in the same
// way.
const char* const kRamp = "colour ramp";
const char* const kMaterial = "material";
const char* const kShape = "shape";
const char* const kAppearance = "appearance";
const char* const kGrowthModel = "growth model";
const char* const kPlacement = "placement";
const char* const kType = "element type";
const char* const kElement = "element";

struct Entity {
    std::string name;
    // Points into the parsed document and owns nothing, so an Entity is good only while the
    // toml::table in CompileSpecies lives.
    const toml::table* table;
    int line;
};

// The state of one compilation, kept across both calls of Build. Build clears the name maps,
// capacities, used, curveNames and refLines at its start; autoCurves, autoCurveAt, autoColours,
// autoColourAt and layingOut survive on purpose, because they carry what the first pass found into
// the second.
struct Compiler {
    std::string file;
    const toml::table* root = nullptr;
    PlantBuilder b;

    // Each map goes from a source name to the record offset of what was laid out under it. Offsets
    // of the first pass are of no use in the second, where the constant curves and inline colours
    // take up room and push the later records back.
    std::map<std::string, int32_t> curves, colours, ramps, materials, shapes, appearances, models, placements,
        types;
    // Constants written as numbers where a curve is expected, and colours
    // written inline in ramps; laid out after the named ones.
    std::vector<double> autoCurves;
    // Keyed by the bits of the double rather than its value, so two constants share a curve only
    // when they are identical to the last bit.
    std::map<uint64_t, int32_t> autoCurveAt;
    std::vector<uint32_t> autoColours;
    // From the colour word to its record offset. During the first pass the offset is a placeholder
    // 0; Build overwrites it once the colour is appended.
    std::map<uint32_t, int32_t> autoColourAt;
    bool layingOut = false;  // second pass: every auto record exists

    // The largest counts met over all shapes. LayOutShape raises them and CompileSpecies writes
    // them into the record after the second pass.
    int32_t faceCapacity = 0, vertexCapacity = 0;
    std::set<std::string> used;  // "kind:name" of every named entity referred to
    // For the warnings: each named curve's name and line by its offset, and
    // the source line of each curve reference read into the record, by the
    // reference's offset (0: left out).
    std::map<int32_t, std::pair<std::string, int>> curveNames;
    std::map<std::size_t, int> refLines;

    // Builds "file:line: what", for example "a.toml:12: shape 'leaf': never used", and leaves the
    // line out when it is 0. It never returns, and callers rely on that: they use a pointer or an
    // optional right after the check that would have failed.
    [[noreturn]] void Fail(int line, const std::string& what) {
        std::string msg = file;
        if (line > 0) msg += ":" + std::to_string(line);
        msg += ": " + what;
        throw CompileError{msg};
    }
    // Takes the line from the node. A null node is allowed, as for a missing key, and gives a
    // message without a line.
    [[noreturn]] void Fail(const toml::node* n, const std::string& what) {
        Fail(n ? static_cast<int>(n->source().begin.line) : 0, what);
    }
};

std::string Who(const char* kind, const std::string& name) { return std::string(kind) + " '" + name + "'"; }

// 0 stands for "no line": Fail and the warnings then print the file name alone, and refLines uses
// it for a field the source leaves out.
int LineOf(const toml::node* n) { return n ? static_cast<int>(n->source().begin.line) : 0; }

// Entities of one [kind.NAME] section, in source order.
std::vector<Entity> Entities(Compiler& c, const char* section, const char* kind) {
    std::vector<Entity> out;
    // A missing section is an empty list, not an error. A name that is needed from it fails later,
    // where it is looked up.
    const toml::node* n = c.root->get(section);
    if (!n) return out;
    const toml::table* t = n->as_table();
    if (!t) c.Fail(n, std::string("'") + section + "' must be a table of named " + kind + "s");
    for (auto&& [k, v] : *t) {
        const toml::table* e = v.as_table();
        if (!e) c.Fail(&v, Who(kind, std::string(k.str())) + ": must be a table");
        out.push_back({std::string(k.str()), e, LineOf(&v)});
    }
    // The TOML table iterates by key, so sorting by line brings back source order, which decides
    // the order of the records. Build calls this twice for the types and matches the two runs by
    // position, so the result must come out the same each time; the stable sort keeps entries on
    // one line in key order.
    std::stable_sort(out.begin(), out.end(), [](const Entity& a, const Entity& b) { return a.line < b.line; });
    return out;
}

// Refuses keys of `t` that are neither in `allowed` nor in `fields`.
void CheckKeys(Compiler& c, const toml::table& t, const std::string& who, std::span<const char* const> allowed,
               std::span<const RecordField> fields) {
    for (auto&& [k, v] : t) {
        bool ok = false;
        for (const char* a : allowed)
            if (k.str() == a) ok = true;
        // A field that takes radians is known under two keys: "polar" would also admit
        // "polar_rad". The reading functions refuse a source that gives both.
        for (const RecordField& f : fields)
            if (k.str() == f.key || (TakesRadians(f.kind) && k.str() == std::string(f.key) + "_rad")) ok = true;
        // An unknown key is an error so that a misspelt field does not quietly leave its default
        // in the record.
        if (!ok) c.Fail(&v, who + ": unknown field '" + std::string(k.str()) + "'");
    }
}
// Lets callers write the allowed keys in braces. The span made here points at the caller's
// temporary list, which lives until the call ends, so it must not be kept.
void CheckKeys(Compiler& c, const toml::table& t, const std::string& who, std::initializer_list<const char*> allowed,
               std::span<const RecordField> fields = {}) {
    CheckKeys(c, t, who, std::span<const char* const>(allowed.begin(), allowed.size()), fields);
}

// A number of the source; nan and inf are none (the loader refuses them).
std::optional<double> AsNumber(const toml::node& n) {
    if (auto d = n.as_floating_point()) {
        if (!std::isfinite(d->get())) return std::nullopt;
        return d->get();
    }
    // Whole numbers count as numbers too, so 1 and 1.0 read the same. Integers beyond 2^53 may be
    // rounded by the conversion to double.
    if (auto i = n.as_integer()) return static_cast<double>(i->get());
    return std::nullopt;
}

// `def` comes back unchanged when the key is missing; a key of the wrong type fails instead of
// falling back to it.
double Number(Compiler& c, const toml::table& t, const char* key, double def, const std::string& who) {
    const toml::node* n = t.get(key);
    if (!n) return def;
    auto v = AsNumber(*n);
    if (!v) c.Fail(n, who + ": '" + key + "' must be a number");
    return *v;
}

// A float is refused even when it is whole, so 3.0 fails where 3 passes. The range test covers
// values from the source only, not `def`. The default range is that of int32_t; callers that store
// an unsigned 32-bit word pass 0..0xFFFFFFFF instead.
int64_t Integer(Compiler& c, const toml::table& t, const char* key, int64_t def, const std::string& who,
                int64_t lo = INT32_MIN, int64_t hi = INT32_MAX) {
    const toml::node* n = t.get(key);
    if (!n) return def;
    auto i = n->as_integer();
    if (!i) c.Fail(n, who + ": '" + key + "' must be an integer");
    if (i->get() < lo || i->get() > hi)
        c.Fail(n, who + ": '" + key + "' must lie in " + std::to_string(lo) + ".." + std::to_string(hi));
    return i->get();
}

bool Boolean(Compiler& c, const toml::table& t, const char* key, bool def, const std::string& who) {
    const toml::node* n = t.get(key);
    if (!n) return def;
    auto b = n->as_boolean();
    if (!b) c.Fail(n, who + ": '" + key + "' must be true or false");
    return b->get();
}

std::string String(Compiler& c, const toml::table& t, const char* key, const std::string& def, const std::string& who) {
    const toml::node* n = t.get(key);
    if (!n) return def;
    auto s = n->as_string();
    if (!s) c.Fail(n, who + ": '" + key + "' must be a text");
    return s->get();
}

// `n` may be null, which fails like a value that is not a list. Both limits are inclusive: 3 and 3
// demand exactly three numbers, while 1 and 2 accept [a] or [a, b] and report "needs 1 to 2
// numbers" otherwise.
std::vector<double> Numbers(Compiler& c, const toml::node* n, const std::string& who, const char* key,
                            std::size_t minCount, std::size_t maxCount) {
    std::vector<double> out;
    const toml::array* a = n ? n->as_array() : nullptr;
    if (!a) c.Fail(n, who + ": '" + key + "' must be a list of numbers");
    for (auto&& e : *a) {
        auto v = AsNumber(e);
        if (!v) c.Fail(&e, who + ": '" + key + "' must be a list of numbers");
        out.push_back(*v);
    }
    if (out.size() < minCount || out.size() > maxCount) {
        std::string want = minCount == maxCount ? std::to_string(minCount)
                                                : std::to_string(minCount) + " to " + std::to_string(maxCount);
        c.Fail(n, who + ": '" + key + "' needs " + want + " numbers");
    }
    return out;
}

Vec3 VecField(Compiler& c, const toml::table& t, const char* key, Vec3 def, const std::string& who) {
    const toml::node* n = t.get(key);
    if (!n) return def;
    auto v = Numbers(c, n, who, key, 3, 3);
    return Vec3{v[0], v[1], v[2]};
}

// Degrees by default; a key ending in "_rad" gives radians exactly.
double Angle(Compiler& c, const toml::table& t, const std::string& key, double def, const std::string& who) {
    const toml::node* rad = t.get(key + "_rad");
    const toml::node* deg = t.get(key);
    // Both spellings at once are refused, as one of the two would otherwise be ignored without a
    // word.
    if (rad && deg) c.Fail(rad, who + ": give '" + key + "' or '" + key + "_rad', not both");
    // Radians go into the record untouched, so a value written with enough digits comes back bit
    // for bit, which a detour through degrees could not promise.
    if (rad) return Number(c, t, (key + "_rad").c_str(), def, who);
    // Degrees are scaled here: 90 becomes about 1.5708. `def` is in radians already and must not
    // pass through this factor; the 0.0 is never used because the key is known to exist.
    if (deg) return Number(c, t, key.c_str(), 0.0, who) * (3.14159265358979323846 / 180.0);
    return def;
}

// key = [min, max] or one value for both, in degrees (key_rad in radians);
// `lo` and `hi` stay as they are when the source leaves the key out.
void AngleRange(Compiler& c, const toml::table& t, const char* key, double& lo, double& hi, const std::string& who) {
    std::string rk = std::string(key) + "_rad";
    const toml::node* rad = t.get(rk);
    const toml::node* deg = t.get(key);
    if (rad && deg) c.Fail(rad, who + ": give '" + key + "' or '" + rk + "', not both");
    if (!rad && !deg) return;
    // A single value still has to stand in a list, since Numbers refuses a bare number. [30]
    // becomes 30 and 30, stored as about 0.5236 for both ends.
    auto v = Numbers(c, rad ? rad : deg, who, rad ? rk.c_str() : key, 1, 2);
    if (v.size() == 1) v.push_back(v[0]);
    double k = rad ? 1.0 : 3.14159265358979323846 / 180.0;
    lo = v[0] * k, hi = v[1] * k;
}

// Texts are stored in the single-byte Windows code page: the source is
// UTF-8, and only characters up to U+00FF can be stored.
std::string ToAnsi(Compiler& c, const std::string& utf8, const toml::node* at, const std::string& who) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        unsigned char ch = static_cast<unsigned char>(utf8[i]);
        if (ch < 0x80) {
            out += static_cast<char>(ch);
            ++i;
        } else if ((ch & 0xE0) == 0xC0 && i + 1 < utf8.size()) {
            // Joins the five low bits of the lead byte with the six low bits of the next one. For
            // "é" the bytes C3 A9 give (0x03 << 6) | 0x29 = 0xE9, which is stored as that one
            // byte.
            unsigned cp = ((ch & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
            if (cp > 0xFF) {
                char hex[8];
                // A two-byte sequence reaches U+07FF at most, so four hex digits and the closing
                // NUL fit the buffer with room to spare.
                std::snprintf(hex, sizeof hex, "%04X", cp);
                c.Fail(at, who + ": character U+" + hex + " cannot be stored (only up to U+00FF)");
            }
            out += static_cast<char>(cp);
            i += 2;
        } else {
            // Reached by longer UTF-8 sequences, which lie above U+00FF in any case, and by a lead
            // byte with nothing behind it.
            c.Fail(at, who + ": only characters up to U+00FF can be stored");
        }
    }
    return out;
}

// A text of at most size - 1 bytes into the `size` bytes at `at`, NUL-padded;
// left out, they stay as they are.
void Text(Compiler& c, const toml::table& t, const char* key, uint8_t* at, std::size_t size, const std::string& who) {
    const toml::node* n = t.get(key);
    if (!n) return;
    // Converted before it is measured, so the limit counts stored bytes: "é" takes one, although
    // the source spends two on it.
    std::string s = ToAnsi(c, String(c, t, key, "", who), n, who);
    // One byte is kept for the closing NUL: a field of 8 bytes takes a text of up to 7.
    if (s.size() >= size)
        c.Fail(n, who + ": '" + key + "' is " + std::to_string(s.size()) + " bytes long; at most " +
                      std::to_string(size - 1) + " fit");
    std::memcpy(at, s.data(), s.size());
    // Clearing the rest of the field matters because it may already hold a longer default text,
    // whose tail would otherwise show behind the new one.
    std::memset(at + s.size(), 0, size - s.size());
}

// flags = a list of flag names and numbers, the bits of all of them.
uint32_t FlagSet(Compiler& c, const toml::node* fn, std::span<const FlagName> names, const char* key,
                 const std::string& who) {
    const toml::array* fa = fn->as_array();
    if (!fa) c.Fail(fn, who + ": '" + key + "' is a list of flag names or a number");
    uint32_t flags = 0;
    for (auto&& f : *fa) {
        if (auto i = f.as_integer()) {
            // Numbers allow bits that have no name. The cast keeps the low 32 bits. A name with
            // bit 1 listed next to the number 4 gives 5.
            flags |= static_cast<uint32_t>(i->get());
            continue;
        }
        bool known = false;
        if (auto s = f.as_string())
            for (const FlagName& k : names)
                if (s->get() == k.name) flags |= k.bit, known = true;
        // One unknown entry fails the whole list, so a misspelt flag is not dropped silently.
        if (!known) c.Fail(&f, who + ": unknown flag " + (f.as_string() ? "'" + f.as_string()->get() + "'" : std::string("value")));
    }
    return flags;
}

// Curves ----------------------------------------------------------------------
int32_t ConstantCurve(Compiler& c, double y) {
    // Comparing bits keeps -0.0 apart from 0.0: it gets a curve of its own and does not share the
    // builder's zero curve.
    if (Bits(y) == Bits(1.0)) return c.b.oneCurve;
    if (Bits(y) == Bits(0.0)) return c.b.zeroCurve;
    auto it = c.autoCurveAt.find(Bits(y));
    if (it != c.autoCurveAt.end()) return it->second;
    // The second pass may only ask for constants the first pass has met. If the passes took
    // different paths through the source, this stops the build before a placeholder offset could
    // reach the file.
    if (c.layingOut) throw CompileError{"internal: constant curve not laid out"};
    c.autoCurves.push_back(y);
    // The placeholder has to be the offset of a real curve, because the first pass evaluates curve
    // references too (ReadField and LayOutElements call EvalCurve). For 0.5 the first pass notes
    // the value and hands out the constant-1 curve; the second lays out a curve of 0.5 and
    // replaces this entry.
    c.autoCurveAt[Bits(y)] = c.b.oneCurve;  // placeholder for the first pass
    return c.b.oneCurve;
}

// A curve reference: "name", a number (a constant curve), or
// { curve = "name" | number, x_div = d, y_mul = f }.
CurveRef CurveRefOf(Compiler& c, const toml::node& n, const std::string& who, const std::string& field) {
    if (auto s = n.as_string()) {
        auto it = c.curves.find(s->get());
        if (it == c.curves.end()) c.Fail(&n, who + ": unknown curve '" + s->get() + "'");
        c.used.insert(std::string(kCurve) + ":" + s->get());
        // A plain name gives divisor 1 and factor 1; only the table form can set others.
        return MakeCurveRef(it->second);
    }
    if (auto v = AsNumber(n)) return MakeCurveRef(ConstantCurve(c, *v));
    if (auto t = n.as_table()) {
        CheckKeys(c, *t, who + " " + field, {"curve", "x_div", "y_mul"});
        const toml::node* cn = t->get("curve");
        // A table inside a table is refused, so the recursive call below goes one level deep and
        // ends in a name or a number.
        if (!cn || cn->as_table()) c.Fail(&n, who + ": '" + field + "' needs a curve name or a number");
        // The inner call resolves the name or constant with scales of 1, and then both scales are
        // set from this table. { curve = "c", x_div = 10 } yields the offset of c, divisor 10 and
        // factor 1.
        CurveRef r = CurveRefOf(c, *cn, who, field);
        r.xDivisor = Number(c, *t, "x_div", 1.0, who + " " + field);
        r.yFactor = Number(c, *t, "y_mul", 1.0, who + " " + field);
        // The default divisor is 1, so a 0 can only come from the source and the x_div node exists
        // for the message.
        if (r.xDivisor == 0.0) c.Fail(t->get("x_div"), who + ": '" + field + "' has x_div 0");
        return r;
    }
    c.Fail(&n, who + ": '" + field + "' must be a curve name, a number or a curve table");
}

CurveRef CurveField(Compiler& c, const toml::table& t, const char* key, double def, const std::string& who) {
    const toml::node* n = t.get(key);
    // A curve that is left out still becomes a real reference to a constant curve, so the record
    // field always names a curve. A default other than 0 or 1 joins the automatic constants just
    // as a number in the source does.
    if (!n) return MakeCurveRef(ConstantCurve(c, def));
    return CurveRefOf(c, *n, who, key);
}

// Reads field `f` from `t` (or its default) into the record whose bytes
// start at `r`.
void ReadField(Compiler& c, const toml::table& t, const std::string& who, const RecordField& f, uint8_t* r) {
    // Stores one field at `r` + its offset. `r` may be the record itself or a loose buffer of the
    // same layout. Nothing in here appends to the record, not even a new constant curve, so `r`
    // stays valid while a whole table of fields is read into the builder's record.
    switch (f.kind) {
        case FieldKind::curve:
            StoreAt(r + f.offset, CurveField(c, t, f.key, f.def, who));
            // Lines are kept only for references that go straight into the record. Element types
            // and their rules are read into buffers first, so their curves get no entry and the
            // last loop of OverflowWarnings does not look at them.
            if (r >= c.b.record.data() && r < c.b.record.data() + c.b.record.size())
                c.refLines[static_cast<std::size_t>(r - c.b.record.data()) + f.offset] = LineOf(t.get(f.key));
            break;
        case FieldKind::number: {
            double def = f.def;
            // The default may depend on another field: `from` names a number already stored in the
            // same record, and `via` a curve to pass it through. Both must have been read before
            // this field, which is why CareSection and StartingEffects split their table into
            // steps.
            if (f.from != kNoField) {
                def = LoadAt<double>(r + f.from);
                // Curve offsets count from the start of the record, so the base is the record and
                // not `r`.
                if (f.via != kNoField) def = EvalCurve(c.b.record.data(), LoadAt<CurveRef>(r + f.via), def);
            }
            const double v = Number(c, t, f.key, def, who);
            // Only a field with a message in `above` has its upper limit enforced here. The test
            // also covers a default taken from another field; the message then has no line, as the
            // key is missing.
            if (f.above && v > f.hi) c.Fail(t.get(f.key), who + ": " + f.above);
            StoreAt(r + f.offset, v);
            break;
        }
        case FieldKind::pair:
        case FieldKind::numbers: {
            // These fields are runs of doubles of 8 bytes each: a field of 16 bytes needs exactly
            // two numbers.
            const std::size_t count = FieldSize(f) / 8;
            std::vector<double> v;
            if (const toml::node* n = t.get(f.key)) {
                v = Numbers(c, n, who, f.key, count, count);
                if (f.ordered && v[0] > v[1]) c.Fail(n, who + ": '" + f.key + "' = [min, max] needs min <= max");
            }
            // The source gives all the numbers or none. With none, each place gets its own
            // default.
            for (std::size_t i = 0; i < count; ++i)
                StoreAt(r + f.offset + 8 * i, v.empty() ? FieldDefaultAt(f, i) : v[i]);
            break;
        }
        case FieldKind::integer:
            StoreAt(r + f.offset, static_cast<int32_t>(Integer(c, t, f.key, static_cast<int64_t>(f.def), who,
                                                               static_cast<int64_t>(f.lo), static_cast<int64_t>(f.hi))));
            break;
        case FieldKind::angle:
            StoreAt(r + f.offset, Angle(c, t, f.key, f.def, who));
            break;
        case FieldKind::angle_range: {
            // Both ends start at the one default, and AngleRange leaves them alone when the key is
            // missing.
            double lo = f.def, hi = f.def;
            AngleRange(c, t, f.key, lo, hi, who);
            StoreAt(r + f.offset, lo);
            StoreAt(r + f.offset + 8, hi);
            break;
        }
        case FieldKind::flag:
            StoreAt(r + f.offset, static_cast<uint8_t>(Boolean(c, t, f.key, f.def != 0.0, who) ? 1 : 0));
            break;
        case FieldKind::text:
            // A text that is left out keeps the bytes already there, such as the default name from
            // InitPlantBuilder.
            Text(c, t, f.key, r + f.offset, f.size, who);
            break;
        case FieldKind::flag_set: {
            const toml::node* n = t.get(f.key);
            StoreAt(r + f.offset, n ? FlagSet(c, n, f.flagNames, f.key, who) : static_cast<uint32_t>(f.def));
            break;
        }
    }
}

// Reads every field of a field table, in the table's order.
void ReadFields(Compiler& c, const toml::table& t, const std::string& who, std::span<const RecordField> fields,
                uint8_t* r) {
    // The order counts twice: a field whose default comes from another needs that one read first,
    // and constant curves are laid out in the order in which they are first met.
    for (const RecordField& f : fields) ReadField(c, t, who, f, r);
}

// Copies the fields of a field table from `from` to `to` (both record starts).
void CopyFields(std::span<const RecordField> fields, const uint8_t* from, uint8_t* to) {
    // Touches only the bytes that the table describes. LayOutType depends on this: the growth
    // model, child limit, rule count and placements written by the append stay as they are.
    for (const RecordField& f : fields) std::memcpy(to + f.offset, from + f.offset, FieldSize(f));
}

// The renderer's three-word form: divisor and factor are whole numbers.
std::array<uint32_t, 3> DescriptorField(Compiler& c, const toml::table& t, const char* key, double def,
                                        const std::string& who) {
    CurveRef r = CurveField(c, t, key, def, who);
    // The renderer's form has no fractions, so x_div = 2.5 fails here rather than being cut to 2.
    // The upper limit is the largest 32-bit word.
    for (double v : {r.xDivisor, r.yFactor})
        if (!(v >= 0.0 && v <= 4294967295.0) || v != std::floor(v))
            c.Fail(t.get(key), who + ": '" + key + "' of a renderer record needs whole x_div and y_mul from 0 up");
    // The order of the words is curve offset, divisor, factor.
    return {static_cast<uint32_t>(r.curve), static_cast<uint32_t>(r.xDivisor), static_cast<uint32_t>(r.yFactor)};
}

void LayOutCurve(Compiler& c, const Entity& e) {
    std::string who = Who(kCurve, e.name);
    CheckKeys(c, *e.table, who, {"points", "repeat"});
    const toml::node* pn = e.table->get("points");
    const toml::array* pa = pn ? pn->as_array() : nullptr;
    if (!pa || pa->empty()) c.Fail(e.line, who + ": needs 'points', a list of [x, y] pairs");
    std::vector<CurvePoint> pts;
    for (auto&& p : *pa) {
        auto xy = Numbers(c, &p, who, "points", 2, 2);
        // Only a step back in x fails; two points with the same x are accepted.
        if (!pts.empty() && xy[0] < pts.back().x)
            c.Fail(&p, who + ": points must be in ascending order of x");
        pts.push_back({xy[0], xy[1]});
    }
    double rc = 0, rs = 0, re = 0;
    if (const toml::node* rn = e.table->get("repeat")) {
        auto r = Numbers(c, rn, who, "repeat", 3, 3);
        rc = r[0], rs = r[1], re = r[2];
        // The end must lie beyond the start only when the count is not 0. [0, 0, 0] is fine and
        // equals leaving the key out.
        if (rc != 0 && !(re > rs)) c.Fail(rn, who + ": 'repeat' = [count, start, end] needs end > start");
    }
    c.curves[e.name] = AppendCurve(c.b, pts, rc, rs, re);
    // Entered by offset so that Describe can find the name behind a reference. The built-in "one"
    // and "zero" curves are not entered and are described by the field that uses them.
    c.curveNames[c.curves[e.name]] = {e.name, e.line};
}

// Colours ---------------------------------------------------------------------
// A colour value as the 32-bit little-endian word of its ColourEntry.
std::optional<uint32_t> ParseColourText(const std::string& s) {
    // The position in this list is the value: pot gives 128, saucer 129, default_pot 130 and
    // default_saucer 131. Reordering the list changes the words in every file. IsUserColourName
    // repeats the names and must be kept in step.
    static const char* const users[] = {"pot", "saucer", "default_pot", "default_saucer"};
    for (uint32_t i = 0; i < 4; ++i)
        if (s == users[i]) return 128u + i;
    if (s.size() == 7 && s[0] == '#') {
        uint32_t v = 0;
        auto r = std::from_chars(s.data() + 1, s.data() + 7, v, 16);
        // All six digits must be consumed: for "#12g456" the conversion stops at the g, and the
        // text is refused.
        if (r.ec != std::errc() || r.ptr != s.data() + 7) return std::nullopt;
        uint32_t red = (v >> 16) & 0xFF, green = (v >> 8) & 0xFF, blue = v & 0xFF;
        // The low byte stays 0 for the weight, so "#336699" becomes 0x33669900. User colours
        // differ from these words in having 128 to 131 in the low byte and zeros above it.
        return red << 24 | green << 16 | blue << 8;
    }
    return std::nullopt;
}

bool IsUserColourName(const std::string& s) {
    return s == "pot" || s == "saucer" || s == "default_pot" || s == "default_saucer";
}

// "#rrggbb", a user colour name, or { rgb = "#rrggbb", weight = 0..100 }
// (or { raw = word } for any four bytes).
uint32_t ColourValue(Compiler& c, const toml::node& n, const std::string& who) {
    if (auto s = n.as_string()) {
        auto v = ParseColourText(s->get());
        if (!v) c.Fail(&n, who + ": '" + s->get() + "' is not a colour (\"#rrggbb\", pot, saucer, default_pot, default_saucer)");
        return *v;
    }
    if (auto t = n.as_table()) {
        CheckKeys(c, *t, who, {"rgb", "weight", "raw"});
        // `raw` is looked at first and wins; `rgb` and `weight` next to it are not read.
        if (t->get("raw")) return static_cast<uint32_t>(Integer(c, *t, "raw", 0, who, 0, 0xFFFFFFFFll));
        const toml::node* rgb = t->get("rgb");
        if (!rgb || !rgb->as_string()) c.Fail(&n, who + ": needs 'rgb' = \"#rrggbb\"");
        auto v = ParseColourText(rgb->as_string()->get());
        if (!v || *v < 256) c.Fail(rgb, who + ": 'rgb' must be \"#rrggbb\"");
        // The weight goes into the low byte: "#336699" with weight 50 becomes 0x33669932. Its
        // limit of 100 keeps it below 128, where the user colours begin.
        return (*v & 0xFFFFFF00u) | static_cast<uint32_t>(Integer(c, *t, "weight", 0, who, 0, 100));
    }
    c.Fail(&n, who + ": a colour is \"#rrggbb\", a user colour name or { rgb, weight }");
}

int32_t AppendColourWord(Compiler& c, uint32_t word) {
    uint8_t bytes[4];
    std::memcpy(bytes, &word, 4);
    // Aligned to 4 and not the builder's usual 8, so colours appended one after another lie
    // without gaps.
    return AppendBlob(c.b, std::span<const uint8_t>(bytes, 4), 4);
}

int32_t ColourRef(Compiler& c, const toml::node& n, const std::string& who) {
    if (auto s = n.as_string()) {
        // Named colours are tried before colour texts. Build reserves the user colour names and
        // names starting with '#', so a named colour cannot hide either form.
        auto it = c.colours.find(s->get());
        if (it != c.colours.end()) {
            c.used.insert(std::string(kColour) + ":" + s->get());
            return it->second;
        }
        if (!ParseColourText(s->get())) c.Fail(&n, who + ": unknown colour '" + s->get() + "'");
    }
    uint32_t word = ColourValue(c, n, who);
    // Equal inline colours share one record, whatever way they were written, because the word is
    // the key.
    auto it = c.autoColourAt.find(word);
    if (it != c.autoColourAt.end()) return it->second;
    if (c.layingOut) throw CompileError{"internal: colour not laid out"};
    c.autoColours.push_back(word);
    // The 0 is a placeholder. In the first pass it only ends up in a ramp that is built anew in
    // the second, when Build has filled in the true offset.
    c.autoColourAt[word] = 0;
    return 0;
}

ColourEntry EntryOf(uint32_t word) {
    ColourEntry e;
    std::memcpy(&e, &word, 4);
    return e;
}

// Renderer records --------------------------------------------------------------
void Desc(std::vector<uint32_t>& w, const std::array<uint32_t, 3>& d) { w.insert(w.end(), d.begin(), d.end()); }

// Turns a name into the offset of its record and marks the record as used. The map must be filled
// by then, so whatever a section refers to has to be laid out before it; that fixes the order of
// the calls in Build. A missing key arrives as a null node and fails with the same message as a
// value that is not a text.
int32_t NamedRef(Compiler& c, const std::map<std::string, int32_t>& m, const toml::node* n, const char* kind,
                 const std::string& who, const char* key) {
    if (!n || !n->as_string()) c.Fail(n, who + ": '" + key + "' must name a " + kind);
    auto it = m.find(n->as_string()->get());
    if (it == m.end()) c.Fail(n, who + ": unknown " + std::string(kind) + " '" + n->as_string()->get() + "'");
    c.used.insert(std::string(kind) + ":" + n->as_string()->get());
    return it->second;
}

void LayOutRamp(Compiler& c, const Entity& e) {
    std::string who = Who(kRamp, e.name);
    CheckKeys(c, *e.table, who, {"colours", "position"});
    const toml::node* cn = e.table->get("colours");
    const toml::array* ca = cn ? cn->as_array() : nullptr;
    if (!ca || ca->empty()) c.Fail(e.line, who + ": needs 'colours', a list of at least one colour");
    std::vector<uint32_t> w;
    // The record is the number of colours, three words for "position", then one colour offset
    // each. A ramp of two colours takes 1 + 3 + 2 = 6 words.
    w.push_back(static_cast<uint32_t>(ca->size()));
    Desc(w, DescriptorField(c, *e.table, "position", 0.0, who));
    for (auto&& x : *ca) w.push_back(static_cast<uint32_t>(ColourRef(c, x, who)));
    c.ramps[e.name] = AppendWords(c.b, w);
}

void LayOutMaterial(Compiler& c, const Entity& e) {
    std::string who = Who(kMaterial, e.name);
    // The order of these keys is the order of the words in the record: six fill ramps, then six
    // edge ramps. With the descriptors of u and v a material has 12 + 6 = 18 words.
    static const char* const fill[6] = {"fill_front", "fill_back", "fill_u_low", "fill_u_high", "fill_v_low", "fill_v_high"};
    static const char* const edge[6] = {"edge_front", "edge_back", "edge_u_low", "edge_u_high", "edge_v_low", "edge_v_high"};
    CheckKeys(c, *e.table, who,
              {"fill", "edge", "fill_front", "fill_back", "fill_u_low", "fill_u_high", "fill_v_low", "fill_v_high",
               "edge_front", "edge_back", "edge_u_low", "edge_u_high", "edge_v_low", "edge_v_high", "u", "v"});
    std::vector<uint32_t> w;
    for (int pass = 0; pass < 2; ++pass) {
        const char* const* keys = pass == 0 ? fill : edge;
        const char* all = pass == 0 ? "fill" : "edge";
        for (int i = 0; i < 6; ++i) {
            const toml::node* n = e.table->get(keys[i]);
            // The general key serves only the sides without a key of their own. With fill = "a"
            // and fill_back = "b", word 1 names b and the other five fill words name a.
            if (!n) n = e.table->get(all);
            if (!n) c.Fail(e.line, who + ": needs '" + keys[i] + "' or '" + all + "'");
            w.push_back(static_cast<uint32_t>(NamedRef(c, c.ramps, n, "colour ramp", who, keys[i])));
        }
    }
    Desc(w, DescriptorField(c, *e.table, "u", 0.0, who));
    Desc(w, DescriptorField(c, *e.table, "v", 0.0, who));
    c.materials[e.name] = AppendWords(c.b, w);
}

void LayOutShape(Compiler& c, const Entity& e) {
    std::string who = Who(kShape, e.name);
    MeshData mesh;
    std::string problem;
    uint32_t unit = 1000;
    // The mesh may carry the line of its own problem; without one the error points at the shape.
    if (!BuildShapeMesh(*e.table, mesh, unit, problem)) c.Fail(mesh.problemLine ? mesh.problemLine : e.line, who + ": " + problem);
    std::vector<uint32_t> verts;
    for (auto& v : mesh.vertices)
        for (int32_t k : v) verts.push_back(static_cast<uint32_t>(k));
    // The vertex list is a blob of its own and has to be appended first, since the shape record
    // holds its offset. Each coordinate is one word, negative ones in two's complement.
    int32_t vlist = AppendWords(c.b, verts);
    // The header words are the unit, the vertex count, the offset of the vertex list and the face
    // count. Each face follows with its material offset, its number of refs and the refs, so a
    // face with 4 refs takes 6 words.
    std::vector<uint32_t> w = {unit, static_cast<uint32_t>(mesh.vertices.size()), static_cast<uint32_t>(vlist),
                               static_cast<uint32_t>(mesh.faces.size())};
    for (auto& f : mesh.faces) {
        auto it = c.materials.find(f.material);
        if (it == c.materials.end()) c.Fail(f.line ? f.line : e.line, who + ": unknown material '" + f.material + "'");
        c.used.insert(std::string(kMaterial) + ":" + f.material);
        w.push_back(static_cast<uint32_t>(it->second));
        w.push_back(static_cast<uint32_t>(f.refs.size()));
        for (uint32_t r : f.refs) {
            // Only the bits under indexMask name the vertex; the check masks the others off, but
            // they are written to the record as they came. Without it a face could point beyond
            // the vertex list.
            if ((r & face_rec::indexMask) >= mesh.vertices.size())
                c.Fail(f.line ? f.line : e.line, who + ": a face names vertex " + std::to_string(r & face_rec::indexMask) +
                                                     " of " + std::to_string(mesh.vertices.size()));
            w.push_back(r);
        }
        // A face can have more refs than the shape has vertices, as a vertex may be named again.
        // The capacity must cover the larger of the two: 8 vertices and a face of 10 refs need 10.
        c.vertexCapacity = std::max<int32_t>(c.vertexCapacity, static_cast<int32_t>(f.refs.size()));
    }
    c.faceCapacity = std::max<int32_t>(c.faceCapacity, static_cast<int32_t>(mesh.faces.size()));
    c.vertexCapacity = std::max<int32_t>(c.vertexCapacity, static_cast<int32_t>(mesh.vertices.size()));
    c.shapes[e.name] = AppendWords(c.b, w);
}

void LayOutAppearance(Compiler& c, const Entity& e) {
    std::string who = Who(kAppearance, e.name);
    CheckKeys(c, *e.table, who,
              {"hidden", "shapes", "column", "row", "light", "edge_light", "u_threshold", "v_threshold", "mix",
               "word3"});
    std::vector<uint32_t> w;
    if (Boolean(c, *e.table, "hidden", false, who)) {
        // A hidden appearance is a full header with 0 columns and 0 rows, and four descriptors
        // that name the zero curve with divisor and factor 1: 18 words and no grids. The other
        // keys are not read, though an unknown one has already failed.
        w = {0, 0, 0, 0, 0, 0};
        for (int i = 0; i < 4; ++i) Desc(w, {static_cast<uint32_t>(c.b.zeroCurve), 1, 1});
        c.appearances[e.name] = AppendWords(c.b, w);
        return;
    }
    // shapes = [[row 0: column 0, column 1 ...], [row 1 ...]] (rows by water
    // state, columns by growth); a single name or a flat list is one row.
    std::vector<std::vector<int32_t>> grid;
    const toml::node* sn = e.table->get("shapes");
    if (!sn) c.Fail(e.line, who + ": needs 'shapes' (or hidden = true)");
    auto rowOf = [&](const toml::node& rn) {
        std::vector<int32_t> row;
        if (rn.as_string()) {
            row.push_back(NamedRef(c, c.shapes, &rn, "shape", who, "shapes"));
        } else if (auto ra = rn.as_array()) {
            for (auto&& x : *ra) row.push_back(NamedRef(c, c.shapes, &x, "shape", who, "shapes"));
        } else {
            c.Fail(&rn, who + ": 'shapes' holds shape names");
        }
        return row;
    };
    // The first entry decides the form. ["a", "b"] is one row of two columns, while [["a"], ["b"]]
    // is two rows of one column. In the nested form rowOf also takes a bare name as a row of one.
    if (auto sa = sn->as_array(); sa && !sa->empty() && (*sa)[0].as_array()) {
        for (auto&& r : *sa) grid.push_back(rowOf(r));
    } else {
        grid.push_back(rowOf(*sn));
    }
    // The grid holds at least one row here, so grid[0] exists. The record stores one column count
    // for all rows, hence the check that every row has this length and that it is not 0.
    std::size_t cols = grid[0].size();
    for (auto& r : grid)
        if (r.size() != cols || cols == 0) c.Fail(sn, who + ": every row of 'shapes' needs the same number of shapes");
    // mix = [[[p, q], ...], ...]: rows by v, columns by u.
    std::vector<std::vector<uint32_t>> mix;
    const toml::node* mn = e.table->get("mix");
    if (!mn) c.Fail(e.line, who + ": needs 'mix', the grid of [p, q] weights");
    const toml::array* ma = mn->as_array();
    if (!ma || ma->empty()) c.Fail(mn, who + ": 'mix' is a list of rows of [p, q] pairs");
    for (auto&& r : *ma) {
        const toml::array* ra = r.as_array();
        if (!ra || ra->empty()) c.Fail(&r, who + ": each row of 'mix' is a list of [p, q] pairs");
        std::vector<uint32_t> row;
        for (auto&& cell : *ra) {
            // A whole number is taken as the finished word, without the range check that pairs
            // get.
            if (auto i = cell.as_integer()) {
                row.push_back(static_cast<uint32_t>(i->get()));
                continue;
            }
            auto pq = Numbers(c, &cell, who, "mix", 2, 2);
            if (pq[0] < 0 || pq[0] > 100 || pq[1] < 0 || pq[1] > 100)
                c.Fail(&cell, who + ": mix weights lie in 0..100");
            // p goes into the second byte and q into the lowest: [30, 70] gives 30 * 256 + 70 =
            // 7750. Fractions are cut off.
            row.push_back(static_cast<uint32_t>(pq[0]) << 8 | static_cast<uint32_t>(pq[1]));
        }
        if (!mix.empty() && row.size() != mix[0].size()) c.Fail(&r, who + ": every row of 'mix' needs the same length");
        mix.push_back(row);
    }
    // Six header words start the record, in a fixed order: shape columns, shape rows, mix columns,
    // word3 and the two thresholds. Twelve descriptor words follow, then the shape offsets and the
    // mix words, both row by row. With 2 rows of 3 shapes and a 2 by 2 mix that makes 18 + 6 + 4 =
    // 28 words.
    w.push_back(static_cast<uint32_t>(cols));
    w.push_back(static_cast<uint32_t>(grid.size()));
    w.push_back(static_cast<uint32_t>(mix[0].size()));
    w.push_back(static_cast<uint32_t>(Integer(c, *e.table, "word3", 0, who, 0, 0xFFFFFFFFll)));
    w.push_back(static_cast<uint32_t>(Integer(c, *e.table, "u_threshold", 1, who, 0, 0xFFFFFFFFll)));
    w.push_back(static_cast<uint32_t>(Integer(c, *e.table, "v_threshold", 1, who, 0, 0xFFFFFFFFll)));
    Desc(w, DescriptorField(c, *e.table, "column", 0.0, who));
    Desc(w, DescriptorField(c, *e.table, "row", 0.0, who));
    Desc(w, DescriptorField(c, *e.table, "light", 0.0, who));
    Desc(w, DescriptorField(c, *e.table, "edge_light", 0.0, who));
    for (auto& r : grid)
        for (int32_t s : r) w.push_back(static_cast<uint32_t>(s));
    for (auto& r : mix) w.insert(w.end(), r.begin(), r.end());
    c.appearances[e.name] = AppendWords(c.b, w);
}

// Species records ---------------------------------------------------------------
void LayOutGrowthModel(Compiler& c, const Entity& e) {
    std::string who = Who(kGrowthModel, e.name);
    const toml::table& t = *e.table;
    CheckKeys(c, t, who, {"appearance"}, kGrowthModelFields);
    GrowthModelFields g;
    g.appearance = NamedRef(c, c.appearances, t.get("appearance"), "appearance", who, "appearance");
    // The record is appended with its defaults first and then overwritten field by field from the
    // source. The append may move the record's memory, so the pointer for ReadFields is taken only
    // afterwards, from the returned offset.
    const int32_t at = AppendGrowthModel(c.b, g);
    ReadFields(c, t, who, kGrowthModelFields, c.b.record.data() + at);
    const SpeciesView m{c.b.record.data(), at};
    // Checked on the stored values, so the table's defaults are covered as well as the source. 0
    // passes for both the falling and the rising rates.
    if (m[growth_model_rec::waterFallBase] > 0 || m[growth_model_rec::fertilizerFallBase] > 0)
        c.Fail(e.line, who + ": fall rates must not be positive");
    if (m[growth_model_rec::waterRiseBase] < 0 || m[growth_model_rec::fertilizerRiseBase] < 0) c.Fail(e.line, who + ": rise rates must not be negative");
    c.models[e.name] = at;
}

void LayOutPlacement(Compiler& c, const Entity& e) {
    std::string who = Who(kPlacement, e.name);
    CheckKeys(c, *e.table, who, {}, kPlacementFields);
    // The same pattern as for growth models: append the defaults, then read the source over them
    // through a pointer taken after the append.
    const int32_t at = AppendPlacement(c.b, PlacementFields{});
    ReadFields(c, *e.table, who, kPlacementFields, c.b.record.data() + at);
    c.placements[e.name] = at;
}

struct TypeRules {
    // One flat list for all types, in the order in which the types and their rules are laid out.
    // Build walks it with a single running index, so there must be exactly one entry for every
    // rule stored.
    std::vector<std::pair<const toml::node*, std::string>> childNames;
};

void LayOutType(Compiler& c, const Entity& e, TypeRules& pending) {
    std::string who = Who(kType, e.name);
    const toml::table& t = *e.table;
    CheckKeys(c, t, who, {"growth_model", "max_children", "rules"}, kElementTypeFields);
    ElementTypeFields s;
    s.growthModel = NamedRef(c, c.models, t.get("growth_model"), "growth model", who, "growth_model");
    // The fields are read before the rules (the order lays out constant
    // curves); they are stored once the record is appended.
    uint8_t fields[element_type_rec::fixedSize] = {};
    // These go into a local buffer because the record cannot be appended yet: its size depends on
    // the number of rules, which are read next.
    ReadFields(c, t, who, kElementTypeFields, fields);
    std::vector<std::array<uint8_t, element_type_rec::ruleSize>> ruleFields;
    s.maxChildren = static_cast<uint32_t>(Integer(c, t, "max_children", 0, who, 0, 0xFFFFFFFFll));
    if (const toml::node* rn = t.get("rules")) {
        const toml::array* ra = rn->as_array();
        if (!ra) c.Fail(rn, who + ": 'rules' is a list of { child, max, birth, placement } tables");
        // The rule count is stored in one byte, and so is an element's rule index.
        if (ra->size() > 255) c.Fail(rn, who + ": at most 255 rules");
        for (auto&& r : *ra) {
            const toml::table* rt = r.as_table();
            if (!rt) c.Fail(&r, who + ": each rule is a { child, max, birth, placement } table");
            // Rules are numbered from 0 in messages, the same number that an element gives as
            // 'rule'.
            std::string rw = who + " rule " + std::to_string(s.rules.size());
            CheckKeys(c, *rt, rw, {"child", "max", "placement"}, kChildRuleFields);
            ChildRuleFields cs;
            const toml::node* cn = rt->get("child");
            if (!cn || !cn->as_string()) c.Fail(&r, rw + ": 'child' must name an element type");
            // Only the name is noted, with its node for the error line. The child type may come
            // later in the source or be this very type, so Build looks it up once all types have
            // offsets.
            pending.childNames.push_back({cn, cn->as_string()->get()});
            cs.maxCount = static_cast<uint8_t>(Integer(c, *rt, "max", 1, rw, 0, kMaxRuleCount));
            // The new array starts as zeros and is filled at once. Its address is not kept, since
            // the next rule may move the vector's memory.
            ReadFields(c, *rt, rw, kChildRuleFields, ruleFields.emplace_back().data());
            cs.placement = NamedRef(c, c.placements, rt->get("placement"), "placement", rw, "placement");
            s.rules.push_back(cs);
        }
    }
    const int32_t at = AppendElementType(c.b, s);
    // Has to follow the append. The extent curves in `s` are still empty references, so
    // AppendElementType stores those, and this copy replaces them with what was read from the
    // source.
    CopyFields(kElementTypeFields, fields, c.b.record.data() + at);
    for (std::size_t i = 0; i < ruleFields.size(); ++i)
        CopyFields(kChildRuleFields, ruleFields[i].data(), c.b.record.data() + RuleOffset(at, static_cast<int>(i)));
    c.types[e.name] = at;
}

// Fixed fields ------------------------------------------------------------------
const toml::table* Section(Compiler& c, const char* name) {
    const toml::node* n = c.root->get(name);
    // Null means that the section is missing. Most callers then keep the builder's defaults;
    // LayOutRoot treats it as an error.
    if (!n) return nullptr;
    if (!n->as_table()) c.Fail(n, std::string("'") + name + "' must be a table");
    return n->as_table();
}

void Base64Into(Compiler& c, const toml::node* n, const std::string& who, std::vector<uint8_t>& out) {
    if (!n || !n->as_string()) c.Fail(n, who + " must be a base64 text");
    if (!DecodeBase64(n->as_string()->get(), out)) c.Fail(n, who + ": not valid base64");
}

// [plant]: name, texts, clock, flags and the size limits.
void PlantSection(Compiler& c) {
    const std::string who = "plant";
    if (const toml::table* t = Section(c, "plant")) {
        // The section also holds keys that other functions read, such as keep_geometry,
        // element_size and capacity. Each of them has to be in one of these two lists to get past
        // this check.
        CheckKeys(c, *t, who, kPlantSourceKeys, kPlantFields);
        ReadFields(c, *t, who, kPlantFields, c.b.record.data());
    }
}

// [care]: the ideals, and the levels that start at them.  The effects are
// read once the environment's curves are known.
void CareSection(Compiler& c) {
    if (const toml::table* t = Section(c, "care")) {
        const std::string cw = "care";
        CheckKeys(c, *t, cw, {}, kCareFields);
        // Plain fields come first and the fields that copy them second, so a level finds its ideal
        // already stored, whatever the order of the table. With an ideal of 0.7 and no level
        // given, the level starts at 0.7. Fields with a `via` curve are left to StartingEffects.
        for (const RecordField& f : kCareFields)
            if (f.from == kNoField) ReadField(c, *t, cw, f, c.b.record.data());
        for (const RecordField& f : kCareFields)
            if (f.from != kNoField && f.via == kNoField) ReadField(c, *t, cw, f, c.b.record.data());
    }
}

// [environment]: the plant-wide curves.
void EnvironmentSection(Compiler& c) {
    if (const toml::table* t = Section(c, "environment")) {
        const std::string ew = "environment";
        CheckKeys(c, *t, ew, {}, kEnvironmentFields);
        ReadFields(c, *t, ew, kEnvironmentFields, c.b.record.data());
    }
}

// The plant-wide water and fertilizer effects, from the levels unless the
// source gives them.
void StartingEffects(Compiler& c) {
    // An empty table stands in for a missing [care] section. The effects are then still worked
    // out, because [environment] may have replaced the curves they pass through.
    static const toml::table kNone;
    const toml::table* t = Section(c, "care");
    for (const RecordField& f : kCareFields)
        if (f.via != kNoField) ReadField(c, t ? *t : kNone, "care", f, c.b.record.data());
}

// [user_colours]: labels and colours of the pot and saucer.
void UserColoursSection(Compiler& c) {
    if (const toml::table* t = Section(c, "user_colours")) {
        const std::string uw = "user_colours";
        CheckKeys(c, *t, uw, {"pot_label", "saucer_label", "pot", "saucer", "default_pot", "default_saucer"});
        Text(c, *t, "pot_label", c.b.record.data() + plant_rec::potColourLabel.offset, plant_rec::potColourLabel.size, uw);
        Text(c, *t, "saucer_label", c.b.record.data() + plant_rec::saucerColourLabel.offset, plant_rec::saucerColourLabel.size, uw);
        auto colour = [&](const char* key, const char* fallback) -> std::optional<ColourEntry> {
            const toml::node* n = t->get(key);
            // Each colour and its default stand in for one another: a source that gives only 'pot'
            // sets both the current and the default pot colour. With neither given, both keep what
            // the builder put there.
            if (!n && fallback) n = t->get(fallback);
            if (!n) return std::nullopt;
            uint32_t w = ColourValue(c, *n, uw + " " + key);
            // Words from 128 to 255 are refused because a user colour cannot be defined by another
            // user colour.
            if (w >= 128 && w < 256) c.Fail(n, uw + ": '" + key + "' must be a colour, not a user colour");
            return EntryOf(w);
        };
        if (auto v = colour("default_pot", "pot")) SetField(c.b, plant_rec::defaultPotColour, *v);
        if (auto v = colour("default_saucer", "saucer")) SetField(c.b, plant_rec::defaultSaucerColour, *v);
        if (auto v = colour("pot", "default_pot")) SetField(c.b, plant_rec::potColour, *v);
        if (auto v = colour("saucer", "default_saucer")) SetField(c.b, plant_rec::saucerColour, *v);
    }
}

// The order matters: the care levels, then the environment's curves, then the effects, which send
// the levels through those curves. Build calls this after the named curves are laid out, since the
// fields refer to them.
void FixedFields(Compiler& c) {
    PlantSection(c);
    CareSection(c);
    EnvironmentSection(c);
    StartingEffects(c);
    UserColoursSection(c);
}

// Elements ----------------------------------------------------------------------
// The root element: the plant's base frame.
void LayOutRoot(Compiler& c, std::map<std::string, int32_t>& ids) {
    const toml::table* root = Section(c, "root");
    if (!root) c.Fail(0, "the species needs a [root] table (the plant's base frame)");
    const std::string rw = "root";
    CheckKeys(c, *root, rw, {"type", "axis_x", "axis_y", "axis_z", "position", "extent", "counted", "growth"});
    ElementFields r;
    r.parent = -1;
    r.type = NamedRef(c, c.types, root->get("type"), "element type", rw, "type");
    r.counted = Boolean(c, *root, "counted", true, rw) ? 1 : 0;
    r.axisX = VecField(c, *root, "axis_x", Vec3{1, 0, 0}, rw);
    r.axisY = VecField(c, *root, "axis_y", Vec3{0, 1, 0}, rw);
    r.axisZ = VecField(c, *root, "axis_z", Vec3{0, 0, 1}, rw);
    r.position = VecField(c, *root, "position", Vec3{0, 0, 0}, rw);
    Vec3 ext = VecField(c, *root, "extent", Vec3{1, 1, 1}, rw);
    r.extentX = ext.x, r.extentY = ext.y, r.extentZ = ext.z;
    r.growth = Number(c, *root, "growth", 0.0, rw);
    // The states, rates and local directions of the root are set to 0 in place of the defaults
    // that ElementFields gives an ordinary element.
    r.waterState = r.fertilizerState = 0.0;
    r.waterFallRate = r.waterRiseRate = r.fertilizerFallRate = r.fertilizerRiseRate = 0.0;
    r.localSide = Vec3{0, 0, 0};
    r.localDirection = Vec3{0, 0, 0};
    // The root has no parent whose counters could go up, hence the false.
    AppendElement(c.b, r, false);
    // The root is the first element and therefore index 0. Entering its id here also means that an
    // element calling itself "root" fails as a repeated id.
    ids["root"] = 0;
}

// An element named by `key`: an earlier element's index or id, or `def`.
int32_t ElementRef(Compiler& c, const toml::table& t, const std::map<std::string, int32_t>& ids, const std::string& who,
                   const char* key, int32_t def) {
    const toml::node* n = t.get(key);
    if (!n) return def;
    if (auto i = n->as_integer()) {
        // The count is that of the elements laid out so far, so an index can name neither the
        // element itself nor a later one. Parents therefore always have a smaller index than their
        // children, which is what ends the walk in CheckAncestors.
        if (i->get() < 0 || i->get() >= BuilderElementCount(c.b))
            c.Fail(n, who + ": '" + key + "' must name an earlier element");
        return static_cast<int32_t>(i->get());
    }
    if (!n->as_string()) c.Fail(n, who + ": '" + key + "' must name an earlier element");
    auto it = ids.find(n->as_string()->get());
    if (it == ids.end()) c.Fail(n, who + ": unknown element '" + n->as_string()->get() + "' (elements come after their parents)");
    return it->second;
}

// Authored directions: unit length, and the side vector made square to the
// direction (the frame needs both).
void SquareDirections(Compiler& c, const toml::table& t, const toml::node* item, const std::string& who,
                      ElementFields& e) {
    // Both are references into `e`, so the results are written back in place.
    Vec3& d = e.localDirection;
    Vec3& sv = e.localSide;
    double dl = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (dl < 1e-9) c.Fail(t.get("direction") ? t.get("direction") : item, who + ": 'direction' has no length");
    // The direction must have unit length before the next step, as the product with the side
    // vector is the length along it only then. Direction (0, 0, 2) becomes (0, 0, 1); a side of
    // (0, 1, 1) then has 1 along it and is reduced to (0, 1, 0).
    d = Vec3{d.x / dl, d.y / dl, d.z / dl};
    double along = sv.x * d.x + sv.y * d.y + sv.z * d.z;
    sv = Vec3{sv.x - along * d.x, sv.y - along * d.y, sv.z - along * d.z};
    double sl = std::sqrt(sv.x * sv.x + sv.y * sv.y + sv.z * sv.z);
    // What remains after taking out the part along the direction is nearly nothing when the two
    // are parallel. Scaling it to unit length would only blow up rounding noise, so it is refused.
    if (sl < 1e-6) c.Fail(t.get("side") ? t.get("side") : item, who + ": 'side' must not point along 'direction'");
    sv = Vec3{sv.x / sl, sv.y / sl, sv.z / sl};
}

// orientRef and twistRef must lie on the parent chain.
void CheckAncestors(Compiler& c, const toml::node& item, const std::string& who, const ElementFields& e) {
    for (int32_t ref : {e.orientRef, e.twistRef}) {
        // Climbs from the parent until it meets the reference or reaches the root. The parent
        // itself is accepted, and so is 0, since every chain ends there; a sibling is not on the
        // chain and fails.
        int32_t a = e.parent;
        while (a > 0 && a != ref) a = LoadAt<int32_t>(ElementBytes(c.b, a) + element_rec::parent.offset);
        if (a != ref) c.Fail(&item, who + ": 'orient' and 'twist' must name ancestors");
    }
}

// One [[elements]] entry.
void LayOutElement(Compiler& c, const toml::node& item, std::map<std::string, int32_t>& ids, bool keepGeometry,
                   double startWater, double startFertilizer) {
    const toml::table* t = item.as_table();
    if (!t) c.Fail(&item, "each [[elements]] entry must be a table");
    std::string id = String(c, *t, "id", "", "element");
    // An element without an id is shown by the index it is about to get, for example element '#3'.
    std::string who = Who(kElement, id.empty() ? "#" + std::to_string(BuilderElementCount(c.b)) : id);
    CheckKeys(c, *t, who,
              {"id", "parent", "rule", "type", "counted", "orient", "twist", "growth", "scale", "water_state",
               "fertilizer_state", "water_trend", "fertilizer_trend", "rates", "side", "direction", "attachment",
               "axis_x", "axis_y", "axis_z", "position", "extent", "child_count", "rule_child_counts"});
    ElementFields e;
    // -2 is no valid index, so it shows that the key was missing; the check below turns it into an
    // error.
    e.parent = ElementRef(c, *t, ids, who, "parent", -2);
    if (e.parent < 0) c.Fail(&item, who + ": needs 'parent'");
    e.type = NamedRef(c, c.types, t->get("type"), "element type", who, "type");
    e.rule = static_cast<uint8_t>(Integer(c, *t, "rule", 0, who, 0, 255));
    {
        // The parent is already in the element array, so its type is read back from its bytes, and
        // the rule count from that type's record.
        int32_t parentType = LoadAt<int32_t>(ElementBytes(c.b, e.parent) + element_rec::type.offset);
        uint8_t rules = GetAt(c.b, parentType, element_type_rec::ruleCount);
        // The parent counts its children per rule in bytes that exist
        // only for its type's rules.
        if (e.rule >= rules)
            c.Fail(t->get("rule") ? t->get("rule") : &item,
                   who + ": 'rule' " + std::to_string(e.rule) + " does not exist in its parent's type (" +
                       std::to_string(rules) + " rules)");
    }
    e.counted = Boolean(c, *t, "counted", true, who) ? 1 : 0;
    // Both references fall back to the parent, which always passes CheckAncestors.
    e.orientRef = ElementRef(c, *t, ids, who, "orient", e.parent);
    e.twistRef = ElementRef(c, *t, ids, who, "twist", e.parent);
    e.growth = Number(c, *t, "growth", 0.0, who);
    if (const toml::node* n = t->get("scale")) {
        auto v = Numbers(c, n, who, "scale", 2, 2);
        e.scaleXY = v[0], e.scaleZ = v[1];
    }
    e.waterState = Number(c, *t, "water_state", startWater, who);
    e.fertilizerState = Number(c, *t, "fertilizer_state", startFertilizer, who);
    e.waterTrend = static_cast<int8_t>(Integer(c, *t, "water_trend", 0, who, -128, 127));
    e.fertilizerTrend = static_cast<int8_t>(Integer(c, *t, "fertilizer_trend", 0, who, -128, 127));
    int32_t gmOff = GetAt(c.b, e.type, element_type_rec::growthModel);
    if (const toml::node* n = t->get("rates")) {
        auto v = Numbers(c, n, who, "rates", 4, 4);
        e.waterFallRate = v[0], e.waterRiseRate = v[1], e.fertilizerFallRate = v[2], e.fertilizerRiseRate = v[3];
    } else {
        // Without 'rates' the element takes the base rates of its type's growth model as they
        // stand.
        e.waterFallRate = GetAt(c.b, gmOff, growth_model_rec::waterFallBase);
        e.waterRiseRate = GetAt(c.b, gmOff, growth_model_rec::waterRiseBase);
        e.fertilizerFallRate = GetAt(c.b, gmOff, growth_model_rec::fertilizerFallBase);
        e.fertilizerRiseRate = GetAt(c.b, gmOff, growth_model_rec::fertilizerRiseBase);
    }
    e.localSide = VecField(c, *t, "side", Vec3{0, 1, 0}, who);
    e.localDirection = VecField(c, *t, "direction", Vec3{0, 0, 1}, who);
    // With keep_geometry the source's vectors are stored exactly as written, neither scaled nor
    // made square to each other.
    if (!keepGeometry) SquareDirections(c, *t, &item, who, e);
    e.attachment = VecField(c, *t, "attachment", Vec3{0, 0, 0}, who);
    // The axes, position and extent start at 0 when left out. Unless keep_geometry is set,
    // CompileSpecies runs UpdateGeometry over the finished plant.
    e.axisX = VecField(c, *t, "axis_x", Vec3{0, 0, 0}, who);
    e.axisY = VecField(c, *t, "axis_y", Vec3{0, 0, 0}, who);
    e.axisZ = VecField(c, *t, "axis_z", Vec3{0, 0, 0}, who);
    e.position = VecField(c, *t, "position", Vec3{0, 0, 0}, who);
    Vec3 x = VecField(c, *t, "extent", Vec3{0, 0, 0}, who);
    e.extentX = x.x, e.extentY = x.y, e.extentZ = x.z;
    CheckAncestors(c, item, who, e);
    // Passing true raises the parent's child counters. This is why the rule was checked against
    // the parent's type: the rule picks the counter byte that goes up.
    int32_t index = AppendElement(c.b, e, true);
    if (!id.empty()) {
        if (ids.count(id)) c.Fail(&item, who + ": the id is used twice");
        ids[id] = index;
    }
}

void LayOutElements(Compiler& c, std::map<std::string, int32_t>& ids) {
    const toml::table* plant = Section(c, "plant");
    const bool keepGeometry = plant && Boolean(c, *plant, "keep_geometry", false, "plant");
    LayOutRoot(c, ids);

    // Authored elements start with the states the ideal care gives.
    const uint8_t* base = c.b.record.data();
    // The elements start with what the effect curves give at the ideal levels, not at the plant's
    // current ones. The fixed fields must be complete by now. Appending elements does not disturb
    // `base`, as they live in a vector of their own.
    const double startWater = EvalCurve(base, GetField(c.b, plant_rec::waterEffectByLevel), GetField(c.b, plant_rec::idealWater));
    const double startFertilizer =
        EvalCurve(base, GetField(c.b, plant_rec::fertilizerEffectByLevel), GetField(c.b, plant_rec::idealFertilizer));

    const toml::node* en = c.root->get("elements");
    // A species without elements is allowed: the plant then has the root alone.
    if (!en) return;
    const toml::array* ea = en->as_array();
    if (!ea) c.Fail(en, "'elements' is a list of [[elements]] tables");
    for (auto&& item : *ea) LayOutElement(c, item, ids, keepGeometry, startWater, startFertilizer);
}

// Two passes over the source: the first finds the constant curves and inline
// colours, the second lays everything out with them in place.
void Build(Compiler& c, int32_t elementSize) {
    // Each pass starts a fresh plant, so the record of the first one is thrown away and only the
    // lists of constants and colours carry over.
    InitPlantBuilder(c.b, elementSize);
    c.curves.clear(), c.colours.clear(), c.ramps.clear(), c.materials.clear(), c.shapes.clear();
    c.appearances.clear(), c.models.clear(), c.placements.clear(), c.types.clear();
    c.faceCapacity = c.vertexCapacity = 0;
    c.used.clear();
    c.curveNames.clear();
    c.refLines.clear();
    // These two names can be used without being declared, and declaring them again fails below.
    // They do not come from the source, so the check for unused records does not see them.
    c.curves["one"] = c.b.oneCurve;
    c.curves["zero"] = c.b.zeroCurve;

    for (auto& e : Entities(c, "curves", kCurve)) {
        if (c.curves.count(e.name)) c.Fail(e.line, Who(kCurve, e.name) + ": the name is taken");
        LayOutCurve(c, e);
    }
    // Only the second pass appends the constants, right behind the named curves and before
    // anything refers to a curve. Later records sit at other offsets than in the first pass, so
    // every name is resolved anew.
    if (c.layingOut)
        for (double y : c.autoCurves) c.autoCurveAt[Bits(y)] = AppendConstantCurve(c.b, y);

    if (const toml::node* cn = c.root->get("colours")) {
        const toml::table* ct = cn->as_table();
        if (!ct) c.Fail(cn, "'colours' must be a table of name = colour");
        std::vector<std::pair<int, std::string>> order;
        for (auto&& [k, v] : *ct) order.push_back({LineOf(&v), std::string(k.str())});
        // Sorted by line, and by name for colours on the same line, so the layout follows the
        // source.
        std::stable_sort(order.begin(), order.end());
        for (auto& [line, name] : order) {
            // ColourRef looks for named colours first, so a colour called "pot" would hide the
            // user colour of that name.
            if (IsUserColourName(name) || (!name.empty() && name[0] == '#'))
                c.Fail(line, Who(kColour, name) + ": the name is reserved");
            // The value is read with ColourValue and not ColourRef, so a named colour cannot be
            // defined by the name of another.
            c.colours[name] = AppendColourWord(c, ColourValue(c, *ct->get(name), Who(kColour, name)));
        }
    }
    if (c.layingOut)
        for (uint32_t w : c.autoColours) c.autoColourAt[w] = AppendColourWord(c, w);

    // Each kind refers to records laid out above it: ramps to colours, materials to ramps, shapes
    // to materials, appearances to shapes, growth models to appearances, types to models and
    // placements. Moving a line up makes its names unknown.
    for (auto& e : Entities(c, "ramps", kRamp)) LayOutRamp(c, e);
    for (auto& e : Entities(c, "materials", kMaterial)) LayOutMaterial(c, e);
    for (auto& e : Entities(c, "shapes", kShape)) LayOutShape(c, e);
    for (auto& e : Entities(c, "appearances", kAppearance)) LayOutAppearance(c, e);
    for (auto& e : Entities(c, "growth_models", kGrowthModel)) LayOutGrowthModel(c, e);
    for (auto& e : Entities(c, "placements", kPlacement)) LayOutPlacement(c, e);
    TypeRules pending;
    std::vector<std::pair<int32_t, std::size_t>> typeRuleStart;
    for (auto& e : Entities(c, "types", kType)) LayOutType(c, e, pending);
    // Child types may name any type, the type itself included.
    std::size_t k = 0;
    // Runs over the types in the same order as the layout did, so `k` advances through
    // pending.childNames in step with the stored rules. Two types with 2 and 3 rules use entries
    // 0..1 and 2..4.
    for (auto& e : Entities(c, "types", kType)) {
        int32_t at = c.types[e.name];
        uint8_t rules = GetAt(c.b, at, element_type_rec::ruleCount);
        for (int r = 0; r < rules; ++r, ++k) {
            auto& [node, name] = pending.childNames[k];
            auto it = c.types.find(name);
            if (it == c.types.end()) c.Fail(node, Who(kType, e.name) + ": unknown element type '" + name + "'");
            // A type that is only named by a rule counts as used, even if the rule is its own.
            c.used.insert(std::string(kType) + ":" + name);
            SetRuleChildType(c.b, at, r, it->second);
        }
    }
    // After the types and before the elements: the elements' starting states come from the care
    // and environment fields written here.
    FixedFields(c);
    std::map<std::string, int32_t> ids;
    LayOutElements(c, ids);

    // Every named record must be used: a record nothing refers to would be
    // dead weight in the plant file (and could not be told apart from
    // padding when the file is read back).
    struct Kind {
        const char* section;
        const char* kind;
    };
    for (Kind k : {Kind{"curves", kCurve}, Kind{"ramps", kRamp}, Kind{"materials", kMaterial}, Kind{"shapes", kShape},
                   Kind{"appearances", kAppearance}, Kind{"growth_models", kGrowthModel},
                   Kind{"placements", kPlacement}, Kind{"types", kType}})
        for (auto& e : Entities(c, k.section, k.kind))
            if (!c.used.count(std::string(k.kind) + ":" + e.name)) c.Fail(e.line, Who(k.kind, e.name) + ": never used");
    // Colours are checked apart from the other kinds because their entries are plain values, while
    // Entities demands a table for each name.
    if (const toml::node* cn = c.root->get("colours"))
        for (auto&& [key, v] : *cn->as_table())
            if (!c.used.count(std::string(kColour) + ":" + std::string(key.str())))
                c.Fail(&v, Who(kColour, std::string(key.str())) + ": never used");
}

int32_t MaxRules(Compiler& c) {
    // Reads the source directly, as the element size must be known before Build can start.
    // Anything malformed is passed over here; LayOutType reports it.
    int32_t m = 0;
    for (auto& e : Entities(c, "types", kType))
        if (const toml::node* rn = e.table->get("rules"))
            if (auto ra = rn->as_array()) m = std::max<int32_t>(m, static_cast<int32_t>(ra->size()));
    return m;
}

// The line of the first byte outside the ASCII range that stands outside
// a string and a comment, or 0.  TOML allows such characters only in
// strings and comments, and the TOML library reads some of them there
// (U+00B0, the degree sign, for one) into a path it does not handle: they
// are refused before it sees them.
int StrayNonAsciiLine(const std::string& text) {
    int line = 1;
    std::size_t i = 0;
    const std::size_t n = text.size();
    auto starts = [&](const char* s) { return text.compare(i, std::strlen(s), s) == 0; };
    while (i < n) {
        const char ch = text[i];
        if (ch == '\n') {
            ++line, ++i;
        } else if (ch == '#') {
            while (i < n && text[i] != '\n') ++i;
        } else if (starts("\"\"\"") || starts("'''")) {
            const std::string close = text.substr(i, 3);
            // Only double-quoted strings have escapes. In a ''' string a backslash is an ordinary
            // character and must not swallow the one behind it.
            const bool escapes = ch == '"';
            i += 3;
            while (i < n && !starts(close.c_str())) {
                // Steps onto the escaped character, so an escaped quote cannot start the closing
                // mark. A line end behind the backslash is still counted by the next line.
                if (escapes && text[i] == '\\' && i + 1 < n) ++i;  // an escaped character, maybe a line end
                if (text[i] == '\n') ++line;
                ++i;
            }
            // In an unclosed string this runs past the end of the text, which simply ends the
            // outer loop; the TOML parser then reports the error.
            i += 3;
        } else if (ch == '"' || ch == '\'') {
            // The three-quote forms had to be tested before this, or """ would be read as an empty
            // string and a new opening quote. A one-line string stops at the line end, so a
            // missing quote does not hide the rest of the text, and the outer loop counts that
            // line.
            ++i;
            while (i < n && text[i] != ch && text[i] != '\n') i += ch == '"' && text[i] == '\\' ? 2 : 1;
            if (i < n && text[i] == ch) ++i;
        } else if (static_cast<unsigned char>(ch) >= 0x80) {
            return line;
        } else {
            ++i;
        }
    }
    return 0;
}

// Overflow warnings --------------------------------------------------------------
// The smallest size |value| a curve reference can give: 0 when its values
// (the points' y times y_mul) reach or cross 0, else the smallest of them
// (between points the curve runs straight, so it never comes closer to 0
// than its points).  In long double, which holds the products of doubles.
long double SmallestSize(const uint8_t* base, const CurveRef& ref) {
    const uint8_t* cv = base + ref.curve;
    const int32_t n = CurvePointCount(cv);
    // A curve without points leaves the result at 0, which never leads to a warning.
    long double least = 0;
    bool positive = false, negative = false;
    for (int32_t i = 0; i < n; ++i) {
        const long double y = static_cast<long double>(CurvePointY(cv, i)) * static_cast<long double>(ref.yFactor);
        if (y > 0) positive = true;
        else if (y < 0) negative = true;
        else return 0;
        const long double size = y < 0 ? -y : y;
        // Values 2, 5 and 3 with a factor of -2 have the sizes 4, 10 and 6, so the result is 4.
        // Values -1 and 3 cross 0 somewhere between the points, so the result is 0.
        if (i == 0 || size < least) least = size;
    }
    return positive && negative ? 0 : least;
}

// One factor of a product the growth model forms, by where its reference lies.
struct Factor {
    std::size_t ref;  // record offset of the CurveRef
    const char* key;  // its source key
};

// "curve 'name'" for the curve a reference names, or "the constant curve of
// 'key'"; the line to report it at (the curve's own, else the reference's).
std::pair<std::string, int> Describe(const Compiler& c, const Factor& f) {
    const CurveRef ref = LoadAt<CurveRef>(c.b.record.data() + f.ref);
    auto line = c.refLines.find(f.ref);
    const int refLine = line != c.refLines.end() ? line->second : 0;
    // Found by curve offset, so every reference to one named curve leads to its name and line.
    // Constants from the source have no entry and are described by the key of the field.
    auto named = c.curveNames.find(ref.curve);
    if (named != c.curveNames.end()) return {"curve '" + named->second.first + "'", named->second.second};
    return {"the curve of '" + std::string(f.key) + "'", refLine};
}

std::string Magnitude(long double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.3Lg", v);
    return buf;
}

// Warnings about products of curves whose values make an overflow certain:
// the smallest sizes the factors can give multiply to more than the largest
// double, so every step's result is infinite (growth then holds it at the
// largest finite number, which is never what the species meant).
void OverflowWarnings(const Compiler& c, std::vector<std::string>& out) {
    const uint8_t* base = c.b.record.data();
    std::set<std::size_t> warned;  // references a product's warning names already
    auto check = [&](std::vector<Factor> factors, const std::string& what) {
        long double product = 1;
        std::size_t most = 0;
        long double mostSize = -1;
        for (std::size_t i = 0; i < factors.size(); ++i) {
            // Multiplying the smallest sizes gives the least the product can be. One factor that
            // reaches 0 makes it 0 and silences the warning, even if the others are huge.
            const long double size = SmallestSize(base, LoadAt<CurveRef>(base + factors[i].ref));
            product *= size;
            // Remembers the largest factor, as that curve is the one named first and whose line is
            // reported.
            if (size > mostSize) mostSize = size, most = i;
        }
        // Sizes of at least 1e200 and 1e150 give 1e350, above the largest double of about 1.8e308,
        // and are reported.
        if (!(product > static_cast<long double>(DBL_MAX))) return;
        auto [name, line] = Describe(c, factors[most]);
        std::string with;
        for (std::size_t i = 0; i < factors.size(); ++i) {
            // All factors are noted, also those left out of the text, so the last loop does not
            // report the same curves again.
            warned.insert(factors[i].ref);
            // A factor of 1 throughout plays no part.
            if (i == most || SmallestSize(base, LoadAt<CurveRef>(base + factors[i].ref)) == 1) continue;
            with += (with.empty() ? "" : " and ") + Describe(c, factors[i]).first;
        }
        std::string msg = c.file + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": warning: " + name +
                          ": its values (" + Magnitude(mostSize) + " and more in size)";
        if (!with.empty()) msg += " times those of " + with;
        msg += " make " + what + " overflow at every step";
        out.push_back(msg);
    };
    // These lists name the factors that the growth code multiplies together, so they must be kept
    // in step with it.
    check({{plant_rec::waterUseByCount.offset, "water_use_by_count"},
           {plant_rec::waterUseByTemperature.offset, "water_use_by_temperature"},
           {plant_rec::seasonByDay.offset, "season_by_day"}},
          "the water use");
    check({{plant_rec::fertilizerUseByCount.offset, "fertilizer_use_by_count"}, {plant_rec::seasonByDay.offset, "season_by_day"}},
          "the fertilizer use");
    for (const auto& [name, at] : c.models) {
        const std::size_t m = static_cast<std::size_t>(at);
        check({{m + growth_model_rec::growthByDay.offset, "growth_by_day"},
               {plant_rec::growthByLight.offset, "growth_by_light"},
               {plant_rec::growthByTemperature.offset, "growth_by_temperature"},
               {m + growth_model_rec::growthByFertilizer.offset, "growth_by_fertilizer"},
               {m + growth_model_rec::growthByWater.offset, "growth_by_water"}},
              "the growth of growth model '" + name + "'");
    }
    // Any other curve of the record that gives nothing but overflows.
    for (const auto& [ref, line] : c.refLines) {
        const CurveRef r = LoadAt<CurveRef>(base + ref);
        // Looks at each reference alone: one whose smallest value is already beyond the range
        // needs no product to overflow.
        if (!(SmallestSize(base, r) > static_cast<long double>(DBL_MAX)) || warned.count(ref)) continue;
        auto [name, at] = Describe(c, Factor{ref, "?"});
        const int where = at > 0 ? at : line;
        out.push_back(c.file + (where > 0 ? ":" + std::to_string(where) : std::string()) + ": warning: " + name +
                      ": every value it gives overflows (its y times y_mul is beyond the largest number)");
    }
}

}  // namespace

// On failure this returns false with the reason in `error`, and `out` is left as it was; it is
// written only once the finished file has loaded. Warnings are added to the caller's list, which
// may be null, and can be there even if a later step fails.
bool CompileSpecies(const std::string& text, const std::string& fileName, const CompileOptions& options,
                    std::vector<uint8_t>& out, std::string& error, std::vector<std::string>* warnings) {
    if (const int line = StrayNonAsciiLine(text)) {
        error = fileName + ":" + std::to_string(line) + ": a character outside ASCII stands outside a string or a comment";
        return false;
    }
    toml::table doc;
    try {
        doc = toml::parse(text, fileName);
    } catch (const toml::parse_error& e) {
        error = fileName + ":" + std::to_string(e.source().begin.line) + ": " + std::string(e.description());
        return false;
    }
    Compiler c;
    c.file = fileName;
    // The entities, nodes and tables used from here on all point into `doc`, so it must outlive
    // the compiler state.
    c.root = &doc;
    try {
        static const char* const sections[] = {"plant", "care", "environment", "user_colours", "curves", "colours",
                                               "ramps", "materials", "shapes", "appearances", "growth_models",
                                               "placements", "types", "root", "elements", "raw", "icon"};
        for (auto&& [k, v] : doc) {
            bool ok = false;
            for (const char* s : sections) ok = ok || k.str() == s;
            // Without this a misspelt section name would be passed over and its contents lost.
            if (!ok) c.Fail(&v, "unknown section '" + std::string(k.str()) + "'");
        }
        std::vector<uint8_t> file;
        // With a [raw] section nothing is laid out. The other sections have only had their names
        // checked, and the bytes go straight to the load test at the end.
        if (const toml::table* raw = Section(c, "raw")) {
            // A plant file carried byte for byte (decompiled from a layout
            // this compiler does not produce).
            CheckKeys(c, *raw, "raw", {"file"});
            Base64Into(c, raw->get("file"), "raw 'file'", file);
        } else {
            int32_t rules = MaxRules(c);
            // Each rule needs one counter byte behind the fixed part, rounded up to a multiple of
            // 8: 0 rules add nothing, 5 add 8 and 9 add 16. With the fixed part of 304 bytes, 9
            // rules give 320.
            int32_t elementSize = static_cast<int32_t>(element_rec::fixedSize) + ((rules + 7) / 8) * 8;
            // The source may ask for larger elements, but not for less than the fixed part plus
            // one byte per rule.
            if (const toml::table* pt = Section(c, "plant"))
                elementSize = static_cast<int32_t>(Integer(c, *pt, "element_size", elementSize, "plant",
                                                           static_cast<int32_t>(element_rec::fixedSize) + rules, 1 << 20));
            Build(c, elementSize);  // finds the constants
            // From now on a constant or inline colour that the first pass did not meet is an
            // internal error, and Build appends the ones it did.
            c.layingOut = true;
            Build(c, elementSize);
            // Must wait for the second pass: in the first, the constants still point at the
            // constant-1 curve and would be judged by its value.
            if (warnings) OverflowWarnings(c, *warnings);
            // Written after the second Build, because each pass starts the record anew, and before
            // BuildPlant makes the plant from it.
            SetField(c.b, plant_rec::faceCapacity, c.faceCapacity);
            SetField(c.b, plant_rec::vertexCapacity, c.vertexCapacity);
            AlignRecord(c.b, 8);
            Plant p = BuildPlant(c.b);
            const toml::table* pt = Section(c, "plant");
            bool keepGeometry = pt && Boolean(c, *pt, "keep_geometry", false, "plant");
            std::string why;
            // The builder checks nothing, so this is where a bad combination of fields is caught,
            // before the geometry and the icon work with the plant.
            if (!ValidatePlant(p, &why)) c.Fail(0, "the species is not a valid plant: " + why);
            if (!keepGeometry) {
                // The two step numbers must differ for the pass to run. This one is set to -1, so
                // a stepCount that is also -1 is moved to 0.
                p.lastGeometryStep = -1;
                // The geometry pass is keyed to stepCount; make it run.
                if (Get(p, plant_rec::stepCount) == -1) Put(p, plant_rec::stepCount, 0);
                UpdateGeometry(p);
            }
            // Icon: given bytes, or rendered from the grown plant.
            std::vector<uint8_t> icon;
            const toml::table* it = Section(c, "icon");
            if (it) {
                CheckKeys(c, *it, "icon", {"data", "days", "seed"});
            }
            // The age the icon shows is kept in the record (the plant manager
            // shows the species at it too).  Given bytes carry an age only
            // when the source gives one with them.
            const bool given = it && it->get("data");
            uint32_t steps = 0, seed = 0;
            // An icon given as bytes with neither age nor seed leaves both numbers at 0. In the
            // other cases they default to 30 days and seed 1, also when there is no [icon]
            // section.
            if (!given || it->get("days") || it->get("seed")) {
                double days = it ? Number(c, *it, "days", 30.0, "icon") : 30.0;
                seed = it ? static_cast<uint32_t>(Integer(c, *it, "seed", 1, "icon", 0, 0xFFFFFFFFll)) : 1u;
                steps = IconSteps(days, Get(p, plant_rec::stepPeriod));
            }
            if (given) {
                Base64Into(c, it->get("data"), "icon 'data'", icon);
                if (icon.size() > plant_rec::iconSize) c.Fail(it->get("data"), "icon: more than 2240 bytes");
            } else {
                // With rendering switched off, an empty image is encoded instead; the age and seed
                // are stored all the same.
                icon = options.renderIcon ? RenderPlantIcon(p, steps, seed) : EncodeIcon(IconImage{});
            }
            // The stored capacity means nothing to a loader (it takes the
            // element count); a grown plant file carries its own.
            if (pt && pt->get("capacity"))
                Put(p, plant_rec::capacity, static_cast<int32_t>(Integer(c, *pt, "capacity", 0, "plant")));
            // The icon area is cleared first, so given bytes shorter than the area end in zeros.
            std::memset(p.record.data(), 0, plant_rec::iconSize);
            std::memcpy(p.record.data(), icon.data(), icon.size());
            Put(p, plant_rec::iconSteps, steps);
            Put(p, plant_rec::iconSeed, seed);
            file = SerializePlant(p);
        }
        Plant check;
        std::string why;
        // The result is loaded once more with the real loader before it is handed out. For a [raw]
        // file this is the only check of its contents.
        if (LoadPlantBytes(file, check, &why) != kLoadOk) c.Fail(0, "the plant file does not load: " + why);
        out = std::move(file);
        return true;
    } catch (const CompileError& e) {
        error = e.message;
        return false;
    }
}
