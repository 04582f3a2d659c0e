/*
 * Implements the two pixel types' constructors, channel indexing, byte equality and float
 * arithmetic. The float operators return new pixels and change nothing in place, so an expression
 * such as a * w + b * v builds its result from temporaries.
 */
#include "imglib/qovcppimglib4_qovpixel.hpp"

namespace qov
{

qovpixel::qovpixel(unsigned char r_, unsigned char g_, unsigned char b_, unsigned char a_)
    : r(r_), g(g_), b(b_), a(a_)
{
}

unsigned char& qovpixel::operator[](int c)
{
    // Every index other than 0, 1 or 2, negatives included, yields alpha, so the reference is
    // always to a member.
    return (c == 0) ? r : (c == 1) ? g : (c == 2) ? b : a;
}

const unsigned char& qovpixel::operator[](int c) const
{
    return (c == 0) ? r : (c == 1) ? g : (c == 2) ? b : a;
}

bool qovpixel::operator==(const qovpixel& o) const
{
    return r == o.r && g == o.g && b == o.b && a == o.a;
}

// Defined through ==, so the two can never disagree.
bool qovpixel::operator!=(const qovpixel& o) const { return !(*this == o); }

qovfloatpixel::qovfloatpixel(float r_, float g_, float b_, float a_) : r(r_), g(g_), b(b_), a(a_) {}

float& qovfloatpixel::operator[](int c) { return (c == 0) ? r : (c == 1) ? g : (c == 2) ? b : a; }

const float& qovfloatpixel::operator[](int c) const
{
    return (c == 0) ? r : (c == 1) ? g : (c == 2) ? b : a;
}

qovfloatpixel qovfloatpixel::operator+(const qovfloatpixel& o) const
{
    // No clamping, so a sum can leave 0 ... 1; interpolate relies on weighted sums of these.
    return qovfloatpixel(r + o.r, g + o.g, b + o.b, a + o.a);
}

qovfloatpixel qovfloatpixel::operator-(const qovfloatpixel& o) const
{
    return qovfloatpixel(r - o.r, g - o.g, b - o.b, a - o.a);
}

qovfloatpixel qovfloatpixel::operator*(float f) const
{
    return qovfloatpixel(r * f, g * f, b * f, a * f);
}

qovfloatpixel qovfloatpixel::operator/(float f) const
{
    return qovfloatpixel(r / f, g / f, b / f, a / f);
}

}  // namespace qov
