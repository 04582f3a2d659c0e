#ifndef QOV_ATLAS_SHELF_PACKER_HPP
#define QOV_ATLAS_SHELF_PACKER_HPP

// Placing rectangles one at a time in an area that also gives them back: shelves (rows of one
// height) stacked from the top, each filled left to right. A rectangle given back frees its
// span of the shelf; a shelf left empty joins the empty rows around it, to be cut again for
// another height. The glyph cache's packer: the batch packers (packer.hpp) pack tighter but
// need every rectangle at once. Plain geometry.

#include <cstdint>

#include "font/atlas/status.hpp"
#include "foundation/qovarray.hpp"

namespace qov
{
namespace atlas
{

// Where place put a rectangle: top-left (x, y), its size, and the shelf's top row (release
// finds the shelf by it).
struct shelf_spot
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t w = 0;
    int32_t h = 0;
};

class shelf_packer
{
  public:
    // Starts over on an empty area of width x height pixels. ok; no_memory.
    status reset(int32_t width, int32_t height);
    // Makes the area taller (never shorter); the new rows are free. ok; no_memory.
    status grow(int32_t height);
    // Places a w x h rectangle (both > 0): on the lowest shelf of its height class with room,
    // else a new shelf cut from empty rows (the topmost that fit), else any shelf tall enough
    // with room. texture_full when none has room (nothing changed); no_memory.
    status place(int32_t w, int32_t h, shelf_spot* out);
    // Gives back a spot that place returned and nothing has given back since.
    void release(const shelf_spot& spot);
    int32_t width() const { return area_w; }
    int32_t height() const { return area_h; }

  private:
    struct span
    {
        int32_t x;
        int32_t w;
    };
    struct shelf
    {
        int32_t y = 0;
        int32_t h = 0;
        long used = 0;          // rectangles on it; 0: an empty row, free for any height
        qovarray<span> free;    // free spans, ascending x, never touching
    };
    long shelf_at(int32_t y) const;
    long fitting(int32_t w, int32_t h, bool any_height) const;
    status cut(long s, int32_t h);
    status take(long s, int32_t w, shelf_spot* out);
    void join_empty(long s);
    void erase_shelf(long s);

    qovarray<shelf> shelves;  // ascending y, covering [0, area_h) without gaps
    int32_t area_w = 0;
    int32_t area_h = 0;
};

}  // namespace atlas
}  // namespace qov

#endif
