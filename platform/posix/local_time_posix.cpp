// Local calendar time through the C library (POSIX).
#include <time.h>

#include "core/platform.h"
#include "core/growth/growth.h"

bool LocalYearDay(int64_t t, int32_t* yearDay, int32_t* year) {
    time_t tt = static_cast<time_t>(t);
    if (static_cast<int64_t>(tt) != t) return false;
    struct tm tmv;
    if (localtime_r(&tt, &tmv) == nullptr) return false;
    *yearDay = tmv.tm_yday;
    *year = tmv.tm_year + 1900;
    return true;
}
