// Word offsets of the renderer's species records (Appearance, Shape, Face,
// Material, ColourRamp, MixGrid) and the curve descriptor they carry.  All
// words are 32-bit little-endian; a record lies at a byte offset from the
// record base.  Nothing else spells these offsets.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/plant/curve.h"
#include "core/plant/plant_record.h"

namespace curvedesc {  // three words: curve offset, x divisor, y factor
constexpr std::size_t words = 3;
}

namespace appearance_rec {  // Appearance
constexpr std::size_t columns = 0;          // 0: elements of this type are not drawn
constexpr std::size_t rows = 1;
constexpr std::size_t gridWidth = 2;        // MixGrid row width in words
constexpr std::size_t uThreshold = 4;
constexpr std::size_t vThreshold = 5;
constexpr std::size_t columnByGrowth = 6;   // curve descriptor
constexpr std::size_t rowByWater = 9;       // curve descriptor
constexpr std::size_t lightByAngle = 12;    // curve descriptor
constexpr std::size_t edgeByLength = 15;    // curve descriptor
constexpr std::size_t shapes = 18;          // columns * rows Shape offsets, then the MixGrid
}  // namespace appearance_rec

namespace shape_rec {  // Shape
constexpr std::size_t unit = 0;
constexpr std::size_t vertexCount = 1;
constexpr std::size_t vertexList = 2;       // vertexCount * (int32 x, y, z)
constexpr std::size_t faceCount = 3;
constexpr std::size_t faces = 4;            // Face records back to back
constexpr std::size_t vertexBytes = 12;
}  // namespace shape_rec

namespace face_rec {  // Face
constexpr std::size_t material = 0;
constexpr std::size_t refCount = 1;
constexpr std::size_t refs = 2;             // refCount vertex reference words
constexpr uint32_t indexMask = 0x0FFFFFFFu;
constexpr int flagShift = 28;
constexpr uint8_t flagEdge = 1;             // draw the edge ending at this vertex
constexpr uint8_t flagPoint = 2;            // set this vertex's pixel
}  // namespace face_rec

namespace material_rec {  // Material
constexpr std::size_t fill1Front = 0, fill1Back = 1;
constexpr std::size_t fill2Low = 2, fill2High = 3;
constexpr std::size_t fill3Low = 4, fill3High = 5;
constexpr std::size_t edge1Front = 6, edge1Back = 7;
constexpr std::size_t edge2Low = 8, edge2High = 9;
constexpr std::size_t edge3Low = 10, edge3High = 11;
constexpr std::size_t uByWater = 12;        // curve descriptor
constexpr std::size_t vByFertilizer = 15;   // curve descriptor
constexpr std::size_t words = 18;
}  // namespace material_rec

namespace ramp {  // ColourRamp
constexpr std::size_t count = 0;            // n >= 1
constexpr std::size_t position = 1;         // curve descriptor
constexpr std::size_t entries = 4;          // n ColourEntry offsets
}  // namespace ramp

namespace usercolour {
// A ColourEntry whose byte 0 is b >= 128 stands for the entry at
// 2812 + 4 * b (3324 for 128: potColour).
constexpr uint32_t firstIndex = 128;
constexpr std::size_t base = 2812;
inline std::size_t EntryOffset(uint8_t b) { return base + 4u * static_cast<std::size_t>(b); }
}  // namespace usercolour

// Reads word `index` of the record at byte offset `offset`.  The caller has
// checked that the word lies inside the record.
inline uint32_t RecordWord(const uint8_t* base, std::size_t offset, std::size_t index) {
    return LoadAt<uint32_t>(base + offset + 4 * index);
}

// True when `words` words from byte offset `offset` lie inside a record of
// `size` bytes (no overflow for any inputs).
inline bool WordsInside(std::size_t size, uint64_t offset, uint64_t words) {
    return offset <= size && words <= (size - offset) / 4;
}

// The curve descriptor starting at word `index` of the record at `offset`.
inline CurveRef DescriptorAt(const uint8_t* base, std::size_t offset, std::size_t index) {
    return CurveRefFromDescriptor(RecordWord(base, offset, index), RecordWord(base, offset, index + 1),
                                       RecordWord(base, offset, index + 2));
}
