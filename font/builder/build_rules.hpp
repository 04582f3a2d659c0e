#ifndef QOV_ATLAS_BUILD_RULES_HPP
#define QOV_ATLAS_BUILD_RULES_HPP

// Internal to the builder: the rules a build and a glyph cache share, so that a cached glyph
// takes the texture room and padding a baked one does.

#include <cstdint>

#include "font/builder/builder.hpp"

namespace qov
{
namespace atlas
{

// Whether the options are in range (see build_options); a set needs no code point here.
bool options_valid(const build_options& o);

// The padding the options give: o.padding, or its default for the mode.
int32_t padding_of(const build_options& o);

// The rectangle a glyph of w x h pixels takes in the packing: its padding on the left and top
// (the packer keeps it free to the right and below); an empty glyph, the padding alone.
rect packed_rect(int32_t w, int32_t h, int32_t padding);

}  // namespace atlas
}  // namespace qov

#endif
