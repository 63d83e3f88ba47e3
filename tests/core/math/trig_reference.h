// What the correctly rounded trigonometry is checked against: MPFR's
// results rounded to nearest with the double range and subnormals, the
// argument generators shared by the native test and the sample written for
// the Windows builds, and the two argument files of this folder.
#pragma once

#include <mpfr.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/plant/double_bits.h"

namespace trig_ref {

using ::Bits;
using ::FromBits;

// The double range: results below 2^-1022 are rounded as subnormals.
inline void UseDoubleRange() {
    mpfr_set_emin(-1073);
    mpfr_set_emax(1024);
}

class Ref {
public:
    Ref() {
        UseDoubleRange();
        mpfr_inits2(53, a_, b_, r_, static_cast<mpfr_ptr>(nullptr));
    }
    ~Ref() { mpfr_clears(a_, b_, r_, static_cast<mpfr_ptr>(nullptr)); }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;

    double Sin(double x) { return One(mpfr_sin, x); }
    double Cos(double x) { return One(mpfr_cos, x); }
    double Atan2(double y, double x) {
        mpfr_set_d(a_, y, MPFR_RNDN);
        mpfr_set_d(b_, x, MPFR_RNDN);
        const int t = mpfr_atan2(r_, a_, b_, MPFR_RNDN);
        mpfr_subnormalize(r_, t, MPFR_RNDN);
        return mpfr_get_d(r_, MPFR_RNDN);
    }

private:
    double One(int (*f)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t), double x) {
        mpfr_set_d(a_, x, MPFR_RNDN);
        const int t = f(r_, a_, MPFR_RNDN);
        mpfr_subnormalize(r_, t, MPFR_RNDN);
        return mpfr_get_d(r_, MPFR_RNDN);
    }
    mpfr_t a_, b_, r_;
};

// Same bits, or both NaN.
inline bool Same(double a, double b) { return Bits(a) == Bits(b) || (std::isnan(a) && std::isnan(b)); }

// Arguments for sine and cosine: in turn uniform in [-2pi, 2pi], uniform in
// [-1e4, 1e4], any finite bit pattern (so every exponent alike), and
// +-m * 2^e with e uniform in [-30, 60].
inline double SinCosArgument(std::mt19937_64& g, long i) {
    switch (i % 4) {
        case 0: return std::uniform_real_distribution<double>(-6.283185307179586, 6.283185307179586)(g);
        case 1: return std::uniform_real_distribution<double>(-1e4, 1e4)(g);
        case 2:
            for (;;) {
                const double d = FromBits(g());
                if (std::isfinite(d)) return d;
            }
        default: {
            const double m = 1.0 + static_cast<double>(g() >> 11) * 0x1p-53;
            const int e = static_cast<int>(g() % 91) - 30;
            return (g() & 1 ? -1.0 : 1.0) * std::ldexp(m, e);
        }
    }
}

// Arguments for atan2: both uniform in [-4, 4]; any finite bit patterns;
// y = x * 2^k * u with k in [-70, 70] (every octant and ratio, tiny and
// huge quotients); y and x next to each other (near the diagonals).
inline std::pair<double, double> Atan2Arguments(std::mt19937_64& g, long i) {
    auto any = [&] {
        for (;;) {
            const double d = FromBits(g());
            if (std::isfinite(d)) return d;
        }
    };
    std::uniform_real_distribution<double> u(-4.0, 4.0);
    switch (i % 4) {
        case 0: return {u(g), u(g)};
        case 1: return {any(), any()};
        case 2: {
            const double x = u(g);
            const int k = static_cast<int>(g() % 141) - 70;
            return {std::ldexp(x * u(g), k), x};
        }
        default: {
            const double x = u(g);
            double y = x;
            for (int n = static_cast<int>(g() % 5); n > 0; --n) y = std::nextafter(y, g() & 1 ? 10.0 : -10.0);
            return {g() & 1 ? -y : y, x};
        }
    }
}

struct SpeciesArguments {
    std::vector<double> x;                       // sine and cosine
    std::vector<std::pair<double, double>> yx;  // atan2
};

// species_arguments.txt: "x BITS" and "a YBITS XBITS" lines.
inline SpeciesArguments ReadSpeciesArguments(const std::string& path) {
    SpeciesArguments r;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream s(line);
        std::string kind;
        uint64_t a = 0, b = 0;
        s >> kind >> std::hex >> a;
        if (kind == "x") r.x.push_back(FromBits(a));
        if (kind == "a" && (s >> b)) r.yx.push_back({FromBits(a), FromBits(b)});
    }
    return r;
}

struct HardCase {
    std::string function;  // sin, cos or atan
    double x;
};

// hard_cases.txt: "FUNCTION HEXFLOAT" lines.
inline std::vector<HardCase> ReadHardCases(const std::string& path) {
    std::vector<HardCase> r;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream s(line);
        std::string f, v;
        s >> f >> v;
        r.push_back({f, std::strtod(v.c_str(), nullptr)});
    }
    return r;
}

// Doubles nearest to k * pi/2 (and to k * pi/2 * 2^e for large e): the
// arguments whose reduction cancels most.
inline std::vector<double> NearMultiplesOfHalfPi(int count, std::mt19937_64& g) {
    std::vector<double> r;
    mpfr_t pi, t;
    mpfr_init2(pi, 2400);
    mpfr_init2(t, 2400);
    mpfr_const_pi(pi, MPFR_RNDN);
    mpfr_div_2ui(pi, pi, 1, MPFR_RNDN);
    for (int i = 0; i < count; ++i) {
        // k from 1 to 2^20 in turn; every fourth a random k at a random scale
        const uint64_t k = i % 4 == 3 ? (g() >> 11) | 1 : static_cast<uint64_t>(i / 4 * 3 + 1);
        mpfr_mul_ui(t, pi, static_cast<unsigned long>(k & 0xffffffffu), MPFR_RNDN);
        if (i % 4 == 3) mpfr_mul_2si(t, t, static_cast<long>(g() % 900), MPFR_RNDN);
        const double d = mpfr_get_d(t, MPFR_RNDN);
        if (!std::isfinite(d)) continue;
        r.push_back(d);
        r.push_back(std::nextafter(d, 0.0));
        r.push_back(std::nextafter(d, INFINITY));
    }
    mpfr_clear(pi);
    mpfr_clear(t);
    return r;
}

}  // namespace trig_ref
