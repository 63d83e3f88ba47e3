// Plant files for the tests of the host, in a temporary folder of the test
// program's own (removed when the program ends).
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace wintest {

// The folder, made on first use.
std::string TestPlantFolder();
// Writes `bytes` as the file `name` of that folder, with no image cache
// left beside it from an earlier plant of that name; the file's path.  A
// failure fails the test case.
std::string WriteTestPlant(const std::string& name, std::span<const uint8_t> bytes);
// The same with the plant builder's test plant (MakeTestPlantFile).
std::string WriteTestPlant(const std::string& name);

}  // namespace wintest
