/*
 * Turns a step length and a step count into a short age text that names the largest nonzero unit
 * and the one below it, and drops the rest.
 */
#include "core/growth/plant_age.h"

#include <cstdio>

std::string AgeText(int32_t stepPeriod, int32_t stepCount) {
    // The product wraps as a 32-bit multiplication and is read unsigned.
    const uint32_t seconds = static_cast<uint32_t>(stepPeriod) * static_cast<uint32_t>(stepCount);
    // Part hours are cut off, so 3599 seconds reads as "0 hours".
    const uint32_t hours = seconds / 3600;
    const uint32_t days = hours / 24, h = hours % 24;
    const uint32_t months = days / 30, d = days % 30;
    // 365 days make 12 months and 5 days, which reads as "1 year, 0 months".
    const uint32_t years = months / 12, m = months % 12;
    auto plural = [](uint32_t v) { return v == 1 ? "" : "s"; };
    char text[96];
    if (years != 0)
        std::snprintf(text, sizeof text, "%d year%s, %d month%s", static_cast<int>(years), plural(years),
                      static_cast<int>(m), plural(m));
    else if (m != 0)
        std::snprintf(text, sizeof text, "%d month%s, %d day%s", static_cast<int>(m), plural(m),
                      static_cast<int>(d), plural(d));
    else if (d != 0)
        std::snprintf(text, sizeof text, "%d day%s, %d hour%s", static_cast<int>(d), plural(d),
                      static_cast<int>(h), plural(h));
    else
        std::snprintf(text, sizeof text, "%d hour%s", static_cast<int>(h), plural(h));
    return text;
}
