// Feeds arbitrary shared blocks to the readers that every process uses on
// the block other processes write: the client count, the client table, the
// plant file name and the paint region.  The block lies in a heap buffer of
// exactly its own size, so that a reader stepping outside it is caught.
// Input longer than the block is a second block (a writer that changed the
// block between two reads); shorter input leaves the rest zero.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "zentra/zentra_block.h"

namespace {

volatile uint32_t sink;

void Check(bool ok) {
    if (!ok) std::abort();
}

void ReadAll(const uint8_t* block) {
    const int n = ZentraBlockClientCount(block);
    Check(n >= 0 && n <= shared_block_rec::maxClients);
    for (int i = -1; i <= shared_block_rec::clientSlots; ++i) {
        const uint32_t h = ZentraBlockClient(block, i);
        if (i < 0 || i >= shared_block_rec::clientSlots) Check(h == 0);
        sink = h;
    }
    char name[shared_block_rec::fileNameSize + 1];
    const std::size_t len = ZentraBlockFileName(block, name);
    Check(len <= shared_block_rec::fileNameSize && name[len] == 0);
    ZentraRegionRect rects[shared_block_rec::maxRegionRects];
    const int count = ZentraBlockRegionRects(block, rects);
    Check(count >= -1 && count <= shared_block_rec::maxRegionRects);
    for (int i = 0; i < count; ++i) {
        Check(rects[i].left < rects[i].right && rects[i].top < rects[i].bottom);
        sink = static_cast<uint32_t>(rects[i].left ^ rects[i].bottom);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    std::unique_ptr<uint8_t[]> block(new uint8_t[shared_block_rec::size]);
    for (std::size_t at = 0; at == 0 || at < size; at += shared_block_rec::size) {
        const std::size_t n = size - at < shared_block_rec::size ? size - at : shared_block_rec::size;
        std::memset(block.get(), 0, shared_block_rec::size);
        if (n) std::memcpy(block.get(), data + at, n);
        ReadAll(block.get());
        if (size == 0) break;
    }
    return 0;
}
