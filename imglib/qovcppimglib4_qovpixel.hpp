#ifndef QOVCPPIMGLIB4_QOVPIXEL_HPP
#define QOVCPPIMGLIB4_QOVPIXEL_HPP

// One RGBA pixel in bytes (qovpixel) and in floats of 0.0 ... 1.0 (qovfloatpixel). As one 32-bit
// value a qovpixel has r in its lowest byte, so its memory image is r, g, b, a.

namespace qov
{

class qovpixel
{
  public:
    unsigned char r = 0;
    unsigned char g = 0;
    unsigned char b = 0;
    unsigned char a = 0;

    qovpixel() = default;
    qovpixel(unsigned char r_, unsigned char g_, unsigned char b_, unsigned char a_);

    // Channel c: 0 red, 1 green, 2 blue, anything else alpha.
    unsigned char& operator[](int c);
    const unsigned char& operator[](int c) const;

    bool operator==(const qovpixel& o) const;
    bool operator!=(const qovpixel& o) const;
};

class qovfloatpixel
{
  public:
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    qovfloatpixel() = default;
    qovfloatpixel(float r_, float g_, float b_, float a_);

    // Channel c: 0 red, 1 green, 2 blue, anything else alpha.
    float& operator[](int c);
    const float& operator[](int c) const;

    // Component by component.
    qovfloatpixel operator+(const qovfloatpixel& o) const;
    qovfloatpixel operator-(const qovfloatpixel& o) const;
    qovfloatpixel operator*(float f) const;
    qovfloatpixel operator/(float f) const;
};

}  // namespace qov

#endif
