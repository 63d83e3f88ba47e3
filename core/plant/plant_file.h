// Reading and writing plant files.  The byte-level work (parsing a whole file
// image, checking everything the species data reaches, serialising) is
// platform-free; opening, retrying and replacing files is done by the
// platform layer (core/platform.h).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/plant/plant_record.h"
#include "core/platform.h"

// Results of loading.  1..6 are the classic codes; 7 is a file whose bytes
// are all there but whose contents are not a usable plant (an offset,
// count or capacity that points outside the record, an element referring
// to something that does not exist, a zero step period ...).
enum PlantLoadResult : int32_t {
    kLoadOk = 0,
    kLoadMissing = 1,        // does not exist, or opening failed 20 times
    kLoadShortFixed = 2,     // reading the first 3568 bytes failed
    kLoadNoRecordMem = 3,    // no memory for the PlantRecord
    kLoadShortRecord = 4,    // reading the PlantRecord failed
    kLoadNoElementMem = 5,   // no memory for the Element array
    kLoadShortElements = 6,  // reading the Element array failed
    kLoadInconsistent = 7,   // the contents fail the plant checks
};

enum PlantSaveResult : int32_t {
    kSaveOk = 0,
    kSaveCannotCreate = 1,
    kSaveWriteFailed = 2,
};

// Parses a whole file image into `out` (record + element array with the
// zero slot, capacity set to elementCount) and runs ValidatePlant.  On
// failure `out` is left untouched and `reason` (if given) says why, in
// words fit for a species author.
int32_t LoadPlantBytes(std::span<const uint8_t> file, Plant& out, std::string* reason = nullptr);

// Checks that everything the species data reaches lies inside the record
// and the element array: fixed sizes, every curve reference, every species
// and renderer record, element types, parents and reference indexes.
// Returns true when the plant is safe to grow and render.
bool ValidatePlant(const Plant& p, std::string* reason = nullptr);

// Repairs the state values that every growth step works out again, when
// they are not finite numbers: waterLevel and fertilizerLevel (an overflow
// holds at the largest double, a NaN starts again at the ideal level),
// waterEffect and fertilizerEffect (the effect curve at the level), and the
// localSide and localDirection of every element but the root (a direction
// that is no number points along the orientation element's z axis, a side
// that is none is a fixed perpendicular of the direction).  Finite values
// are left exactly as they are.  LoadPlantBytes does this before its
// checks, so files an earlier build saved with such values load.
void RepairRecomputedState(Plant& p);

// For a save: repairs what RepairRecomputedState repairs when the plant
// would not load as it is, and says whether it loads now.
bool PreparePlantForSave(Plant& p);

// The vertex and face capacities the renderer sizes its work arrays by:
// the file's vertexCapacity and faceCapacity, clamped to 0 and to what the
// species area can hold (a vertex reference takes a word of it, a face at
// least two), so that a large value in the file costs no memory.
int32_t UsableVertexCapacity(const Plant& p);
int32_t UsableFaceCapacity(const Plant& p);

// Checks one curve reference: a finite nonzero divisor, a finite factor,
// and a curve that lies in the species area with at least one point and
// only finite numbers.
bool ValidCurveRef(const Plant& p, const CurveRef& ref);

// The curves found good so far, so that a curve named by many references
// is read once and the load check stays linear in the size of the file.
struct CheckedCurves {
    std::unordered_set<int32_t> good;
};
// The curve record at `at` (the renderer's descriptors name curves by
// offset alone); `what` starts the reason.  `cache` may be null.
bool CheckCurveRecord(const Plant& p, int32_t at, const char* what, CheckedCurves* cache, std::string* reason);
// A CurveRef: its divisor and factor, then its curve.
bool CheckCurveRef(const Plant& p, const CurveRef& ref, const char* what, CheckedCurves* cache, std::string* reason);

// The two blocks as they go to disk: headerSize bytes of the record, then
// elementCount * elementSize bytes of elements.
std::vector<uint8_t> SerializePlant(const Plant& p);
// The same two blocks as views into the plant (no copy), for the writers.
void PlantFileBlocks(const Plant& p, std::span<const uint8_t>& record, std::span<const uint8_t>& elements);

// Stores the plant rectangle as fractions of the screen (done before every
// save by the host).
void StorePlantRect(Plant& p, int32_t left, int32_t top, int32_t right, int32_t bottom,
                    int32_t screenWidth, int32_t screenHeight);

// Largest Element record the loader accepts (the program uses at most
// 304 + 255 bytes of one); a larger elementSize is refused with
// kLoadNoElementMem rather than allocated.
constexpr int32_t kMaxElementSize = 65536;

// Most slots the element array grows by at once (the species compiler's
// limit for capacityStep): a larger capacityStep in a file works as this.
constexpr int32_t kMaxCapacityStep = 100000;

// Most children one child rule makes for one parent: a rule's maxCount and
// an element's count of children by one rule above this work as this.
constexpr int kMaxRuleCount = 127;

// A sequential byte source for the loader: `size` is the file size, `read`
// fills exactly n bytes or returns false.  The platform layers wrap a file
// handle in one; LoadPlantBytes wraps a buffer.  The loader checks every
// size against `size` before it allocates, so an absurd headerSize or
// element count never allocates more than the file holds.
struct PlantFileSource {
    uint64_t size;
    bool (*read)(void* ctx, uint8_t* dst, std::size_t n);
    void* ctx;
};
int32_t LoadPlantFromSource(const PlantFileSource& src, Plant& out, std::string* reason = nullptr);

// Platform file layer --------------------------------------------------------
// "open", "write", ... ("none" for FileCall::none).
const char* FileCallName(FileCall call);

// Writes the plant to `path` through a new file beside it that replaces the
// plant file only when every write succeeded.  Results as above.  When only
// the replacing fails (another program holds the plant file open), the
// complete new file stays beside it: it holds the newest state, and the
// next start takes it over (RecoverInterruptedSave).  A plant that fails
// ValidatePlant is written with the repairs of PreparePlantForSave (made
// in a copy); one that fails even then is not written at all
// (kSaveWriteFailed, FileCall::none): the plant file on disk always loads.
int32_t SavePlantToPath(const std::string& path, const Plant& p, FileFailure* failure = nullptr);

// Writes `bytes` to `path` through a temporary file beside it, replacing the
// target only after everything was written (shared by the tools and the
// image cache).  On any failure the temporary file is deleted.
int32_t WriteFileReplacing(const std::string& path, std::span<const uint8_t> bytes, FileFailure* failure = nullptr);

// The new file a save writes beside `path`.
std::string NewFilePath(const std::string& path);

// What becomes of a "<path>.new" found at start-up.
#include "core/plant/left_save.h"
