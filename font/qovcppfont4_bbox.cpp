/*
 * Defines the two box types' member-wise constructors, their index access through one shared
 * template that maps 0 ... 3 to the four fields, and exact field-by-field equality.
 */
#include "font/qovcppfont4_bbox.hpp"

namespace qov
{
namespace font4
{

// Both box types keep their four fields in index order, so one lookup serves them.
template <typename B, typename V>
static V& _local_element(B& box, int i)
{
    // Index 0 and every index outside 1 ... 3, negatives included, fall to the default and yield
    // x0, so no index reaches past the box.
    switch (i) {
        case 1: return box.y0;
        case 2: return box.x1;
        case 3: return box.y1;
        default: return box.x0;
    }
}

fbbox2d::fbbox2d(float x0_, float y0_, float x1_, float y1_) : x0(x0_), y0(y0_), x1(x1_), y1(y1_)
{
}

float& fbbox2d::operator[](int i) { return _local_element<fbbox2d, float>(*this, i); }

const float& fbbox2d::operator[](int i) const
{
    return _local_element<const fbbox2d, const float>(*this, i);
}

bool fbbox2d::operator==(const fbbox2d& o) const
{
    // Exact float comparison: a box with NaN in any field is unequal even to itself, while -0.0
    // and 0.0 compare equal.
    return x0 == o.x0 && y0 == o.y0 && x1 == o.x1 && y1 == o.y1;
}

ibbox2d::ibbox2d(int32_t x0_, int32_t y0_, int32_t x1_, int32_t y1_)
    : x0(x0_), y0(y0_), x1(x1_), y1(y1_)
{
}

int32_t& ibbox2d::operator[](int i) { return _local_element<ibbox2d, int32_t>(*this, i); }

const int32_t& ibbox2d::operator[](int i) const
{
    return _local_element<const ibbox2d, const int32_t>(*this, i);
}

bool ibbox2d::operator==(const ibbox2d& o) const
{
    return x0 == o.x0 && y0 == o.y0 && x1 == o.x1 && y1 == o.y1;
}

}  // namespace font4
}  // namespace qov
