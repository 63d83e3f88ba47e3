// Shape generators: explicit meshes, lathes (pots, saucers, stems, buds,
// ribbed bodies) and blades (leaves and petals with a midrib, a fold and a
// bend), and compounds of these.  Generators work in plant units where the
// element's extents are 1 (x and y from -0.5 to 0.5, z from 0 to 1) and the
// result is scaled to whole numbers by the shape's unit.
#include <algorithm>
#include <cmath>
#include <set>

#include "tools/plantc/plantc_internal.h"
#include "core/plant/render_records.h"

namespace {

// Turns a TOML shape table into whole-number vertices and flagged faces. BuildShapeMesh checks the
// unit and lets BuildPart collect everything in a floating-point FMesh, which it then scales and
// rounds. BuildPart runs one generator, or calls itself for the parts of a compound and moves the
// vertices each part added with Transform. Wrong input anywhere below throws a ShapeError through
// Fail, and BuildShapeMesh catches it and reports text and line. The Base64 pair at the end is
// independent of the shapes.
constexpr double kPi = 3.14159265358979323846;

struct FFace {
    std::string material;
    // The flag belongs to the edge that arrives at its vertex from the one before; the first
    // entry's flag describes the closing edge from the last vertex. AddFace and the generators
    // depend on this convention.
    std::vector<std::pair<int, uint32_t>> refs;  // vertex, edge flag
    int line = 0;
};
struct FMesh {
    std::vector<std::array<double, 3>> v;
    std::vector<FFace> faces;
};

struct ShapeError {
    std::string what;
    int line;
};

int LineOf(const toml::node* n) { return n ? static_cast<int>(n->source().begin.line) : 0; }

// Never returns, which lets the readers below end in a call to it without returning a value.
[[noreturn]] void Fail(const toml::node* n, const std::string& what) { throw ShapeError{what, LineOf(n)}; }

// Integers are accepted as well, so 1 and 1.0 mean the same in a source. Only a missing key gives
// the default; a wrong type is an error.
double Num(const toml::table& t, const char* key, double def) {
    const toml::node* n = t.get(key);
    if (!n) return def;
    if (auto d = n->as_floating_point()) return d->get();
    if (auto i = n->as_integer()) return static_cast<double>(i->get());
    Fail(n, std::string("'") + key + "' must be a number");
}

bool Bool(const toml::table& t, const char* key, bool def) {
    const toml::node* n = t.get(key);
    if (!n) return def;
    if (auto b = n->as_boolean()) return b->get();
    Fail(n, std::string("'") + key + "' must be true or false");
}

std::string Str(const toml::table& t, const char* key, const std::string& def) {
    const toml::node* n = t.get(key);
    if (!n) return def;
    if (auto s = n->as_string()) return s->get();
    Fail(n, std::string("'") + key + "' must be a text");
}

// A count of 0 accepts a list of any length, even an empty one. A null node fails like a value of
// the wrong type, so callers may pass the result of get directly.
std::vector<double> Nums(const toml::node* n, const char* key, std::size_t count) {
    std::vector<double> out;
    const toml::array* a = n ? n->as_array() : nullptr;
    if (!a) Fail(n, std::string("'") + key + "' must be a list of numbers");
    for (auto&& e : *a) {
        if (auto d = e.as_floating_point()) out.push_back(d->get());
        else if (auto i = e.as_integer()) out.push_back(static_cast<double>(i->get()));
        else Fail(&e, std::string("'") + key + "' must be a list of numbers");
    }
    if (count && out.size() != count) Fail(n, std::string("'") + key + "' needs " + std::to_string(count) + " numbers");
    return out;
}

// At least two pairs are guaranteed, on which the band count in Lathe and the front and back reads
// in Interpolate depend.
std::vector<std::array<double, 2>> Pairs(const toml::node* n, const char* key) {
    std::vector<std::array<double, 2>> out;
    const toml::array* a = n ? n->as_array() : nullptr;
    if (!a || a->size() < 2) Fail(n, std::string("'") + key + "' needs at least two [a, b] pairs");
    for (auto&& e : *a) {
        auto v = Nums(&e, key, 2);
        out.push_back({v[0], v[1]});
    }
    return out;
}

std::set<int> IntSet(const toml::table& t, const char* key) {
    std::set<int> s;
    const toml::node* n = t.get(key);
    if (!n) return s;
    // Fractions are cut off, so 2.7 names ring 2.
    for (double d : Nums(n, key, 0)) s.insert(static_cast<int>(d));
    return s;
}

// Makes a misspelt field an error instead of a silent default. A generator's list also holds the
// keys BuildPart and BuildShapeMesh read, and a new option must be added to the list before a
// source can use it.
void CheckKeys(const toml::table& t, std::initializer_list<const char*> allowed) {
    for (auto&& [k, v] : t) {
        bool ok = false;
        for (const char* a : allowed) ok = ok || k.str() == a;
        if (!ok) Fail(&v, "unknown field '" + std::string(k.str()) + "'");
    }
}

// Drops repeated vertices (a zero-width ring or blade tip) so that no face
// has a zero-length edge; the flag of the real edge is kept.
void AddFace(FMesh& m, FFace f) {
    std::vector<std::pair<int, uint32_t>> out;
    // The later of two equal neighbours goes, because its flag describes the zero-length edge
    // between them. A quad 5, 5, 7, 6 becomes the triangle 5, 7, 6 and keeps the first flag of
    // vertex 5.
    for (auto& r : f.refs)
        if (out.empty() || out.back().first != r.first) out.push_back(r);
    if (out.size() > 1 && out.back().first == out.front().first) {
        // Here the zero-length edge is the closing one, whose flag sits on the first entry, so the
        // last entry's flag replaces it.
        out.front().second = out.back().second;
        out.pop_back();
    }
    // A face that collapses to a line or a point is dropped without an error, as happens between
    // two neighbouring rings of radius 0.
    if (out.size() < 3) return;
    f.refs = out;
    m.faces.push_back(std::move(f));
}

// The index returned counts within this mesh only; BuildPart shifts it when meshes are joined.
int AddVertex(FMesh& m, double x, double y, double z) {
    m.v.push_back({x, y, z});
    return static_cast<int>(m.v.size()) - 1;
}

// Lathe: a profile of [radius, z] turned about the z axis.
void Lathe(const toml::table& t, FMesh& m, const std::string& material) {
    CheckKeys(t, {"kind", "unit", "material", "profile", "segments", "start", "materials", "cap_top", "cap_bottom",
                  "cap_material", "cap_edges", "ring_edges", "crest_edges", "spines", "ribs", "rib_depth", "squash"});
    auto profile = Pairs(t.get("profile"), "profile");
    int ribs = static_cast<int>(Num(t, "ribs", 0));
    // Ribs override the segment count with two segments each, a crest at even positions and a
    // valley at odd ones: 8 ribs give 16 segments. The range check below therefore also rejects a
    // single rib and more than 128.
    int segs = ribs > 0 ? 2 * ribs : static_cast<int>(Num(t, "segments", 12));
    if (segs < 3 || segs > 256) Fail(t.get("segments"), "'segments' must lie in 3..256");
    double ribDepth = Num(t, "rib_depth", 0.0);
    double start = Num(t, "start", 0.0) * kPi / 180.0;
    double squash = Num(t, "squash", 1.0);  // y radius relative to x radius
    std::vector<std::string> mats;
    if (const toml::node* mn = t.get("materials")) {
        const toml::array* a = mn->as_array();
        if (!a || a->size() != profile.size() - 1) Fail(mn, "'materials' needs one material per band (profile points - 1)");
        for (auto&& e : *a) {
            if (!e.as_string()) Fail(&e, "'materials' holds material names");
            mats.push_back(e.as_string()->get());
        }
    }
    auto ringEdges = IntSet(t, "ring_edges");
    bool crest = Bool(t, "crest_edges", false), spines = Bool(t, "spines", false);
    const int line = LineOf(t.get("profile"));
    std::vector<std::vector<int>> ring(profile.size());
    for (std::size_t i = 0; i < profile.size(); ++i) {
        double r = profile[i][0], z = profile[i][1];
        // A ring of radius 0 is one shared vertex, repeated for every segment so that the band
        // loop needs no special case. AddFace then turns the quads touching it into triangles and
        // drops a cap laid on it.
        if (r == 0.0) {
            int apex = AddVertex(m, 0, 0, z);
            ring[i].assign(segs, apex);
            continue;
        }
        for (int j = 0; j < segs; ++j) {
            double a = start + 2.0 * kPi * j / segs;
            // With radius 1 and a rib depth of 0.2 the valleys lie at 0.8.
            double rr = (ribs > 0 && (j & 1)) ? r * (1.0 - ribDepth) : r;
            ring[i].push_back(AddVertex(m, rr * std::cos(a), rr * squash * std::sin(a), z));
        }
    }
    // Without ribs every position counts as a crest, so spines appear at each segment; crest edges
    // still need ribs.
    auto isCrest = [&](int j) { return ribs > 0 ? (j & 1) == 0 : true; };
    for (std::size_t i = 0; i + 1 < profile.size(); ++i) {
        for (int j = 0; j < segs; ++j) {
            int j1 = (j + 1) % segs;
            FFace f;
            f.material = mats.empty() ? material : mats[i];
            f.line = line;
            uint32_t f0 = (spines && isCrest(j)) ? face_rec::flagPoint : 0;
            // A band flags its lower ring only. The ring above is the next band's lower ring, so
            // just the last band flags its upper ring through f3, and no ring is flagged twice.
            uint32_t f1 = ringEdges.count(static_cast<int>(i)) ? face_rec::flagEdge : 0;
            uint32_t f2 = (crest && ribs > 0 && isCrest(j1)) ? face_rec::flagEdge : 0;
            uint32_t f3 = (i + 2 == profile.size() && ringEdges.count(static_cast<int>(i + 1))) ? face_rec::flagEdge : 0;
            // The last ring starts no band of its own, so its spines are set here; they replace a
            // ring edge flag on the same entry.
            if (spines && i + 2 == profile.size() && isCrest(j)) f3 = face_rec::flagPoint;
            // With z rising along the profile, this order runs counter-clockwise seen from
            // outside.
            f.refs = {{ring[i][j], f0}, {ring[i][j1], f1}, {ring[i + 1][j1], f2}, {ring[i + 1][j], f3}};
            AddFace(m, f);
        }
    }
    // By default the top cap continues the last band's material and the bottom cap the first
    // band's; a given cap_material applies to both.
    std::string capMat = Str(t, "cap_material", mats.empty() ? material : mats.back());
    uint32_t capFlag = Bool(t, "cap_edges", false) ? face_rec::flagEdge : 0;
    if (Bool(t, "cap_top", false)) {
        FFace f;
        f.material = capMat;
        f.line = line;
        for (int j = 0; j < segs; ++j) f.refs.push_back({ring.back()[j], capFlag});
        AddFace(m, f);
    }
    if (Bool(t, "cap_bottom", false)) {
        FFace f;
        f.material = Str(t, "cap_material", mats.empty() ? material : mats.front());
        f.line = line;
        // Walked backwards so that the bottom cap faces the opposite way to the top one.
        for (int j = segs - 1; j >= 0; --j) f.refs.push_back({ring.front()[j], capFlag});
        AddFace(m, f);
    }
}

double Interpolate(const std::vector<std::array<double, 2>>& pts, double t) {
    if (t <= pts.front()[0]) return pts.front()[1];
    for (std::size_t i = 1; i < pts.size(); ++i)
        if (t <= pts[i][0]) {
            double span = pts[i][0] - pts[i - 1][0];
            double f = span > 0 ? (t - pts[i - 1][0]) / span : 1.0;
            return pts[i - 1][1] + f * (pts[i][1] - pts[i - 1][1]);
        }
    return pts.back()[1];
}

// Blade: a leaf or petal lying in the y-z plane, its face toward +x, with a
// width profile [t, half width] along its length, a midrib, a fold that
// lifts the margins toward +x and a bend that arches it toward +x.
void Blade(const toml::table& t, FMesh& m, const std::string& material) {
    CheckKeys(t, {"kind", "unit", "material", "width", "segments", "midrib", "fold", "bend", "edges", "midrib_edge",
                  "base_edge", "tip_points"});
    auto width = Pairs(t.get("width"), "width");
    int segs = static_cast<int>(Num(t, "segments", 6));
    if (segs < 1 || segs > 64) Fail(t.get("segments"), "'segments' must lie in 1..64");
    bool midrib = Bool(t, "midrib", true);
    double fold = Num(t, "fold", 0.0);
    double bend = Num(t, "bend", 0.0) * kPi / 180.0;
    std::string edges = Str(t, "edges", "outline");
    if (edges != "outline" && edges != "none") Fail(t.get("edges"), "'edges' is \"outline\" or \"none\"");
    uint32_t outline = edges == "outline" ? face_rec::flagEdge : 0;
    uint32_t rib = Bool(t, "midrib_edge", false) ? face_rec::flagEdge : 0;
    uint32_t baseEdge = Bool(t, "base_edge", false) ? face_rec::flagEdge : 0;
    bool tipPoints = Bool(t, "tip_points", false);
    const int line = LineOf(t.get("width"));
    // The midrib follows an arc whose angle grows evenly along the blade.
    std::vector<int> C(segs + 1), L(segs + 1), R(segs + 1);
    double x = 0, z = 0;
    for (int i = 0; i <= segs; ++i) {
        double s = static_cast<double>(i) / segs;
        if (i > 0) {
            // Each step goes in the direction the arc has at the step's middle: two segments with
            // a 90 degree bend run at 22.5 and 67.5 degrees. Every step is 1/segs long, so the
            // midrib keeps length 1 however far it bends.
            double mid = bend * (s - 0.5 / segs);
            x += std::sin(mid) / segs;
            z += std::cos(mid) / segs;
        }
        double theta = bend * s;
        double w = Interpolate(width, s);
        // This direction is at right angles to the midrib at angle theta, so the fold lifts the
        // margins off the blade even where it is bent.
        double nx = std::cos(theta), nz = -std::sin(theta);
        // The lift grows with the width: a half width of 0.25 and a fold of 0.5 raise the margin
        // by 0.25.
        double lift = fold * 2.0 * w;
        C[i] = AddVertex(m, x, 0, z);
        if (w <= 0.0) {
            // Where the blade has no width, both margins share the midrib vertex, and AddFace
            // reduces the faces there to triangles.
            L[i] = R[i] = C[i];
        } else {
            L[i] = AddVertex(m, x + lift * nx, w, z + lift * nz);
            R[i] = AddVertex(m, x + lift * nx, -w, z + lift * nz);
        }
    }
    for (int i = 0; i < segs; ++i) {
        bool last = i + 1 == segs;
        // Only the base and the tip can have a flagged cross edge; the seams between segments stay
        // unflagged.
        uint32_t across0 = i == 0 ? baseEdge : 0;
        uint32_t across1 = last ? outline : 0;
        // With tip_points, odd segments carry the point flag on their margins in place of the
        // outline flag.
        uint32_t rim = (tipPoints && (i & 1)) ? face_rec::flagPoint : outline;
        FFace f;
        f.material = material;
        f.line = line;
        if (midrib) {
            f.refs = {{C[i], rib}, {L[i], across0}, {L[i + 1], rim}, {C[i + 1], across1}};
            AddFace(m, f);
            // This half goes up the midrib and down the margin, while the first goes out and up
            // the margin, so both wind the same way and face +x.
            f.refs = {{C[i], across0}, {C[i + 1], rib}, {R[i + 1], across1}, {R[i], rim}};
            AddFace(m, f);
        } else {
            f.refs = {{R[i], across0}, {L[i], across0}, {L[i + 1], rim}, {R[i + 1], across1}};
            // L[i] -> L[i+1] is the margin; R[i+1] -> R[i] closes the other margin.
            f.refs[0].second = rim;
            AddFace(m, f);
        }
    }
}

void Mesh(const toml::table& t, FMesh& m, const std::string& material) {
    CheckKeys(t, {"kind", "unit", "material", "vertices", "faces", "raw"});
    const toml::node* vn = t.get("vertices");
    const toml::array* va = vn ? vn->as_array() : nullptr;
    if (!va) Fail(vn, "'vertices' is a list of [x, y, z]");
    bool raw = Bool(t, "raw", false);
    // Raw coordinates are divided by the unit here and multiplied by the shape's unit again in
    // BuildShapeMesh: with 1000 for both, 250 becomes 0.25 and then 250.
    double unit = Num(t, "unit", 1000.0);
    for (auto&& v : *va) {
        auto xyz = Nums(&v, "vertices", 3);
        // Raw meshes give whole-number coordinates in the shape's unit.
        if (raw) m.v.push_back({xyz[0] / unit, xyz[1] / unit, xyz[2] / unit});
        else m.v.push_back({xyz[0], xyz[1], xyz[2]});
    }
    const toml::node* fn = t.get("faces");
    const toml::array* fa = fn ? fn->as_array() : nullptr;
    if (!fa) Fail(fn, "'faces' is a list of { v = [...], e = [...], material = ... }");
    for (auto&& f : *fa) {
        const toml::table* ft = f.as_table();
        if (!ft) Fail(&f, "each face is a { v = [...], e = [...], material = ... } table");
        CheckKeys(*ft, {"v", "e", "material"});
        auto idx = Nums(ft->get("v"), "v", 0);
        // Without an 'e' list all edges are unflagged; a given list needs one flag per vertex.
        std::vector<double> flags(idx.size(), 0.0);
        if (ft->get("e")) flags = Nums(ft->get("e"), "e", idx.size());
        FFace face;
        face.material = Str(*ft, "material", material);
        face.line = LineOf(&f);
        for (std::size_t k = 0; k < idx.size(); ++k) {
            // The vertex list's size is the right limit because each generator fills a fresh mesh,
            // so face indices start at 0.
            if (idx[k] < 0 || idx[k] >= static_cast<double>(va->size()))
                Fail(&f, "a face names vertex " + std::to_string(static_cast<long long>(idx[k])) + " of " +
                             std::to_string(va->size()));
            // A flag has four bits, as it is later packed above the vertex index in one 32-bit
            // word.
            if (flags[k] < 0 || flags[k] > 15) Fail(&f, "edge flags lie in 0..15");
            face.refs.push_back({static_cast<int>(idx[k]), static_cast<uint32_t>(flags[k])});
        }
        // Explicit faces are taken as they are (no clean-up).
        m.faces.push_back(face);
    }
}

void BuildPart(const toml::table& t, FMesh& out, const std::string& inheritedMaterial);

void Transform(const toml::table& t, FMesh& m, std::size_t from) {
    std::vector<double> off = t.get("offset") ? Nums(t.get("offset"), "offset", 3) : std::vector<double>{0, 0, 0};
    std::vector<double> sc = t.get("scale") ? Nums(t.get("scale"), "scale", 3) : std::vector<double>{1, 1, 1};
    double rot = Num(t, "rotate", 0.0) * kPi / 180.0;  // about z
    double tilt = Num(t, "tilt", 0.0) * kPi / 180.0;   // about y, after the turn
    // Starting at 'from' leaves the vertices of earlier parts where they are. The order is scale,
    // tilt about y, turn about z, then offset: with both angles at 90 degrees, (0, 0, 1) tilts to
    // (1, 0, 0) and turns to (0, 1, 0).
    for (std::size_t i = from; i < m.v.size(); ++i) {
        auto& v = m.v[i];
        double x = v[0] * sc[0], y = v[1] * sc[1], z = v[2] * sc[2];
        double tx = x * std::cos(tilt) + z * std::sin(tilt);
        double tz = -x * std::sin(tilt) + z * std::cos(tilt);
        x = tx, z = tz;
        double rx = x * std::cos(rot) - y * std::sin(rot);
        double ry = x * std::sin(rot) + y * std::cos(rot);
        v = {rx + off[0], ry + off[1], z + off[2]};
    }
}

void BuildPart(const toml::table& t, FMesh& out, const std::string& inheritedMaterial) {
    std::string kind = Str(t, "kind", "mesh");
    std::string material = Str(t, "material", inheritedMaterial);
    if (kind == "compound") {
        CheckKeys(t, {"kind", "unit", "material", "parts"});
        const toml::node* pn = t.get("parts");
        const toml::array* pa = pn ? pn->as_array() : nullptr;
        if (!pa || pa->empty()) Fail(pn, "'parts' is a list of shape tables");
        for (auto&& p : *pa) {
            const toml::table* pt = p.as_table();
            if (!pt) Fail(&p, "each part is a shape table");
            // A part may move, scale, turn (about z) and tilt (about y) its
            // generator's output; those keys belong to the part.
            toml::table inner = *pt;
            // The generators' key checks would reject these fields, so they are removed from the
            // copy and read from the original table.
            for (const char* k : {"offset", "scale", "rotate", "tilt", "repeat"}) inner.erase(k);
            int repeat = static_cast<int>(Num(*pt, "repeat", 1));
            for (int k = 0; k < repeat; ++k) {
                std::size_t from = out.v.size();
                // The part is generated anew for each copy, and 'from' marks where its vertices
                // begin. A nested compound has already placed its own parts by the time it is
                // transformed here.
                BuildPart(inner, out, material);
                toml::table tr;
                if (pt->get("offset")) tr.insert("offset", *pt->get("offset")->as_array());
                if (pt->get("scale")) tr.insert("scale", *pt->get("scale")->as_array());
                tr.insert("tilt", Num(*pt, "tilt", 0.0));
                // Copies are spread evenly about the z axis: a repeat of 5 turns them by 0, 72,
                // 144, 216 and 288 degrees. The offset follows the turn, so it is the same for all
                // copies. A repeat of 0 adds nothing.
                tr.insert("rotate", Num(*pt, "rotate", 0.0) + 360.0 * k / repeat);
                Transform(tr, out, from);
            }
        }
        return;
    }
    FMesh m;
    if (kind == "lathe") Lathe(t, m, material);
    else if (kind == "blade") Blade(t, m, material);
    else if (kind == "mesh") Mesh(t, m, material);
    else Fail(t.get("kind"), "unknown kind '" + kind + "' (mesh, lathe, blade, compound)");
    std::size_t base = out.v.size();
    for (auto& v : m.v) out.v.push_back(v);
    for (auto& f : m.faces) {
        // The outermost call inherits an empty name, so a material must be given on the face, the
        // part or a table around it.
        if (f.material.empty()) Fail(t.get("kind"), "a face has no material (give 'material')");
        // If 'out' already holds 24 vertices, index 3 of this part becomes 27.
        for (auto& r : f.refs) r.first += static_cast<int>(base);
        out.faces.push_back(f);
    }
}

}  // namespace

bool BuildShapeMesh(const toml::table& t, MeshData& mesh, uint32_t& unit, std::string& problem) {
    try {
        double u = Num(t, "unit", 1000.0);
        // The first test is a negated range so that NaN fails as well; values above one million
        // are refused too.
        if (!(u >= 1.0 && u <= 1e6) || u != std::floor(u)) Fail(t.get("unit"), "'unit' must be a whole number from 1 up");
        unit = static_cast<uint32_t>(u);
        FMesh m;
        BuildPart(t, m, "");
        if (m.v.empty()) Fail(nullptr, "the shape has no vertices");
        for (auto& v : m.v) {
            std::array<int32_t, 3> iv;
            for (int k = 0; k < 3; ++k) {
                // Rounding instead of cutting off absorbs binary fractions: 0.29 at unit 100 comes
                // out just under 29 and still gives 29.
                double s = std::round(v[k] * u);
                // Keeps the cast within the int32_t range; NaN fails the comparison too.
                if (!(s > -2e9 && s < 2e9)) Fail(nullptr, "a vertex lies too far out for the unit");
                iv[k] = static_cast<int32_t>(s);
            }
            mesh.vertices.push_back(iv);
        }
        for (auto& f : m.faces) {
            MeshFace mf;
            mf.material = f.material;
            mf.line = f.line;
            // Index and flag share a word: with the shift of 28 noted at MeshFace, vertex 5 with
            // flag 1 becomes 0x10000005.
            for (auto& r : f.refs) mf.refs.push_back(static_cast<uint32_t>(r.first) | (r.second << face_rec::flagShift));
            mesh.faces.push_back(mf);
        }
        return true;
    } catch (const ShapeError& e) {
        // The mesh may already hold some converted vertices at this point, so its contents count
        // only after a true result.
        problem = e.what;
        mesh.problemLine = e.line;
        return false;
    }
}

// Base64 (RFC 4648, with padding) for bytes carried through sources.
std::string EncodeBase64(const uint8_t* data, std::size_t size) {
    static const char* const abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Three bytes form 24 bits and give four digits; missing bytes count as zero and their digits
    // become padding. The single byte 0x4D gives the values 19 and 16, hence "TQ==".
    for (std::size_t i = 0; i < size; i += 3) {
        uint32_t v = static_cast<uint32_t>(data[i]) << 16;
        if (i + 1 < size) v |= static_cast<uint32_t>(data[i + 1]) << 8;
        if (i + 2 < size) v |= data[i + 2];
        out += abc[(v >> 18) & 63];
        out += abc[(v >> 12) & 63];
        out += i + 1 < size ? abc[(v >> 6) & 63] : '=';
        out += i + 2 < size ? abc[v & 63] : '=';
    }
    return out;
}

bool DecodeBase64(const std::string& text, std::vector<uint8_t>& out) {
    out.clear();
    uint32_t acc = 0;
    int bits = 0;
    for (char ch : text) {
        int v;
        if (ch >= 'A' && ch <= 'Z') v = ch - 'A';
        else if (ch >= 'a' && ch <= 'z') v = ch - 'a' + 26;
        else if (ch >= '0' && ch <= '9') v = ch - '0' + 52;
        else if (ch == '+') v = 62;
        else if (ch == '/') v = 63;
        else if (ch == '=' || ch == '\n' || ch == ' ') continue;
        else return false;
        // Old bits run off the top of the unsigned accumulator, which does no harm since fewer
        // than 8 are ever still waiting.
        acc = (acc << 6) | static_cast<uint32_t>(v);
        bits += 6;
        // For "TQ==" the two digits bring 12 bits: the upper 8 give 0x4D and the remaining 4 are
        // dropped at the end. Padding, spaces and newlines are skipped wherever they stand, and
        // the text's length is not checked.
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<uint8_t>((acc >> bits) & 0xFF));
        }
    }
    return true;
}
