/*
 * Walks the renderer's records from one appearance downwards: its table, mix grid and curves
 * first, then its shapes, their faces, the faces' materials and the materials' colour ramps.
 * ValidateAppearance drives the walk through a Checker, whose steps call one another and stop at
 * the first failure, leaving the reason in the caller's string. The sets in RenderChecks mark
 * offsets already visited, so a record named twice is walked once. Counts and offsets come from
 * the record itself, so bounds are tested before the words behind them are read.
 */
#include "core/plant/render_validate.h"

#include <string>
#include <unordered_set>

#include "core/plant/plant_file.h"
#include "core/plant/render_records.h"

namespace {

// Borrows the plant's bytes: base and size are taken from p.record once, so the record must not be
// resized while a Checker is in use.
struct Checker {
    const Plant& p;
    const uint8_t* base;
    std::size_t size;
    std::string* reason;
    RenderChecks& done;

    // True when `words` words from byte offset `offset` lie in the species
    // area.  The fixed fields below it change while the plant runs
    // (plantScale, clock, the care levels): a record checked here must not
    // overlap them, or what was checked is not what the renderer reads.
    bool InSpecies(uint64_t offset, uint64_t words) const {
        return offset >= plant_rec::fixedEnd && WordsInside(size, offset, words);
    }

    // Returns false so that a check can end with `return Fail(...)`; with a null reason the text
    // is dropped.
    bool Fail(const std::string& what, uint32_t offset) {
        if (reason != nullptr) *reason = what + " at offset " + std::to_string(offset);
        return false;
    }

    bool Curve(uint32_t record, std::size_t word, const char* what) {
        // A descriptor's divisor and factor are whole numbers, always finite.
        std::string why;
        // The reason is collected in a local string first, so that the offset of the record
        // holding the curve can be added to it.
        const int32_t curve = static_cast<int32_t>(RecordWord(base, record, word));
        if (!CheckCurveRecord(p, curve, what, &done.curves, &why)) {
            if (reason != nullptr) *reason = why + " (record at offset " + std::to_string(record) + ")";
            return false;
        }
        return true;
    }

    bool Ramp(uint32_t at) {
        // The offset enters the set before its checks run, so after a failure the set also holds a
        // bad record: do not carry a RenderChecks on once a call has returned false.
        if (!done.ramps.insert(at).second) return true;
        if (!InSpecies(at, ramp::entries)) return Fail("colour ramp lies outside the species area", at);
        const uint32_t n = RecordWord(base, at, ramp::count);
        if (n == 0) return Fail("colour ramp has no entries", at);
        // The sum is formed in 64 bits; in 32 bits a count of 4294967295 would wrap to a tiny
        // length and pass.
        if (!InSpecies(at, uint64_t{ramp::entries} + n)) return Fail("colour ramp runs past the species area", at);
        if (!Curve(at, ramp::position, "colour ramp position")) return false;
        for (uint32_t k = 0; k < n; ++k) {
            const uint32_t entry = RecordWord(base, at, ramp::entries + k);
            if (!InSpecies(entry, 1)) return Fail("colour entry lies outside the species area", at);
            // From firstIndex up, this byte selects a user colour. That entry may lie outside the
            // species area, hence the plain WordsInside test.
            const uint8_t index = base[entry];
            if (index >= usercolour::firstIndex && !WordsInside(size, usercolour::EntryOffset(index), 1))
                return Fail("user colour index points outside the plant record", entry);
        }
        return true;
    }

    bool Material(uint32_t at) {
        if (!done.materials.insert(at).second) return true;
        if (!InSpecies(at, material_rec::words)) return Fail("material lies outside the species area", at);
        // The words before uByWater are ramp offsets, so that field's word index doubles as their
        // count.
        for (std::size_t k = 0; k < material_rec::uByWater; ++k)
            if (!Ramp(RecordWord(base, at, k))) return false;
        return Curve(at, material_rec::uByWater, "material u") && Curve(at, material_rec::vByFertilizer, "material v");
    }

    bool Shape(uint32_t at, uint32_t faceCapacity, uint32_t vertexCapacity) {
        if (!done.shapes.insert(at).second) return true;
        if (!InSpecies(at, shape_rec::faces)) return Fail("shape lies outside the species area", at);
        const uint32_t unit = RecordWord(base, at, shape_rec::unit);
        const uint32_t vertices = RecordWord(base, at, shape_rec::vertexCount);
        const uint32_t list = RecordWord(base, at, shape_rec::vertexList);
        const uint32_t faces = RecordWord(base, at, shape_rec::faceCount);
        if (unit == 0) return Fail("shape has a coordinate unit of 0", at);
        if (vertices > vertexCapacity) return Fail("shape has more vertices than vertexCapacity", at);
        if (faces > faceCapacity) return Fail("shape has more faces than faceCapacity", at);
        // An empty vertex list is never read, wherever its offset points.
        if (vertices > 0 && !InSpecies(list, uint64_t{vertices} * 3))
            return Fail("vertex list lies outside the species area", at);
        // Faces vary in length, so the next one is found by stepping over refs + n words. The
        // position is 64-bit so that a step cannot wrap before InSpecies sees it.
        uint64_t face = uint64_t{at} + 4 * shape_rec::faces;
        for (uint32_t f = 0; f < faces; ++f) {
            if (!InSpecies(face, face_rec::refs)) return Fail("face lies outside the species area", at);
            const uint32_t fo = static_cast<uint32_t>(face);
            const uint32_t n = RecordWord(base, fo, face_rec::refCount);
            // The limit is the capacity, not the shape's own vertex count, so a face may name one
            // vertex repeatedly.
            if (n > vertexCapacity) return Fail("face has more vertex references than vertexCapacity", fo);
            if (!InSpecies(fo, uint64_t{face_rec::refs} + n)) return Fail("face runs past the species area", fo);
            // Bits outside indexMask are not compared. With vertices = 0 any reference fails, so a
            // vertex list skipped above is not reached through a face.
            for (uint32_t k = 0; k < n; ++k)
                if ((RecordWord(base, fo, face_rec::refs + k) & face_rec::indexMask) >= vertices)
                    return Fail("face references a vertex the shape does not have", fo);
            if (!Material(RecordWord(base, fo, face_rec::material))) return false;
            face += 4 * (uint64_t{face_rec::refs} + n);
        }
        return true;
    }
};

}  // namespace

bool ValidateAppearance(const Plant& p, int32_t offset, std::string* reason, RenderChecks* done) {
    RenderChecks local;
    Checker c{p, p.record.data(), p.record.size(), reason, done != nullptr ? *done : local};
    const uint32_t at = static_cast<uint32_t>(offset);
    // The sign is tested separately because the cast turns -1 into 4294967295, which is also how
    // that offset appears in the reason.
    if (offset < 0 || !c.InSpecies(at, appearance_rec::shapes)) return c.Fail("appearance lies outside the species area", at);
    const uint32_t columns = RecordWord(c.base, at, appearance_rec::columns);
    const uint32_t rows = RecordWord(c.base, at, appearance_rec::rows);
    // Without columns (or rows) nothing of the type is drawn and nothing
    // more of the record is read.
    if (columns == 0 || rows == 0) return true;
    const int32_t faceCapacity = Get(p, plant_rec::faceCapacity);
    const int32_t vertexCapacity = Get(p, plant_rec::vertexCapacity);
    // Must come before the casts to unsigned below: a capacity of -1 would become 4294967295, a
    // limit no shape could exceed.
    if (faceCapacity < 0 || vertexCapacity < 0) return c.Fail("negative face or vertex capacity", at);
    // Widened before multiplying: 65536 columns by 65536 rows would be 0 cells in 32 bits.
    const uint64_t cells = uint64_t{columns} * rows;
    if (!c.InSpecies(at, appearance_rec::shapes + cells)) return c.Fail("appearance shape table runs past the species area", at);
    // Every lookup reads grid words 0, 1, w and w + 1 at least.
    const uint64_t grid = uint64_t{at} + 4 * (appearance_rec::shapes + cells);
    const uint32_t width = RecordWord(c.base, at, appearance_rec::gridWidth);
    // width + 2 words reach up to word w + 1, so a width of 5 needs words 0 to 6. Coordinates
    // beyond the first cell are left to LookupMixGrid's own bounds test.
    if (!c.InSpecies(grid, uint64_t{width} + 2)) return c.Fail("mix grid runs past the species area", at);
    if (!c.Curve(at, appearance_rec::columnByGrowth, "appearance columnByGrowth") || !c.Curve(at, appearance_rec::rowByWater, "appearance rowByWater") ||
        !c.Curve(at, appearance_rec::lightByAngle, "appearance lightByAngle") || !c.Curve(at, appearance_rec::edgeByLength, "appearance edgeByLength"))
        return false;
    // The table of cells was found inside the record above, so the record's size bounds this loop.
    for (uint64_t k = 0; k < cells; ++k)
        if (!c.Shape(RecordWord(c.base, at, appearance_rec::shapes + static_cast<std::size_t>(k)),
                     static_cast<uint32_t>(faceCapacity), static_cast<uint32_t>(vertexCapacity)))
            return false;
    return true;
}
