// The plant's two in-memory blocks: the PlantRecord (icon, fixed fields,
// species area) and the Element array.  Every byte offset of the plant file
// layout is named once, here.  Fields are read and written through memcpy so
// that no access is misaligned or breaks aliasing rules.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

struct Vec3 {
    double x, y, z;
};
static_assert(sizeof(Vec3) == 24);

// A reference to a curve: offset from the record base, x divisor, y factor.
struct CurveRef {
    int32_t curve;
    uint32_t unused;
    double xDivisor;
    double yFactor;
};
static_assert(sizeof(CurveRef) == 24);

// One 4-byte colour entry: weight (or user colour index), blue, green, red.
struct ColourEntry {
    uint8_t weight, blue, green, red;
};
static_assert(sizeof(ColourEntry) == 4);

template <class T, std::size_t Offset>
struct Field {
    using type = T;
    static constexpr std::size_t offset = Offset;
    static constexpr std::size_t end = Offset + sizeof(T);
};

template <std::size_t Offset, std::size_t Size>
struct TextField {
    static constexpr std::size_t offset = Offset;
    static constexpr std::size_t size = Size;
    static constexpr std::size_t end = Offset + Size;
};

// Unaligned little-endian load and store of a trivially copyable value.
template <class T>
inline T LoadAt(const uint8_t* p) {
    static_assert(std::is_trivially_copyable_v<T>);
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <class T>
inline void StoreAt(uint8_t* p, const T& v) {
    static_assert(std::is_trivially_copyable_v<T>);
    std::memcpy(p, &v, sizeof v);
}

template <class T, std::size_t O>
inline T Get(const uint8_t* base, Field<T, O>) { return LoadAt<T>(base + O); }
template <class T, std::size_t O>
inline void Put(uint8_t* base, Field<T, O>, const T& v) { StoreAt<T>(base + O, v); }

// ---------------------------------------------------------------------------
// PlantRecord fixed fields.
namespace plant_rec {
constexpr std::size_t iconSize = 2240;           // bytes 0..2239: a Windows icon file
constexpr std::size_t fixedEnd = 3568;           // the species area starts here
constexpr Field<int32_t, 2240> headerSize{};
constexpr Field<int32_t, 2244> elementSize{};
constexpr Field<int32_t, 2248> faceCapacity{};
constexpr Field<int32_t, 2252> vertexCapacity{};
constexpr Field<int32_t, 2256> capacity{};
constexpr Field<int32_t, 2260> capacityStep{};
constexpr Field<double, 2264> unitHeight{};
constexpr Field<double, 2272> plantScale{};
constexpr Field<double, 2280> anchorX{};
constexpr Field<double, 2288> anchorY{};
constexpr Field<int32_t, 2296> elementCount{};
constexpr Field<int32_t, 2300> clock{};
constexpr Field<int32_t, 2304> stepPeriod{};
constexpr Field<int32_t, 2308> dayOfYear{};
constexpr Field<int32_t, 2312> stepCount{};
constexpr Field<double, 2320> waterEffect{};
constexpr Field<CurveRef, 2328> waterUseByCount{};
constexpr Field<CurveRef, 2352> waterUseByTemperature{};
constexpr Field<double, 2376> fertilizerEffect{};
constexpr Field<CurveRef, 2384> fertilizerUseByCount{};
constexpr Field<CurveRef, 2408> seasonByDay{};
constexpr Field<double, 2432> temperature{};
constexpr Field<CurveRef, 2440> growthByTemperature{};
constexpr Field<double, 2464> lightLevel{};
constexpr Field<CurveRef, 2472> growthByLight{};
constexpr Field<Vec3, 2496> lightDirection{};
constexpr Field<double, 2520> waterLevel{};
constexpr Field<double, 2528> fertilizerLevel{};
constexpr Field<CurveRef, 2536> waterEffectByLevel{};
constexpr Field<CurveRef, 2560> fertilizerEffectByLevel{};
constexpr Field<double, 2584> idealWater{};
constexpr Field<double, 2592> idealFertilizer{};
constexpr Field<double, 2600> idealTemperature{};
constexpr Field<double, 2608> idealLight{};
constexpr Field<double, 2616> brightnessCorrection{};
constexpr Field<uint32_t, 2624> flags{};
constexpr Field<double, 2632> version{};
constexpr Field<double, 2648> rectLeft{};
constexpr Field<double, 2656> rectTop{};
constexpr Field<double, 2664> rectRight{};
constexpr Field<double, 2672> rectBottom{};
constexpr Field<double, 2680> minWidth{};
constexpr Field<double, 2688> maxWidth{};
constexpr Field<double, 2696> minHeight{};
constexpr Field<double, 2704> maxHeight{};
constexpr TextField<2712, 32> plantName{};
constexpr TextField<2744, 512> careTips{};
constexpr TextField<3260, 32> potColourLabel{};
constexpr TextField<3292, 32> saucerColourLabel{};
constexpr Field<ColourEntry, 3324> potColour{};
constexpr Field<ColourEntry, 3328> saucerColour{};
constexpr Field<ColourEntry, 3332> defaultPotColour{};
constexpr Field<ColourEntry, 3336> defaultSaucerColour{};
constexpr std::size_t userColourTable = 3324;    // 4 entries, indexes 128..131
// The age the species is shown at (its icon, its picture in the plant
// manager): growth steps under automatic care from a generator seeded with
// iconSeed.  Written by the species compiler, never changed by the
// program; iconSteps 0 means none given (files of earlier builds).
constexpr Field<uint32_t, 3340> iconSteps{};
constexpr Field<uint32_t, 3344> iconSeed{};

// Byte ranges the program never changes (carried through unchanged).
constexpr std::size_t reserved1 = 2640, reserved1Size = 8;
constexpr std::size_t reserved2 = 3256, reserved2Size = 4;
constexpr std::size_t reserved3 = 3348, reserved3Size = 216;
}  // namespace plant_rec

// flags bits
namespace plantflag {
constexpr uint32_t autoStart = 0x01;
constexpr uint32_t showOldImage = 0x02;
constexpr uint32_t autoCare = 0x04;
constexpr uint32_t autoCareAllowed = 0x08;
constexpr uint32_t growWhileOff = 0x10;
constexpr uint32_t cleanShutdown = 0x20;
constexpr uint32_t welcomeShown = 0x40;
}  // namespace plantflag

// ---------------------------------------------------------------------------
// Element record fields.
namespace element_rec {
constexpr Field<int32_t, 0> parent{};
constexpr Field<uint8_t, 4> rule{};
constexpr Field<int32_t, 8> childCount{};
constexpr Field<int32_t, 12> type{};
constexpr Field<uint8_t, 16> counted{};
constexpr Field<int32_t, 20> orientRef{};
constexpr Field<int32_t, 24> twistRef{};
constexpr Field<double, 32> growth{};
constexpr Field<double, 40> extentX{};
constexpr Field<double, 48> extentY{};
constexpr Field<double, 56> extentZ{};
constexpr Field<double, 64> scaleXY{};
constexpr Field<double, 72> scaleZ{};
constexpr Field<double, 80> waterState{};
constexpr Field<double, 88> fertilizerState{};
constexpr Field<int8_t, 96> waterTrend{};
constexpr Field<int8_t, 97> fertilizerTrend{};
constexpr Field<double, 104> waterFallRate{};
constexpr Field<double, 112> waterRiseRate{};
constexpr Field<double, 120> fertilizerFallRate{};
constexpr Field<double, 128> fertilizerRiseRate{};
constexpr Field<Vec3, 136> localSide{};
constexpr Field<Vec3, 160> localDirection{};
constexpr Field<Vec3, 184> axisX{};
constexpr Field<Vec3, 208> axisY{};
constexpr Field<Vec3, 232> axisZ{};
constexpr Field<Vec3, 256> attachment{};
constexpr Field<Vec3, 280> position{};
constexpr std::size_t ruleChildCounts = 304;  // one uint8 per child rule
constexpr std::size_t fixedSize = 304;
}  // namespace element_rec

// ---------------------------------------------------------------------------
// One loaded plant.  The platform-free core takes a Plant explicitly, so a
// program may hold several.  `record` is never resized after loading (offsets
// in the species data count from record.data()); `elements` holds
// capacity + 1 slots of elementSize bytes, every slot from elementCount on
// all zero.
struct Plant {
    std::vector<uint8_t> record;
    std::vector<uint8_t> elements;
    int32_t lastGeometryStep = -1;  // stepCount of the last whole-tree geometry pass
};

inline const uint8_t* RecordBase(const Plant& p) { return p.record.data(); }
inline uint8_t* RecordBase(Plant& p) { return p.record.data(); }

template <class F>
inline typename F::type Get(const Plant& p, F f) { return Get(p.record.data(), f); }
template <class F>
inline void Put(Plant& p, F f, const typename F::type& v) { Put(p.record.data(), f, v); }

inline int32_t ElementCount(const Plant& p) { return Get(p, plant_rec::elementCount); }
inline int32_t ElementSize(const Plant& p) { return Get(p, plant_rec::elementSize); }

// Address of element i (0 <= i <= capacity).  The array may move in AddChild:
// keep indexes, not these pointers, across a birth.
inline uint8_t* ElementAt(Plant& p, int32_t i) {
    return p.elements.data() + static_cast<std::size_t>(i) * static_cast<std::size_t>(ElementSize(p));
}
inline const uint8_t* ElementAt(const Plant& p, int32_t i) {
    return p.elements.data() + static_cast<std::size_t>(i) * static_cast<std::size_t>(ElementSize(p));
}

// Text fields: copy out up to the terminator (never past the field).
template <std::size_t O, std::size_t S>
inline std::string GetText(const Plant& p, TextField<O, S>) {
    const char* s = reinterpret_cast<const char*>(p.record.data() + O);
    std::size_t n = 0;
    while (n < S && s[n] != '\0') ++n;
    return std::string(s, n);
}
template <std::size_t O, std::size_t S>
inline void PutText(Plant& p, TextField<O, S>, const std::string& v) {
    std::size_t n = v.size() < S - 1 ? v.size() : S - 1;
    std::memcpy(p.record.data() + O, v.data(), n);
    std::memset(p.record.data() + O + n, 0, S - n);
}

// Real-to-integer conversion truncating toward zero, defined for every input:
// values outside the int32 range and NaN give INT32_MIN, as the x86
// truncating conversion does.
inline int32_t TruncToInt32OrMin(double v) {
    if (!(v > -2147483649.0 && v < 2147483648.0)) return INT32_MIN;
    return static_cast<int32_t>(v);
}
