#ifndef QOVCPPFONT4_BBOX_HPP
#define QOVCPPFONT4_BBOX_HPP

// Axis-aligned boxes of the text layout: x0, y0 the top-left, x1, y1 the bottom-right corner,
// y growing downward. fbbox2d holds layout units, ibbox2d whole pixels.

#include <cstdint>

namespace qov
{
namespace font4
{

class fbbox2d
{
  public:
    float x0 = 0.0f;
    float y0 = 0.0f;
    float x1 = 0.0f;
    float y1 = 0.0f;

    fbbox2d() = default;
    fbbox2d(float x0_, float y0_, float x1_, float y1_);

    // Element i = 0 ... 3 in the order x0, y0, x1, y1; any other i gives x0.
    float& operator[](int i);
    const float& operator[](int i) const;

    bool operator==(const fbbox2d& o) const;
    bool operator!=(const fbbox2d& o) const { return !(*this == o); }
};

class ibbox2d
{
  public:
    int32_t x0 = 0;
    int32_t y0 = 0;
    int32_t x1 = 0;
    int32_t y1 = 0;

    ibbox2d() = default;
    ibbox2d(int32_t x0_, int32_t y0_, int32_t x1_, int32_t y1_);

    // Element i = 0 ... 3 in the order x0, y0, x1, y1; any other i gives x0.
    int32_t& operator[](int i);
    const int32_t& operator[](int i) const;

    bool operator==(const ibbox2d& o) const;
    bool operator!=(const ibbox2d& o) const { return !(*this == o); }
};

}  // namespace font4
}  // namespace qov

#endif
