/*
 * Writes plant bytes into one folder shared by the whole test program, then deletes the image
 * cache belonging to that path, so pictures made from earlier bytes cannot pass for the new
 * plant's.
 */
#include "tests/support/host/test_plant.h"

#include <windows.h>

#include <doctest.h>

#include "core/plant/plant_file.h"
#include "tools/plantbuild/plant_builder.h"
#include "core/render/image_cache.h"
#include "tests/support/win/child_process.h"

namespace wintest {

std::string TestPlantFolder() {
    static const TempFolder dir("vdxshell");
    REQUIRE(dir.Valid());
    return dir.Path();
}

std::string WriteTestPlant(const std::string& name, std::span<const uint8_t> bytes) {
    const std::string path = TestPlantFolder() + "\\" + name;
    REQUIRE(WriteFileReplacing(path, bytes) == 0);
    if (auto pim = ImageCachePath(path)) {
        // A cache that was never made counts as gone; another failure to delete stops the test.
        const bool gone = DeleteFileA(pim->c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND;
        REQUIRE_MESSAGE(gone, "the old image cache ", *pim, " stays");
    }
    return path;
}

std::string WriteTestPlant(const std::string& name) { return WriteTestPlant(name, MakeTestPlantFile()); }

}  // namespace wintest
