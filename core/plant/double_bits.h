// A double's 64 bits and back, for comparing and building numbers bit for
// bit (the two zeros and every NaN told apart).
#pragma once

#include <bit>
#include <cstdint>

inline uint64_t Bits(double d) { return std::bit_cast<uint64_t>(d); }
inline double FromBits(uint64_t u) { return std::bit_cast<double>(u); }
