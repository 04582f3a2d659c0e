#ifndef QOV_ATLAS_DIRTY_RECTS_HPP
#define QOV_ATLAS_DIRTY_RECTS_HPP

// Rectangles of a texture that changed since they were last taken, kept few for uploading: a
// rectangle added merges with a listed one it touches or overlaps when their bounding box is
// at most a third larger than the two together (glyphs placed side by side on a shelf become
// one strip, strips of equal width stacked become one block). Plain geometry.

#include "font/atlas/atlas.hpp"
#include "font/atlas/status.hpp"
#include "foundation/qovarray.hpp"

namespace qov
{
namespace atlas
{

class dirty_rects
{
  public:
    // Adds r (w, h > 0; page ignored). ok; no_memory, the list then one rectangle covering all
    // it held and r (r is lost only when the list was empty).
    status add(const rect& r);
    // Moves the list into *out and empties it.
    void take(qovarray<rect>* out);
    void clear() { list.resize(0); }
    const qovarray<rect>& rects() const { return list; }

  private:
    qovarray<rect> list;
};

// The least rectangle holding a and b.
rect bounding(const rect& a, const rect& b);

}  // namespace atlas
}  // namespace qov

#endif
