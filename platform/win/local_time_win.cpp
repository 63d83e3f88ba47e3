// Local calendar time through the C library (Windows runtime).
#include <time.h>

#include "core/platform.h"
#include "core/growth/growth.h"

bool LocalYearDay(int64_t t, int32_t* yearDay, int32_t* year) {
    __time64_t tt = static_cast<__time64_t>(t);
    struct tm tmv;
    if (_localtime64_s(&tmv, &tt) != 0) return false;
    *yearDay = tmv.tm_yday;
    *year = tmv.tm_year + 1900;
    return true;
}
