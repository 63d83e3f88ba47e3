// Feeds arbitrary text to the species compiler.  It either refuses with a
// message or makes a plant file that the loader accepts, and the
// decompiled source of that file compiles to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/plant/plant_file.h"
#include "tools/plantc/plantc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    CompileOptions options;
    options.renderIcon = false;
    std::vector<uint8_t> file;
    std::string error;
    if (!CompileSpecies(text, "fuzz.toml", options, file, error)) {
        if (error.empty()) __builtin_trap();  // every refusal says why
        return 0;
    }
    Plant p;
    std::string why;
    if (LoadPlantBytes(file, p, &why) != kLoadOk) {
        std::fprintf(stderr, "compiled plant refused: %s\n", why.c_str());
        __builtin_trap();
    }
    std::string source;
    if (!DecompilePlant(file, source, error)) {
        std::fprintf(stderr, "decompile failed: %s\n", error.c_str());
        __builtin_trap();
    }
    std::vector<uint8_t> again;
    if (!CompileSpecies(source, "again.toml", options, again, error) || again != file) {
        std::fprintf(stderr, "decompiled source does not compile back: %s\n", error.c_str());
        __builtin_trap();
    }
    return 0;
}
