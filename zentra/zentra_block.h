// Bounded readers of the shared block's raw bytes.  Platform-free, so that
// the same code runs in every process that maps the block, in the native
// tests and under the fuzzer.
//
// Any process of the session can write the block, so nothing read from it
// is trusted: a count is clamped, the file name is copied with a bound and
// terminated, and the region data is checked against the field it lies in
// before a single rectangle is used.  Each value is read once; a writer that
// changes the block meanwhile can give a stale answer but never make a
// reader leave the block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace shared_block_rec {
// Byte offsets of the fields (little-endian; window handles 32-bit).
constexpr std::size_t listView = 0;
constexpr std::size_t activeHost = 4;
constexpr std::size_t activeRect = 8;
constexpr std::size_t aspect = 24;
constexpr std::size_t lock = 32;
constexpr std::size_t messageId = 36;
constexpr std::size_t fileName = 40;
constexpr std::size_t region = 296;
constexpr std::size_t count = 4392;
constexpr std::size_t clients = 4396;
constexpr std::size_t size = 4464;

constexpr int maxClients = 16;       // plants on the desktop at once
constexpr int clientSlots = 17;      // plus the spare slot used while reordering
constexpr std::size_t fileNameSize = 256;
constexpr std::size_t regionSize = 4096;

// The region field holds a Windows RGNDATA: a 32-byte header (dwSize,
// iType, nCount, nRgnSize, rcBound) followed by nCount rectangles.
constexpr std::size_t regionHeaderSize = 32;
constexpr uint32_t regionTypeRectangles = 1;  // RDH_RECTANGLES
constexpr int maxRegionRects = static_cast<int>((regionSize - regionHeaderSize) / 16);  // 254
}  // namespace shared_block_rec

inline uint32_t ZentraLoadU32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline int32_t ZentraLoadI32(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// `count`, clamped to 0..16.
inline int ZentraBlockClientCount(const uint8_t* block) {
    const int32_t n = ZentraLoadI32(block + shared_block_rec::count);
    if (n < 0) return 0;
    return n > shared_block_rec::maxClients ? shared_block_rec::maxClients : static_cast<int>(n);
}

// Entry `i` of `clients` (a 32-bit window handle); 0 outside the 17 slots.
inline uint32_t ZentraBlockClient(const uint8_t* block, int i) {
    if (i < 0 || i >= shared_block_rec::clientSlots) return 0;
    return ZentraLoadU32(block + shared_block_rec::clients + 4 * static_cast<std::size_t>(i));
}

// `fileName` copied into `out` (257 bytes) and terminated: the field need
// not hold a terminating zero.  Returns the length of the copy.
inline std::size_t ZentraBlockFileName(const uint8_t* block, char (&out)[shared_block_rec::fileNameSize + 1]) {
    std::memcpy(out, block + shared_block_rec::fileName, shared_block_rec::fileNameSize);
    out[shared_block_rec::fileNameSize] = 0;
    return std::strlen(out);
}

struct ZentraRegionRect {
    int32_t left, top, right, bottom;
};

// The rectangles of the region data, copied into `out` (room for 254).
// Returns their number, or -1 when the header is not that of a rectangle
// list that fits the field (the caller then paints nothing).  A rectangle
// with no area is dropped: it adds nothing to the region.
inline int ZentraBlockRegionRects(const uint8_t* block, ZentraRegionRect (&out)[shared_block_rec::maxRegionRects]) {
    const uint8_t* r = block + shared_block_rec::region;
    const uint32_t headerSize = ZentraLoadU32(r);
    const uint32_t type = ZentraLoadU32(r + 4);
    const uint32_t n = ZentraLoadU32(r + 8);
    if (headerSize != shared_block_rec::regionHeaderSize || type != shared_block_rec::regionTypeRectangles ||
        n > static_cast<uint32_t>(shared_block_rec::maxRegionRects)) {
        return -1;
    }
    int kept = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* p = r + shared_block_rec::regionHeaderSize + 16 * static_cast<std::size_t>(i);
        ZentraRegionRect rc{ZentraLoadI32(p), ZentraLoadI32(p + 4), ZentraLoadI32(p + 8), ZentraLoadI32(p + 12)};
        if (rc.left < rc.right && rc.top < rc.bottom) out[kept++] = rc;
    }
    return kept;
}
