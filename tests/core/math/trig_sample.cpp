// Writes a sample of trigonometry arguments with MPFR's correctly rounded
// results, for the Windows builds to compare theirs with under Wine:
//   s XBITS SINBITS COSBITS
//   a YBITS XBITS ATAN2BITS
// with random arguments, the bundled species' arguments, the hard cases and
// the doubles next to multiples of pi/2.
//
//   trig_sample FIXTURE_FOLDER OUTPUT [RANDOM_PER_FUNCTION]
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "tests/core/math/trig_reference.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: trig_sample FIXTURE_FOLDER OUTPUT [RANDOM_PER_FUNCTION]\n");
        return 2;
    }
    const std::string dir = argv[1];
    const long n = argc > 3 ? std::atol(argv[3]) : 100000;
    FILE* out = std::fopen(argv[2], "w");
    if (!out) {
        std::perror(argv[2]);
        return 1;
    }
    trig_ref::Ref ref;
    using trig_ref::Bits;
    auto sc = [&](double x) {
        std::fprintf(out, "s %016" PRIx64 " %016" PRIx64 " %016" PRIx64 "\n", Bits(x), Bits(ref.Sin(x)),
                     Bits(ref.Cos(x)));
    };
    auto at = [&](double y, double x) {
        std::fprintf(out, "a %016" PRIx64 " %016" PRIx64 " %016" PRIx64 "\n", Bits(y), Bits(x),
                     Bits(ref.Atan2(y, x)));
    };
    std::mt19937_64 g(11);
    for (long i = 0; i < n; ++i) sc(trig_ref::SinCosArgument(g, i));
    for (long i = 0; i < n; ++i) {
        const auto [y, x] = trig_ref::Atan2Arguments(g, i);
        at(y, x);
    }
    const auto species = trig_ref::ReadSpeciesArguments(dir + "/species_arguments.txt");
    for (double x : species.x) sc(x);
    for (const auto& [y, x] : species.yx) at(y, x);
    const auto hard = trig_ref::ReadHardCases(dir + "/hard_cases.txt");
    for (const auto& c : hard) {
        for (double x : {c.x, -c.x}) {
            if (c.function == "atan") {
                at(x, 1.0);
                at(1.0, x);
                at(x, -1.0);
            } else {
                sc(x);
            }
        }
    }
    for (double x : trig_ref::NearMultiplesOfHalfPi(4000, g)) sc(x);
    if (species.x.empty() || hard.empty()) {
        std::fprintf(stderr, "argument files missing in %s\n", dir.c_str());
        return 1;
    }
    if (std::fclose(out) != 0) {
        std::perror(argv[2]);
        return 1;
    }
    return 0;
}
