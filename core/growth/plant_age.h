// The plant's age in words, as the Info page and the tools show it.
#pragma once

#include <cstdint>
#include <string>

// stepPeriod x stepCount seconds (a 32-bit product, read unsigned) as
// "%d year%s, %d month%s", "%d month%s, %d day%s", "%d day%s, %d hour%s" or
// "%d hour%s", with 30-day months and 12-month years.
std::string AgeText(int32_t stepPeriod, int32_t stepCount);
