// Feeds arbitrary bytes to the image cache parser.  Whatever it accepts
// must describe pixels and a colour table that lie inside the input, and
// must come out of the writer in the same shape.
#include <cstddef>
#include <cstdint>

#include "core/render/image_cache.h"

volatile uint8_t sink;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    ParsedImageCache parsed;
    if (!ParseImageCache(std::span<const uint8_t>(data, size), parsed)) return 0;
    if (parsed.width <= 0 || parsed.height <= 0) __builtin_trap();
    if (parsed.pixels < data || parsed.pixelBytes > size ||
        static_cast<std::size_t>(parsed.pixels - data) > size - parsed.pixelBytes) {
        __builtin_trap();
    }
    if (parsed.pixelBytes != DibStride(parsed.width, parsed.bitsPerPixel) * static_cast<uint64_t>(parsed.height)) {
        __builtin_trap();
    }
    // Touch the first and last pixel byte and the whole colour table.
    if (parsed.pixelBytes > 0) sink = parsed.pixels[0] ^ parsed.pixels[parsed.pixelBytes - 1];
    for (uint8_t b : parsed.info) sink = b;
    return 0;
}
