// Renderer records laid out from code for tests and benchmarks: colour
// entries, ramps, materials, shapes and appearances appended to a
// PlantBuilder, and a generated plant with many elements and every kind of
// face the renderer draws.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "tools/plantbuild/plant_builder.h"

struct Desc {  // a curve descriptor
    uint32_t curve = 0, divisor = 1, factor = 1;
};

inline Desc ConstDesc(PlantBuilder& b, double y) { return Desc{static_cast<uint32_t>(AppendConstantCurve(b, y)), 1, 1}; }
Desc LineDesc(PlantBuilder& b, double x0, double y0, double x1, double y1);

uint32_t AppendColour(PlantBuilder& b, uint8_t red, uint8_t green, uint8_t blue, uint8_t weight = 0);
uint32_t AppendRamp(PlantBuilder& b, Desc position, const std::vector<uint32_t>& entries);
// Fill ramps 1..3 (front/back, u low/high, v low/high) and edge ramps.
uint32_t AppendMaterial(PlantBuilder& b, const std::array<uint32_t, 6>& fill, const std::array<uint32_t, 6>& edge,
                        Desc u, Desc v);
// A material whose six fill ramps are `fill` and six edge ramps `edge`.
uint32_t AppendPlainMaterial(PlantBuilder& b, uint32_t fill, uint32_t edge, Desc u, Desc v);

struct FaceFields {
    uint32_t material = 0;
    std::vector<uint32_t> refs;  // vertex index | flag << 28
};
inline uint32_t Ref(uint32_t index, uint32_t flag = 0) { return index | flag << 28; }

uint32_t AppendShape(PlantBuilder& b, uint32_t unit, const std::vector<std::array<int32_t, 3>>& vertices,
                     const std::vector<FaceFields>& faces);

struct AppearanceFields {
    uint32_t columns = 1, rows = 1;
    uint32_t gridWidth = 2;
    uint32_t uThreshold = 1, vThreshold = 1;
    Desc column, row, light, edge;
    std::vector<uint32_t> shapes;  // row-major
    std::vector<uint32_t> grid;    // row-major, gridWidth words per row
};
uint32_t AppendAppearance(PlantBuilder& b, const AppearanceFields& a);

// A builder with one growth model whose appearance is `appearance` and one
// element type using it (extents from the constant-1 curve); the root is
// appended.  Returns the type offset.
int32_t StartRenderPlant(PlantBuilder& b, int32_t* growthModel = nullptr);

// An element of `type` at `position` with the given extents and axes.
int32_t AddDrawnElement(PlantBuilder& b, int32_t type, Vec3 position, Vec3 extent, double growth = 0.0,
                        Vec3 axisX = {1, 0, 0}, Vec3 axisY = {0, 1, 0}, Vec3 axisZ = {0, 0, 1});

// Sets faceCapacity and vertexCapacity to the largest counts of the shapes
// given.
void SetCapacities(PlantBuilder& b, int32_t faces, int32_t vertices);

// A generated plant of `elements` drawn elements (plus the root) with
// triangles, quads, self-intersecting stars, two-point faces, edge flags 1
// and 2, front and back faces, user colours and several shape columns.
Plant MakeGeneratedPlant(int32_t elements, uint32_t seed);
