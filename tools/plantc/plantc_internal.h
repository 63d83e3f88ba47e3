// Pieces shared by the compiler, the decompiler and the tests.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <toml.h>

struct MeshFace {
    std::string material;
    std::vector<uint32_t> refs;  // vertex index | edge flag << 28
    int line = 0;
};

struct MeshData {
    std::vector<std::array<int32_t, 3>> vertices;
    std::vector<MeshFace> faces;
    int problemLine = 0;
};

// Builds the vertices and faces of a [shapes.NAME] table: kind "mesh"
// (explicit lists), "lathe" or "blade".  `unit` receives the coordinate
// unit.  False with `problem` set when the table is wrong.
bool BuildShapeMesh(const toml::table& t, MeshData& mesh, uint32_t& unit, std::string& problem);

std::string EncodeBase64(const uint8_t* data, std::size_t size);
bool DecodeBase64(const std::string& text, std::vector<uint8_t>& out);
