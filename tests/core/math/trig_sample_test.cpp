// The Windows build's sin, cos, sincos and atan2 against the sample of
// MPFR's results that the native trig_sample wrote: every result the same
// bits.
//
//   trig_sample_test SAMPLE
#include <cinttypes>
#include <cstdio>

#include "core/growth/correctly_rounded_trig.h"
#include "core/plant/double_bits.h"

namespace {

bool Same(uint64_t a, uint64_t b) {
    auto nan = [](uint64_t v) { return (v & ~(1ull << 63)) > 0x7ff0000000000000ull; };
    return a == b || (nan(a) && nan(b));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: trig_sample_test SAMPLE\n");
        return 2;
    }
    FILE* in = std::fopen(argv[1], "r");
    if (!in) {
        std::perror(argv[1]);
        return 1;
    }
    long compared = 0, differ = 0;
    char kind[2];
    uint64_t a, b, c;
    auto report = [&](const char* what, uint64_t x1, uint64_t x2, double got, uint64_t want) {
        ++compared;
        if (Same(Bits(got), want)) return;
        if (++differ <= 20)
            std::printf("%s(%016" PRIx64 ", %016" PRIx64 ") = %016" PRIx64 ", MPFR %016" PRIx64 "\n", what, x1, x2,
                        Bits(got), want);
    };
    while (std::fscanf(in, "%1s %" SCNx64 " %" SCNx64 " %" SCNx64, kind, &a, &b, &c) == 4) {
        if (kind[0] == 's') {
            const double x = FromBits(a);
            report("sin", a, 0, CrSin(x), b);
            report("cos", a, 0, CrCos(x), c);
            double s, co;
            CrSinCos(x, s, co);
            report("sincos.sin", a, 0, s, b);
            report("sincos.cos", a, 0, co, c);
        } else {
            report("atan2", a, b, CrAtan2(FromBits(a), FromBits(b)), c);
        }
    }
    const bool readAll = std::feof(in) != 0;
    std::fclose(in);
    std::printf("%ld results compared with MPFR's, %ld differ\n", compared, differ);
    if (!readAll || compared < 100000) {
        std::printf("the sample is damaged or short\n");
        return 1;
    }
    return differ == 0 ? 0 : 1;
}
