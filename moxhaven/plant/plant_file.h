// Reading and writing plant files.  The byte-level work (parsing a whole file
// image, checking everything the species data reaches, serialising) is
// platform-free; opening, retrying and replacing files is done by the
// platform file layer (win/plant_file_win.cpp, posix/plant_file_posix.cpp).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "plant_record.h"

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

// Checks one curve reference: the curve lies inside the record with at
// least one point.
bool ValidCurveRef(const Plant& p, const CurveRef& ref);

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
// Loads the plant file at `path` (20 attempts 500 ms apart when it cannot be
// opened).  Results as above.
int32_t LoadPlantFromPath(const std::string& path, Plant& out, std::string* reason = nullptr);

// Writes the plant to `path` through a new file beside it that replaces the
// plant file only when every write succeeded.  Results as above.
int32_t SavePlantToPath(const std::string& path, const Plant& p);

// Writes `bytes` to `path` through a temporary file beside it, replacing the
// target only after everything was written (shared by the tools).
int32_t WriteFileReplacing(const std::string& path, std::span<const uint8_t> bytes);

// Reads a whole file; false when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out);

// Writes `a` then `b` to "<path>.new", flushes it to disk and moves it over
// `path`; on any failure the new file is deleted and `path` is untouched.
// Returns 0, kSaveCannotCreate or kSaveWriteFailed.
int32_t WritePiecesReplacing(const std::string& path, std::span<const uint8_t> a, std::span<const uint8_t> b);
