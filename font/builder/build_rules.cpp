// The rules a build and a glyph cache share: options in range, padding, packed rectangles.

#include "font/builder/build_rules.hpp"

namespace qov
{
namespace atlas
{

namespace
{

bool power_of_two(int32_t v) { return v > 0 && (v & (v - 1)) == 0; }

}  // namespace

bool options_valid(const build_options& o)
{
    if (o.faces[0].path == nullptr) return false;
    for (const face_spec& f : o.faces)
        if (f.index < 0) return false;
    for (const face_spec& f : o.fallbacks)
        if (f.index < 0) return false;
    if (o.size.em64 < 1 || o.size.em64 > most_em64) return false;
    if (o.mode != glyph_mode::mono && o.mode != glyph_mode::aa && o.mode != glyph_mode::color &&
        !is_distance_field(o.mode))
        return false;
    if (o.pack != pack_mode::grid && o.pack != pack_mode::tight) return false;
    if (o.spread < 1 || o.spread > 64 || o.padding < -1 || o.padding > 64) return false;
    if (o.palette < 0 || o.palette > 65535) return false;
    if (!power_of_two(o.max_width) || o.max_width < 64 || o.max_width > 65536) return false;
    if (o.max_height < 64 || o.max_height > 65536) return false;
    for (long i = 1; i < o.codepoints.length; i++)
        if (o.codepoints[i] <= o.codepoints[i - 1]) return false;
    return true;
}

int32_t padding_of(const build_options& o)
{
    if (o.padding >= 0) return o.padding;
    // A transparent ring keeps a neighbour out of filtered samples of soft edges.
    return o.mode == glyph_mode::aa || o.mode == glyph_mode::color ? 1 : 0;
}

rect packed_rect(int32_t w, int32_t h, int32_t padding)
{
    const bool ink = w > 0 && h > 0;
    rect r;
    r.w = ink ? w + padding : padding;
    r.h = ink ? h + padding : padding;
    return r;
}

}  // namespace atlas
}  // namespace qov
