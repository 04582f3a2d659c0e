#ifndef QOVMATHUTIL25_MATHFNS1_HPP
#define QOVMATHUTIL25_MATHFNS1_HPP

// Scalar math helpers and the math library's constants. (qovmathutil25_threadpsz and
// qovmathutil25_maxthreads live with the parallel helpers in qovarray.hpp.)

#include <limits>

#include "foundation/qovarray.hpp"

namespace qov
{

const double pi = 3.141592653589793;
const float pif = 3.1415927f;
const double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();  // 0x7FF8000000000000
const float finf = std::numeric_limits<float>::infinity();
const float fnan = std::numeric_limits<float>::quiet_NaN();  // 0x7FC00000
const double DLARGE = 1e300;
const double DSMALL = 1e-300;
const double vecmat_det_small = 1e-15;

const int qovmathutil25_success = 1;
const int qovmathutil25_failure = -1;

bool isnan(double x);
bool isnan(float x);
// |x| above the largest finite value, so false for NaN.
bool isinf(double x);
bool isinf(float x);
bool isinfnan(double x);
bool isinfnan(float x);

// Angle of the vector (x, y); 0 when its length is at most 1e-10. The double form lies in
// [0, 2 pi); the float form adds pi (not 2 pi) to a negative angle, so it lies in [0, pi].
double arg(double x, double y);
float arg(float x, float y);

// 1, -1, or 0 for zeros of either sign and NaN.
double sgn(double x);
float sgn(float x);

// Remainder with the sign of a (truncating division), plus b when negative: never negative for
// a positive b. The integer forms give 0 for b = 0 (and for b = -1, where a / b may overflow).
double mod(double a, double b);
float mod(float a, float b);
int mod(int a, int b);
long mod(long a, long b);

// Integer quotient rounded down: truncating for operands of one sign, the floor for opposite
// signs (7, -2 gives -4; -6, 2 gives -3). 0 for b = 0; the most negative value over -1 gives
// the most negative value back.
int truediv(int a, int b);
long truediv(long a, long b);

// Floating forms clear the sign bit; integer forms negate, except the most negative value,
// which is returned unchanged.
double abs(double x);
float abs(float x);
int abs(int x);
long abs(long x);

}  // namespace qov

#endif
