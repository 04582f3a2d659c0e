/*
 * Scalar helpers for double, float, int and long: classification tests, the angle of a vector,
 * sign, floored remainder and quotient, and absolute value. The integer forms share one template
 * each, which catches the operand pairs whose division the language leaves undefined.
 */
#include "foundation/qovmathutil25_mathfns1.hpp"

#include <cfloat>
#include <climits>
#include <cmath>
#include <type_traits>

namespace qov
{

bool isnan(double x)
{
    return std::isnan(x);
}

bool isnan(float x)
{
    return std::isnan(x);
}

bool isinf(double x)
{
    // NaN fails both comparisons, so it is never counted as infinite.
    return x > DBL_MAX || x < -DBL_MAX;
}

bool isinf(float x)
{
    return x > FLT_MAX || x < -FLT_MAX;
}

bool isinfnan(double x)
{
    return isinf(x) || isnan(x);
}

bool isinfnan(float x)
{
    return isinf(x) || isnan(x);
}

double arg(double x, double y)
{
    const double m = std::sqrt(x * x + y * y);
    // A vector this short has no usable direction, so 0 is returned. atan2 gives (-pi, pi], and
    // negatives are shifted into [0, 2 pi).
    if (m <= 1e-10) return 0.0;
    const double t = std::atan2(y, x);
    return (t < 0.0) ? t + 6.283185307179586 : t;
}

float arg(float x, float y)
{
    const float m = std::sqrt(x * x + y * y);
    if ((double)m <= 1e-10) return 0.0f;
    const float t = std::atan2(y, x);
    return (t < 0.0f) ? t + 3.1415927f : t;
}

double sgn(double x)
{
    return (x > 0.0) ? 1.0 : ((x < 0.0) ? -1.0 : 0.0);
}

float sgn(float x)
{
    return (x > 0.0f) ? 1.0f : ((x < 0.0f) ? -1.0f : 0.0f);
}

double mod(double a, double b)
{
    const double r = std::fmod(a, b);
    return (r < 0.0) ? r + b : r;
}

float mod(float a, float b)
{
    const float r = std::fmod(a, b);
    return (r < 0.0f) ? r + b : r;
}

// One body for both integer widths.
template <typename I>
static I _local_mod(I a, I b)
{
    // Any a % -1 is 0, and INT_MIN % -1 overflows, so -1 answers 0 directly. For mod(-7, 3), -7 %
    // 3 is -1, and adding 3 gives 2.
    if (b == 0 || b == -1) return 0;
    const I r = a % b;
    return (r < 0) ? (I)(r + b) : r;
}

template <typename I>
static I _local_truediv(I a, I b)
{
    if (b == 0) return 0;
    // Negating through the unsigned type avoids the overflow of minimum / -1.
    if (b == -1) return (I)(0 - (typename std::make_unsigned<I>::type)a);  // wraps at the minimum
    const I q = a / b;
    const bool opposite = (a < 0) != (b < 0);
    // Division truncates toward 0, so an inexact quotient of opposite signs is one too high. For
    // -7 and 2, q is -3 and -3 * 2 = -6 differs from -7, so the result is -4.
    return (opposite && q * b != a) ? (I)(q - 1) : q;
}

int mod(int a, int b)
{
    return _local_mod(a, b);
}

long mod(long a, long b)
{
    return _local_mod(a, b);
}

int truediv(int a, int b)
{
    return _local_truediv(a, b);
}

long truediv(long a, long b)
{
    return _local_truediv(a, b);
}

double abs(double x)
{
    return std::fabs(x);
}

float abs(float x)
{
    return std::fabs(x);
}

int abs(int x)
{
    // -INT_MIN does not fit in int, so the minimum is returned unchanged.
    return (x < 0 && x != INT_MIN) ? -x : x;
}

long abs(long x)
{
    return (x < 0 && x != LONG_MIN) ? -x : x;
}

}  // namespace qov
