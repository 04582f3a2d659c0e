#ifndef QOV_ATLAS_COLOR_BITMAP_HPP
#define QOV_ATLAS_COLOR_BITMAP_HPP

// Internal to the builder: a colour glyph's pixels resized to the atlas's size. Free of
// FreeType, so the arithmetic can be read (and tested) on its own.

#include <cstdint>
#include <memory>

namespace qov
{
namespace atlas
{

// The size a side of `n` source pixels takes at `scale` (output pixels a source pixel): the
// pixels the scaled side touches, at least 1 for n > 0; 0 for n <= 0.
int32_t scaled_side(int32_t n, double scale);

// Resizes width x height premultiplied pixels of 4 bytes, alpha last (RGBA or BGRA: the first
// three keep their order), rows `pitch` bytes apart, row 0 on top,
// by `scale` with an area filter: an output pixel is the average of the source area it covers
// (beyond the source counts as transparent), taken premultiplied so that transparent pixels
// add no colour, then made straight (colour of alpha 0: black). *out gets
// scaled_side(width) x scaled_side(height) pixels; false when it cannot be allocated.
// Enlarging works too, but only blends at source pixel edges (no smooth interpolation).
bool scale_premultiplied(const unsigned char* src, int32_t width, int32_t height, long pitch,
                         double scale, std::unique_ptr<unsigned char[]>* out);

}  // namespace atlas
}  // namespace qov

#endif
