#include "core/render/render_plant.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <stdexcept>
#include <vector>

#include "core/growth/vec3.h"
#include "core/plant/curve.h"
#include "core/plant/plant_file.h"
#include "core/plant/render_records.h"
#include "core/plant/species.h"
#include "core/render/colour.h"

namespace {

// The shape an element is drawn with, resolved and bounds-checked.
struct ChosenShape {
    uint32_t appearance = 0;
    uint32_t columns = 0, rows = 0;
    uint32_t shape = 0;
    uint32_t unit = 0;
    uint32_t vertexCount = 0;
    uint32_t vertexList = 0;
    uint32_t faceCount = 0;
};

struct WorkArrays {
    std::vector<DepthRecord> elements;
    std::vector<DepthRecord> faces;
    std::vector<Vec3> world;
    std::vector<RenderPoint> points;
    std::vector<uint8_t> flags;
};

bool StopRequested(const RenderParams& params) {
    return params.stopRequested != nullptr && params.stopRequested(params.stopContext);
}

// The Appearance of element `e`: false when the chain from its type leaves
// the record (a plant that passed the load checks never does).
bool FindAppearance(const Plant& p, const uint8_t* e, uint32_t& appearance) {
    const std::size_t size = p.record.size();
    const uint32_t type = static_cast<uint32_t>(Get(e, element_rec::type));
    if (!WordsInside(size, type, 1)) return false;
    const uint32_t model = static_cast<uint32_t>(ElementTypeOf(p, static_cast<int32_t>(type))[element_type_rec::growthModel]);
    if (!WordsInside(size, model, 1)) return false;
    appearance = static_cast<uint32_t>(Get(p.record.data() + model, growth_model_rec::appearance));
    return WordsInside(size, appearance, appearance_rec::shapes);
}

// Curve result used as an index into 0 .. count - 1: clamped into it.
uint32_t CurveIndex(double value, uint32_t count) {
    if (!(value >= 1.0)) return 0;  // also NaN
    if (value >= static_cast<double>(count - 1)) return count - 1;
    return static_cast<uint32_t>(value);
}

// Resolves the element's appearance and shape.  False: the element is not
// drawn (no columns, nothing inside the record, counts beyond the work
// arrays, or no vertex).
bool ChooseShape(const Plant& p, const uint8_t* e, int32_t faceCapacity, int32_t vertexCapacity,
                 ChosenShape& s) {
    const uint8_t* base = p.record.data();
    const std::size_t size = p.record.size();
    if (!FindAppearance(p, e, s.appearance)) return false;
    s.columns = RecordWord(base, s.appearance, appearance_rec::columns);
    s.rows = RecordWord(base, s.appearance, appearance_rec::rows);
    if (s.columns == 0 || s.rows == 0) return false;
    if (!WordsInside(size, s.appearance, uint64_t{appearance_rec::shapes} + uint64_t{s.columns} * s.rows)) return false;
    const uint32_t column = CurveIndex(
        EvalCurve(base, DescriptorAt(base, s.appearance, appearance_rec::columnByGrowth), Get(e, element_rec::growth)), s.columns);
    const uint32_t row = CurveIndex(
        EvalCurve(base, DescriptorAt(base, s.appearance, appearance_rec::rowByWater), Get(e, element_rec::waterState)), s.rows);
    s.shape = RecordWord(base, s.appearance, appearance_rec::shapes + static_cast<std::size_t>(row) * s.columns + column);
    if (!WordsInside(size, s.shape, shape_rec::faces)) return false;
    s.unit = RecordWord(base, s.shape, shape_rec::unit);
    s.vertexCount = RecordWord(base, s.shape, shape_rec::vertexCount);
    s.vertexList = RecordWord(base, s.shape, shape_rec::vertexList);
    s.faceCount = RecordWord(base, s.shape, shape_rec::faceCount);
    if (s.vertexCount == 0) return false;
    if (s.vertexCount > static_cast<uint32_t>(vertexCapacity) || s.faceCount > static_cast<uint32_t>(faceCapacity))
        return false;
    if (!WordsInside(size, s.vertexList, uint64_t{s.vertexCount} * 3)) return false;
    return true;
}

// World (plant-space) positions of the shape's vertices.
void ComputeWorld(const Plant& p, const uint8_t* e, const ChosenShape& s, Vec3* world) {
    const uint8_t* v = p.record.data() + s.vertexList;
    const double unit = static_cast<double>(s.unit);
    const double ex = Get(e, element_rec::extentX), ey = Get(e, element_rec::extentY), ez = Get(e, element_rec::extentZ);
    const Vec3 ax = Get(e, element_rec::axisX), ay = Get(e, element_rec::axisY), az = Get(e, element_rec::axisZ);
    const Vec3 pos = Get(e, element_rec::position);
    for (uint32_t k = 0; k < s.vertexCount; ++k, v += shape_rec::vertexBytes) {
        const double lx = static_cast<double>(LoadAt<int32_t>(v)) * ex / unit;
        const double ly = static_cast<double>(LoadAt<int32_t>(v + 4)) * ey / unit;
        const double lz = static_cast<double>(LoadAt<int32_t>(v + 8)) * ez / unit;
        Vec3& w = world[k];
        w.x = lx * ax.x + ly * ay.x + lz * az.x + pos.x;
        w.y = lx * ax.y + ly * ay.y + lz * az.y + pos.y;
        w.z = lx * ax.z + ly * ay.z + lz * az.z + pos.z;
    }
}

// The face at byte offset `face` lies inside the record and references only
// vertices of the shape, at most vertexCapacity of them.
bool FaceUsable(const Plant& p, uint32_t face, uint32_t vertexCount, int32_t vertexCapacity, uint32_t& refCount) {
    const std::size_t size = p.record.size();
    if (!WordsInside(size, face, face_rec::refs)) return false;
    refCount = RecordWord(p.record.data(), face, face_rec::refCount);
    if (refCount > static_cast<uint32_t>(vertexCapacity)) return false;
    if (!WordsInside(size, face, uint64_t{face_rec::refs} + refCount)) return false;
    for (uint32_t k = 0; k < refCount; ++k)
        if ((RecordWord(p.record.data(), face, face_rec::refs + k) & face_rec::indexMask) >= vertexCount) return false;
    return WordsInside(size, RecordWord(p.record.data(), face, face_rec::material), material_rec::words);
}

int64_t TruncToInt64OrZero(double v) {
    // Screen coordinates of a drawable plant are far inside this range; the
    // guard only keeps hostile values defined.
    if (!(v > -9.0e15 && v < 9.0e15)) return 0;
    return static_cast<int64_t>(v);
}

struct Extent {
    double minY = 1e300, maxY = -1e300, minZ = 1e300, maxZ = -1e300;
};

// What one render works with: the plant's limits and the work arrays,
// allocated once per render.
struct RenderWork {
    int32_t count = 0;  // elements inside the array
    int32_t faceCapacity = 0, vertexCapacity = 0;
    WorkArrays arrays;
};

enum class Pass { done, stopped };

// The extent of every drawable element's vertices in y and z, and the
// drawable elements in `work.arrays.elements` (keyed by depth, x).
Pass MeasureExtent(const Plant& p, const RenderParams& params, RenderWork& work, Extent& ext, int32_t& drawn) {
    drawn = 0;
    ChosenShape s;
    for (int32_t i = 1; i < work.count; ++i) {
        if (StopRequested(params)) return Pass::stopped;
        const uint8_t* e = ElementAt(p, i);
        if (!ChooseShape(p, e, work.faceCapacity, work.vertexCapacity, s)) continue;
        ComputeWorld(p, e, s, work.arrays.world.data());
        for (uint32_t k = 0; k < s.vertexCount; ++k) {
            const Vec3& w = work.arrays.world[k];
            if (w.y < ext.minY) ext.minY = w.y;
            if (w.y > ext.maxY) ext.maxY = w.y;
            if (w.z < ext.minZ) ext.minZ = w.z;
            if (w.z > ext.maxZ) ext.maxZ = w.z;
        }
        work.arrays.elements[static_cast<std::size_t>(drawn)].key = Get(e, element_rec::position).x;
        work.arrays.elements[static_cast<std::size_t>(drawn)].ref = i;
        ++drawn;
    }
    return Pass::done;
}

// Fits plantScale to the size limits and stores it; the width limits come
// last and win.  A plant without height (or width) has no meaningful limit
// in that direction, and that clamp is left out.
double FitScale(Plant& p, const RenderParams& params, const Extent& ext) {
    const double H = static_cast<double>(params.screenHeight);
    const double W = static_cast<double>(params.screenWidth);
    const double P = params.pixelsPerUnit;
    double scale = Get(p, plant_rec::plantScale);
    if (P > 0.0 && std::isfinite(P)) {
        const double dz = ext.maxZ - ext.minZ;
        const double dy = ext.maxY - ext.minY;
        if (dz > 0.0)
            ClampValue(scale, H * Get(p, plant_rec::minHeight) / dz / P, H * Get(p, plant_rec::maxHeight) / dz / P);
        if (dy > 0.0) ClampValue(scale, W * Get(p, plant_rec::minWidth) / dy / P, W * Get(p, plant_rec::maxWidth) / dy / P);
        // A plant far smaller than a pixel gives an infinite limit: the
        // stored scale keeps its last usable value then.
        if (std::isfinite(scale)) Put(p, plant_rec::plantScale, scale);
        else scale = Get(p, plant_rec::plantScale);
    }
    return scale;
}

struct ImageRect {
    int64_t left, top, right, bottom;
};

// The image's rectangle on the screen: the plant's anchor point at the
// base of its extent, one pixel of margin.  False when the image would be
// empty or too large.
bool PlaceImage(const Plant& p, const RenderParams& params, const Extent& ext, double scale, ImageRect& r) {
    const double H = static_cast<double>(params.screenHeight);
    const double W = static_cast<double>(params.screenWidth);
    const double P = params.pixelsPerUnit;
    const int64_t ax = TruncToInt32OrMin(W * Get(p, plant_rec::anchorX));
    const int64_t ay = TruncToInt32OrMin(H * Get(p, plant_rec::anchorY));
    r.left = ax + TruncToInt64OrZero(ext.minY * P * scale) - 1;
    r.right = ax + TruncToInt64OrZero(ext.maxY * P * scale) + 1;
    r.top = ay - TruncToInt64OrZero(ext.maxZ * P * scale) - 1;
    r.bottom = ay - TruncToInt64OrZero(ext.minZ * P * scale) + 1;
    const int64_t w = r.right - r.left, h = r.bottom - r.top;
    return !(w <= 0 || h <= 0 || w > kMaxImageSide || h > kMaxImageSide || w * h > kMaxImagePixels ||
             r.left < INT32_MIN || r.right > INT32_MAX || r.top < INT32_MIN || r.bottom > INT32_MAX);
}

// Draws element `e` with the shape `s` chosen for it: its faces back to
// front, each filled and edged in its material's colours under the light.
// S is pixels per model unit.
void DrawElement(const Plant& p, const uint8_t* e, const ChosenShape& s, const Extent& ext, double S,
                 RenderWork& work, const DrawTarget& target) {
    const uint8_t* base = p.record.data();
    WorkArrays& arrays = work.arrays;
    const Vec3 light = Get(p, plant_rec::lightDirection);
    const double brightness = Get(p, plant_rec::brightnessCorrection);
    const double growth = Get(e, element_rec::growth);
    const double waterState = Get(e, element_rec::waterState);
    const double fertilizerState = Get(e, element_rec::fertilizerState);
    const double edgeTerm =
        EvalCurve(base, DescriptorAt(base, s.appearance, appearance_rec::edgeByLength), S * Get(e, element_rec::extentZ));
    ComputeWorld(p, e, s, arrays.world.data());

    // Faces of the element in order of the depth of their centres.
    uint32_t face = s.shape + 4 * shape_rec::faces;
    int32_t faces = 0;
    bool usable = true;
    for (uint32_t f = 0; f < s.faceCount; ++f) {
        uint32_t n = 0;
        if (!FaceUsable(p, face, s.vertexCount, work.vertexCapacity, n)) {
            usable = false;
            break;
        }
        double sum = 0.0;
        for (uint32_t k = 0; k < n; ++k) sum = sum + arrays.world[RecordWord(base, face, face_rec::refs + k) & face_rec::indexMask].x;
        arrays.faces[static_cast<std::size_t>(faces)].key = n > 0 ? sum / static_cast<double>(n) : 0.0;
        arrays.faces[static_cast<std::size_t>(faces)].ref = static_cast<int32_t>(face);
        ++faces;
        face += 4 * (static_cast<uint32_t>(face_rec::refs) + n);
    }
    if (!usable) faces = 0;  // a shape whose faces run out of the record is not drawn
    SortByKey(arrays.faces.data(), 0, faces - 1);

    const uint32_t uThreshold = RecordWord(base, s.appearance, appearance_rec::uThreshold);
    const uint32_t vThreshold = RecordWord(base, s.appearance, appearance_rec::vThreshold);
    const uint32_t gridWidth = RecordWord(base, s.appearance, appearance_rec::gridWidth);
    const uint32_t grid = s.appearance + 4 * (static_cast<uint32_t>(appearance_rec::shapes) + s.columns * s.rows);

    for (int32_t f = 0; f < faces; ++f) {
        const uint32_t fo = static_cast<uint32_t>(arrays.faces[static_cast<std::size_t>(f)].ref);
        const uint32_t n = RecordWord(base, fo, face_rec::refCount);
        if (n == 0) continue;
        auto world = [&](uint32_t k) -> const Vec3& {
            return arrays.world[RecordWord(base, fo, face_rec::refs + k) & face_rec::indexMask];
        };
        double shift = brightness;
        bool front = true;
        if (n > 2) {
            Vec3 a, b, normal;
            Vec3Sub(a, world(1), world(0));
            Vec3Sub(b, world(2), world(0));
            Vec3Cross(normal, a, b);
            // A zero normal (a face of an element of size 0) has no
            // direction: front side, no light term.
            if (normal.x != 0.0 || normal.y != 0.0 || normal.z != 0.0) {
                Vec3Normalize(normal);
                if (std::isfinite(normal.x) && std::isfinite(normal.y) && std::isfinite(normal.z)) {
                    double d = Vec3Dot(light, normal);
                    if (normal.x < 0.0) d = -d;
                    shift = shift + EvalCurve(base, DescriptorAt(base, s.appearance, appearance_rec::lightByAngle), d);
                    front = normal.x >= 0.0;
                }
            }
        }
        const uint32_t mat = RecordWord(base, fo, face_rec::material);
        const double u = EvalCurve(base, DescriptorAt(base, mat, material_rec::uByWater), waterState);
        const double v = EvalCurve(base, DescriptorAt(base, mat, material_rec::vByFertilizer), fertilizerState);
        const bool uLow = u < static_cast<double>(uThreshold);
        const bool vLow = v < static_cast<double>(vThreshold);
        auto word = [&](std::size_t k) { return RecordWord(base, mat, k); };
        int32_t pw = 0, qw = 0;
        LookupMixGrid(p, grid, gridWidth, u, v, pw, qw);
        const uint32_t fill = MixFaceColour(p, growth, word(front ? material_rec::fill1Front : material_rec::fill1Back), pw,
                                            word(uLow ? material_rec::fill2Low : material_rec::fill2High), qw,
                                            word(vLow ? material_rec::fill3Low : material_rec::fill3High), shift);
        const uint32_t edge = MixFaceColour(p, growth, word(front ? material_rec::edge1Front : material_rec::edge1Back), pw,
                                            word(uLow ? material_rec::edge2Low : material_rec::edge2High), qw,
                                            word(vLow ? material_rec::edge3Low : material_rec::edge3High), shift + edgeTerm);

        RenderPoint* pt = arrays.points.data();
        uint8_t* fl = arrays.flags.data();
        for (uint32_t k = 0; k < n; ++k) {
            const uint32_t ref = RecordWord(base, fo, face_rec::refs + k);
            const Vec3& wv = arrays.world[ref & face_rec::indexMask];
            pt[k].x = static_cast<int32_t>(TruncToInt64OrZero((wv.y - ext.minY) * S));
            pt[k].y = static_cast<int32_t>(TruncToInt64OrZero((ext.maxZ - wv.z) * S));
            fl[k] = static_cast<uint8_t>(ref >> face_rec::flagShift);
        }
        pt[n] = pt[0];
        fl[n] = fl[0];

        if (target.face != nullptr) target.face(target.context, pt, fl, static_cast<int32_t>(n), fill, edge);
        target.polygon(target.context, pt, static_cast<int32_t>(n), fill);
        for (uint32_t k = 1; k <= n; ++k) {
            if (fl[k] == face_rec::flagEdge)
                target.segment(target.context, pt[k - 1], pt[k], edge);
            else if (fl[k] == face_rec::flagPoint)
                target.pixel(target.context, pt[k], edge);
        }
    }
}

}  // namespace

int32_t RenderPlant(Plant& p, const RenderParams& params, const DrawTarget& target, RenderRect* rectOut) {
    const int32_t elementSize = ElementSize(p);
    RenderWork work;
    work.count = ElementCount(p);
    if (elementSize <= 0 || work.count <= 0) return kRenderNothing;
    if (static_cast<std::size_t>(work.count) > p.elements.size() / static_cast<std::size_t>(elementSize))
        work.count = static_cast<int32_t>(p.elements.size() / static_cast<std::size_t>(elementSize));
    // No shape of the species area needs more than these.
    work.faceCapacity = UsableFaceCapacity(p);
    work.vertexCapacity = UsableVertexCapacity(p);
    try {
        work.arrays.elements.resize(static_cast<std::size_t>(work.count));
        work.arrays.faces.resize(static_cast<std::size_t>(work.faceCapacity));
        work.arrays.world.resize(static_cast<std::size_t>(work.vertexCapacity));
        work.arrays.points.resize(static_cast<std::size_t>(work.vertexCapacity) + 1);
        work.arrays.flags.resize(static_cast<std::size_t>(work.vertexCapacity) + 1);
    } catch (const std::bad_alloc&) {
        return kRenderNoMemory;
    } catch (const std::length_error&) {
        return kRenderNoMemory;
    }

    Extent ext;
    int32_t drawn = 0;
    if (MeasureExtent(p, params, work, ext, drawn) == Pass::stopped) return kRenderStopped;
    // Nothing contributes a vertex: the extent has no meaning; keep the
    // scale and the previous picture.
    if (drawn == 0) return kRenderNothing;

    // Painter's order of the elements: back to front.
    SortByKey(work.arrays.elements.data(), 0, drawn - 1);

    const double scale = FitScale(p, params, ext);
    const double S = scale * params.pixelsPerUnit;  // pixels per model unit
    if (!(S > 0.0) || !std::isfinite(S)) return kRenderNoImage;
    ImageRect r;
    if (!PlaceImage(p, params, ext, scale, r)) return kRenderNoImage;
    if (!target.begin(target.context, static_cast<int32_t>(r.right - r.left), static_cast<int32_t>(r.bottom - r.top)))
        return kRenderNoImage;

    ChosenShape s;
    for (int32_t k = 0; k < drawn; ++k) {
        if (StopRequested(params)) return kRenderStopped;
        const uint8_t* e = ElementAt(p, work.arrays.elements[static_cast<std::size_t>(k)].ref);
        if (!ChooseShape(p, e, work.faceCapacity, work.vertexCapacity, s)) continue;
        DrawElement(p, e, s, ext, S, work, target);
    }

    if (rectOut != nullptr) {
        rectOut->left = static_cast<int32_t>(r.left);
        rectOut->top = static_cast<int32_t>(r.top);
        rectOut->right = static_cast<int32_t>(r.right);
        rectOut->bottom = static_cast<int32_t>(r.bottom);
    }
    return kRenderDone;
}
