// Correctly rounded sine, cosine and two-argument arc tangent: the growth
// and the renderer use these and never the C library's, so that the same
// seed gives the same bits in every build and on every processor (C
// libraries differ in their last bits; some use the x87 instructions).
//
// Every result is the double nearest to the exact value (ties to even,
// which a transcendental result of a nonzero double never meets).  The code
// uses integer arithmetic only, so compiler, target and FPU settings cannot
// change a bit.
//
// Domain: every double.
//  - CrSin, CrCos, CrSinCos: every finite x, with an exact argument
//    reduction (all bits of 2/pi that any double needs).  sin(+-0) = +-0,
//    sin and cos of +-inf and of NaN are NaN.
//  - CrAtan2(y, x): every pair, result in [-pi, pi], with the signed zeros
//    and infinities of C99 Annex F: atan2(+-0, +0) = +-0,
//    atan2(+-0, -0) = +-pi, atan2(+-inf, +inf) = +-pi/4,
//    atan2(+-inf, -inf) = +-3pi/4, atan2(+-inf, x) = +-pi/2 for finite x,
//    atan2(y, +-inf) = +-0 / +-pi for finite y, and NaN when y or x is NaN.
//  - A NaN result is always the same quiet NaN, 0xfff8000000000000 (the
//    one SSE arithmetic makes, as for 0/0).
//
// Method: for |x| < 2^19 (sine, cosine) and for atan2 arguments between
// 2^-500 and 2^500, a double-double evaluation (Cody-Waite reduction with
// pi/2 in three parts, tables at steps of 1/64, short series; Dekker's
// exact products, no fused multiply-add) gives hi + lo with an error
// bound, and the result is returned when both ends of the bound round to
// the same double.  Otherwise, and for all other arguments, an integer
// fixed-point evaluation decides: 128 fraction bits (Payne-Hanek reduction
// with every bit of 2/pi a double needs, Taylor series; CORDIC or series
// for the arc tangent), then, should its bound straddle a rounding
// boundary, the same with 320 bits, which settles every double.  Should
// even that fail to decide (no input is known to), the 320-bit value's
// nearest double is returned: still the same in every build.
//
// Cost: about 50 ns for sin or cos, 65 ns for atan2 on the fast path; a
// few microseconds on the integer path (large arguments, the rare hard
// cases, subnormal or extreme quotients).
#pragma once

double CrSin(double x);
double CrCos(double x);
void CrSinCos(double x, double& sinX, double& cosX);
double CrAtan2(double y, double x);

// For the tests: one evaluation path alone (false: its error bound could
// not decide the rounding, or the argument is outside its range): the
// double-double one, or the integer one with precise = false: 128
// fraction bits, true: 320.  Finite, nonzero arguments only (x beyond the
// shortcuts: |x| >= 2^-26 for sine, 2^-27 for cosine).
namespace cr_trig_detail {
bool SinCosDoubleDouble(double x, double& sinX, double& cosX);
bool Atan2DoubleDouble(double y, double x, double& result);
bool SinCosAt(double x, bool precise, double& sinX, double& cosX);
bool Atan2At(double y, double x, bool precise, double& result);
}  // namespace cr_trig_detail
