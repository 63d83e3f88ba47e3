// For the benchmark's comparison build only (bench/growth/compare_trig.sh,
// configured with VDX_BENCH_LIBM_TRIG=ON): the growth's sin, cos, sincos
// and atan2 from the C library, as before they were the growth's own, so
// that the two can be timed side by side.  Never in a shipped build.
#include <cmath>

#include "core/growth/correctly_rounded_trig.h"

double CrSin(double x) { return std::sin(x); }
double CrCos(double x) { return std::cos(x); }
void CrSinCos(double x, double& sinX, double& cosX) {
    sinX = std::sin(x);
    cosX = std::cos(x);
}
double CrAtan2(double y, double x) { return std::atan2(y, x); }

namespace cr_trig_detail {
bool SinCosDoubleDouble(double, double&, double&) { return false; }
bool Atan2DoubleDouble(double, double, double&) { return false; }
bool SinCosAt(double, bool, double&, double&) { return false; }
bool Atan2At(double, double, bool, double&) { return false; }
}  // namespace cr_trig_detail
