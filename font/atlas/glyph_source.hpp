#ifndef QOV_ATLAS_GLYPH_SOURCE_HPP
#define QOV_ATLAS_GLYPH_SOURCE_HPP

// Where a text layout takes its glyphs from: one interface for a baked atlas's facts
// (facts_source, below) and for a glyph cache that renders glyphs on first use
// (font/builder/glyph_cache.hpp). The layout, the mesh and the rasterizer of font/text read a
// source through it alone, so cached text draws as baked text does.

#include <cstdint>

#include "font/atlas/atlas.hpp"
#include "font/atlas/resolved.hpp"
#include "font/atlas/status.hpp"
#include "foundation/qovarray.hpp"

namespace qov
{
namespace atlas
{

class glyph_source
{
  public:
    virtual ~glyph_source() = default;

    // What does not depend on which glyphs are present: per face its names, line metrics and
    // has_ranges (a layout may pick it); the em, mode, spread, padding, space width and the
    // pages' sizes. Its glyph lists, kerning lists and slot boxes may be partial or empty:
    // glyphs come through glyph(), nochar() and kerning() only.
    virtual const resolved& facts() const = 0;

    // *out = the glyph of c in `typeface`; out->rendered false when the face has none. It has
    // a texture rectangle to draw from (out->box) when out->slot >= 0. ok; a source that
    // renders on demand may fail (texture_full, no_memory, ...), *out then not rendered.
    virtual status glyph(int32_t typeface, uint32_t c, resolved_glyph* out) = 0;

    // The box drawn for characters no face has, as glyph() gives glyphs; false: none.
    virtual bool nochar(resolved_glyph* out) const = 0;

    // Sets amount64 of every pairs[0, n) from its typeface, left and right: 26.6 pixels, 0
    // where the pair does not kern. ok; a source that measures on demand may fail (no_memory,
    // face_unreadable), some amounts then left 0.
    virtual status kerning(kern_pair* pairs, long n) = 0;

    // The pixels of texture page `index`; nullptr when there is no such page (a source of
    // facts alone has none).
    virtual const page* texture(int32_t index) const = 0;
};

// A baked atlas's facts, and its pages when given, as a glyph source. Borrows both: they
// must outlive it. A glyph whose slot has no rectangle among the facts' slot boxes comes
// with slot -1 (nothing to draw), its box then that slot's.
class facts_source final : public glyph_source
{
  public:
    explicit facts_source(const resolved& facts, const qovarray<page>* pages = nullptr)
        : held(&facts), pages(pages)
    {
    }
    const resolved& facts() const override { return *held; }
    status glyph(int32_t typeface, uint32_t c, resolved_glyph* out) override;
    bool nochar(resolved_glyph* out) const override;
    status kerning(kern_pair* pairs, long n) override;
    const page* texture(int32_t index) const override;

  private:
    const resolved* held;
    const qovarray<page>* pages;
};

}  // namespace atlas
}  // namespace qov

#endif
