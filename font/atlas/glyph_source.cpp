// A baked atlas's facts read through the glyph source interface.

#include "font/atlas/glyph_source.hpp"

namespace qov
{
namespace atlas
{

namespace
{

// g as a source gives it: the box of its slot among the slot boxes, or slot -1 without one.
resolved_glyph with_box(const resolved& facts, const resolved_glyph& g)
{
    resolved_glyph r = g;
    if (g.slot >= 0 && g.slot < facts.slot_boxes.size())
        r.box = facts.slot_boxes[g.slot];
    else
        r.slot = -1;
    return r;
}

}  // namespace

status facts_source::glyph(int32_t typeface, uint32_t c, resolved_glyph* out)
{
    const resolved_glyph* g = held->find(typeface, c);
    *out = g != nullptr ? with_box(*held, *g) : resolved_glyph();
    return status::ok;
}

bool facts_source::nochar(resolved_glyph* out) const
{
    if (!held->has_nochar) return false;
    *out = with_box(*held, held->nochar);
    return true;
}

status facts_source::kerning(kern_pair* pairs, long n)
{
    for (long i = 0; i < n; i++)
        pairs[i].amount64 = held->kerning64(pairs[i].typeface, pairs[i].left, pairs[i].right);
    return status::ok;
}

const page* facts_source::texture(int32_t index) const
{
    if (pages == nullptr || index < 0 || index >= pages->size()) return nullptr;
    return &(*pages)[index];
}

}  // namespace atlas
}  // namespace qov
