// The image cache file's bytes: its name, the header the writer makes, and
// the reader's checks of a file that is outside input.
#include <doctest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/render/image_cache.h"

namespace {
// Copies the four bytes out, so `at` need not be aligned. There is no range check: at + 4 must not
// exceed the size of `b`.
uint32_t U32(const std::vector<uint8_t>& b, std::size_t at) {
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
void Set32(std::vector<uint8_t>& b, std::size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

// A well-formed cache file of w x h at `bpp` with rows filled by `fill`.
std::vector<uint8_t> MakeFile(int32_t w, int32_t h, uint16_t bpp, uint8_t fill = 0x5a) {
    CacheHeader hd = MakeCacheHeader(w, h, 1, bpp);
    std::vector<uint8_t> px(hd.pixelBufferSize, fill);
    return SerializeImageCache(hd, hd.info, px, hd.sizeImage);
}
}  // namespace

TEST_CASE("cache file name") {
    // The whole path is put in capitals, not just the ending that is replaced.
    CHECK(ImageCachePath("C:\\Plants\\rose.plt").value() == "C:\\PLANTS\\ROSE.PIM");
    // The name is cut at the first ".PLT", even inside a directory name, so everything after
    // "D:\A" is lost.
    CHECK(ImageCachePath("D:\\A.PLT.DIR\\B.PLT").value() == "D:\\A.PIM");
    // ".plant" does not contain ".plt", and without that ending there is no cache name at all.
    CHECK(ImageCachePath("C:\\x\\rose.plant").has_value() == false);
    CHECK_FALSE(ImageCachePath("rose").has_value());
    CHECK(ImageCachePath("\xe4.plt").value() == "\xe4.PIM");  // only a..z change
}

TEST_CASE("writer header") {
    SUBCASE("32 bpp, width 10") {
        CacheHeader h = MakeCacheHeader(10, 7, 1, 32);
        CHECK(h.clrUsed == 0);
        CHECK(h.bitsOffset == 44);
        // The size formula counts the width in groups of eight pixels: 10 pixels make 2 groups,
        // times 32 gives 64 for a row, although the pixels themselves need only 40 bytes.
        CHECK(h.sizeImage == 64u * 7);
        // Twelve bytes more than the 40-byte header. They do not reach the file, whose pixels
        // start at 4 + 40 = 44.
        CHECK(h.info.size() == 52);
        CHECK(h.pixelBufferSize >= 40u * 7);
        std::vector<uint8_t> px(h.pixelBufferSize, 1);
        std::vector<uint8_t> f = SerializeImageCache(h, h.info, px, h.sizeImage);
        CHECK(f.size() == 44 + 64u * 7);
        // The file opens with the 4-byte offset of the pixels. The bitmap header follows at 4,
        // which puts its width at 8 and its height at 12.
        CHECK(U32(f, 0) == 44);
        CHECK(U32(f, 4) == 40);
        CHECK(U32(f, 8) == 10);
        CHECK(U32(f, 12) == 7);
        CHECK(U32(f, 24) == 64u * 7);  // biSizeImage
    }
    SUBCASE("8 bpp has a full colour table") {
        CacheHeader h = MakeCacheHeader(5, 3, 1, 8);
        CHECK(h.clrUsed == 256);
        // 4 for the offset, 40 for the header and 256 colours of 4 bytes each.
        CHECK(h.bitsOffset == 1068);
        CHECK(h.info.size() == 40 + 1024);
    }
    SUBCASE("1 bpp: the formula is short of the rows, the buffer is not") {
        CacheHeader h = MakeCacheHeader(33, 2, 1, 1);
        // 33 pixels fill 5 groups of eight, so the formula gives 10 bytes for both rows. Padding
        // to 4 bytes makes each row 8 long, hence the 16 below.
        CHECK(h.sizeImage == 5u * 1 * 2);
        CHECK(h.pixelBufferSize == 8u * 2);  // two 4-byte padded rows each
    }
    SUBCASE("24 bpp") {
        CacheHeader h = MakeCacheHeader(3, 2, 1, 24);
        CHECK(h.bitsOffset == 44);
        CHECK(h.info.size() == 40);
        // 48 bytes by the formula, while two rows of 9 bytes padded to 12 would need 24.
        CHECK(h.sizeImage == 1u * 24 * 2);
    }
}

TEST_CASE("reader accepts what the writer writes") {
    // Width 13 fills no whole group of eight, so the size formula and the padded rows disagree: at
    // 1 bit it gives 2 * 9 = 18 bytes, the rows take 4 * 9 = 36.
    for (uint16_t bpp : {1, 4, 8, 16, 24, 32}) {
        CAPTURE(bpp);
        std::vector<uint8_t> f = MakeFile(13, 9, bpp);
        ParsedImageCache c;
        REQUIRE(ParseImageCache(f, c));
        CHECK(c.width == 13);
        CHECK(c.height == 9);
        CHECK(c.bitsPerPixel == bpp);
        // The result points into `f` and does not own the pixels, so `f` must outlive `c` and stay
        // unchanged.
        CHECK(c.pixels == f.data() + U32(f, 0));
        CHECK(c.pixelBytes == DibStride(13, bpp) * 9);
        CHECK(c.info.size() == 40 + 4u * c.colourCount);
        // Up to 8 bits there is a full table, 16 colours at 4 bits for example. Above that there
        // is none.
        CHECK(c.colourCount == (bpp <= 8 ? (1u << bpp) : 0u));
    }
}

TEST_CASE("reader refuses a file that does not fit") {
    // 24 pixels at 32 bits: the size formula gives exactly the rows.
    std::vector<uint8_t> good = MakeFile(24, 10, 32);
    // Three groups of eight times 32 is 96, the same as 24 pixels of 4 bytes. With no spare bytes,
    // losing a single one or adding one column or row is enough to be refused.
    REQUIRE(good.size() == 44 + 96u * 10);
    ParsedImageCache c;
    REQUIRE(ParseImageCache(good, c));

    // Each entry spoils one thing in a good file. The offsets count from the start of the file, so
    // a header field lies 4 further on than in the bitmap header: planes at 16, bit count at 18,
    // compression at 20, colours used at 36.
    struct Case {
        const char* what;
        void (*spoil)(std::vector<uint8_t>&);
    } cases[] = {
        {"empty", [](std::vector<uint8_t>& f) { f.clear(); }},
        {"shorter than a header", [](std::vector<uint8_t>& f) { f.resize(43); }},
        {"one row byte missing", [](std::vector<uint8_t>& f) { f.pop_back(); }},
        {"bits offset past the end", [](std::vector<uint8_t>& f) { Set32(f, 0, static_cast<uint32_t>(f.size() + 1)); }},
        {"bits offset huge", [](std::vector<uint8_t>& f) { Set32(f, 0, 0xFFFFFFF0u); }},
        {"bits offset inside the header", [](std::vector<uint8_t>& f) { Set32(f, 0, 20); }},
        {"width larger than the rows", [](std::vector<uint8_t>& f) { Set32(f, 8, 25); }},
        {"height larger than the rows", [](std::vector<uint8_t>& f) { Set32(f, 12, 11); }},
        {"huge width", [](std::vector<uint8_t>& f) { Set32(f, 8, 0x7FFFFFFF); }},
        {"width times height overflowing 32 bits", [](std::vector<uint8_t>& f) { Set32(f, 8, 30000); Set32(f, 12, 30000); }},
        {"zero width", [](std::vector<uint8_t>& f) { Set32(f, 8, 0); }},
        {"negative height", [](std::vector<uint8_t>& f) { Set32(f, 12, static_cast<uint32_t>(-10)); }},
        {"header size not 40", [](std::vector<uint8_t>& f) { Set32(f, 4, 124); }},
        {"two planes", [](std::vector<uint8_t>& f) { f[16] = 2; }},
        {"odd bit count", [](std::vector<uint8_t>& f) { f[18] = 7; }},
        {"compressed", [](std::vector<uint8_t>& f) { Set32(f, 20, 1); }},
        {"colour table beyond the bits offset", [](std::vector<uint8_t>& f) { Set32(f, 36, 16); }},
    };
    for (const Case& k : cases) {
        INFO(std::string(k.what));
        // A fresh copy for each case, so that one fault is never hidden behind another.
        std::vector<uint8_t> f = good;
        k.spoil(f);
        CHECK_FALSE(ParseImageCache(f, c));
    }
}

TEST_CASE("reader: paletted colour tables must fit") {
    std::vector<uint8_t> f = MakeFile(4, 4, 8);
    ParsedImageCache c;
    REQUIRE(ParseImageCache(f, c));
    std::vector<uint8_t> more = f;
    Set32(more, 36, 257);  // more colours than 8 bits can name
    CHECK_FALSE(ParseImageCache(more, c));
    std::vector<uint8_t> zero = f;
    Set32(zero, 36, 0);  // 0 means a full table, which is there
    CHECK(ParseImageCache(zero, c));
    CHECK(c.colourCount == 256);
    // A file cut inside the colour table.
    std::vector<uint8_t> cut(f.begin(), f.begin() + 600);
    CHECK_FALSE(ParseImageCache(cut, c));
}
