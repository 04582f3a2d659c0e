// Shelves of rectangles placed one at a time and given back.

#include "font/pack/shelf_packer.hpp"

#include <utility>

namespace qov
{
namespace atlas
{

namespace
{

// Shelves are cut in steps of this many rows, so glyphs of nearly one height share them.
const int32_t shelf_step = 4;

// The tallest shelf a rectangle of height h joins before a shelf of its own is cut: a glyph
// wastes at most about a quarter of its shelf.
int32_t class_limit(int32_t h) { return h + (h / 4 > shelf_step ? h / 4 : shelf_step); }

template <typename T> void erase_at(qovarray<T>* a, long i)
{
    for (long k = i; k + 1 < a->length; k++) (*a)[k] = std::move((*a)[k + 1]);
    (*a)[a->length - 1] = T();
    a->length--;
}

}  // namespace

status shelf_packer::reset(int32_t width, int32_t height)
{
    shelves.resize(0);
    area_w = width;
    area_h = 0;
    return grow(height);
}

status shelf_packer::grow(int32_t height)
{
    if (height <= area_h) return status::ok;
    if (shelves.length > 0 && shelves[shelves.length - 1].used == 0) {
        shelves[shelves.length - 1].h += height - area_h;
    } else {
        shelf rows;
        rows.y = area_h;
        rows.h = height - area_h;
        if (rows.free.append(span{0, area_w}) != qovarray_success ||
            shelves.append(rows) != qovarray_success)
            return status::no_memory;
    }
    area_h = height;
    return status::ok;
}

// The shelf whose top row is y.
long shelf_packer::shelf_at(int32_t y) const
{
    long lo = 0, hi = shelves.length - 1;
    while (lo < hi) {
        const long mid = (lo + hi + 1) / 2;
        if (shelves[mid].y <= y) lo = mid; else hi = mid - 1;
    }
    return lo;
}

// The least tall shelf in use, at least h tall (and within h's class unless any_height), with
// a free span of w; -1 for none.
long shelf_packer::fitting(int32_t w, int32_t h, bool any_height) const
{
    long best = -1;
    for (long s = 0; s < shelves.length; s++) {
        const shelf& f = shelves[s];
        if (f.used == 0 || f.h < h || (!any_height && f.h > class_limit(h))) continue;
        if (best >= 0 && f.h >= shelves[best].h) continue;
        for (long k = 0; k < f.free.length; k++)
            if (f.free[k].w >= w) {
                best = s;
                break;
            }
    }
    return best;
}

// Makes empty shelf s h rows tall (rounded up to the step, within its rows); the rest stays
// empty below it.
status shelf_packer::cut(long s, int32_t h)
{
    int32_t rows = (h + shelf_step - 1) / shelf_step * shelf_step;
    if (rows > shelves[s].h) rows = shelves[s].h;
    if (rows < shelves[s].h) {
        shelf rest;
        rest.y = shelves[s].y + rows;
        rest.h = shelves[s].h - rows;
        if (rest.free.append(span{0, area_w}) != qovarray_success ||
            shelves.insert(s + 1, rest) != qovarray_success)
            return status::no_memory;
    }
    shelves[s].h = rows;
    return status::ok;
}

// Takes w columns from the first free span of shelf s that has them.
status shelf_packer::take(long s, int32_t w, shelf_spot* out)
{
    shelf& f = shelves[s];
    for (long k = 0; k < f.free.length; k++) {
        span& sp = f.free[k];
        if (sp.w < w) continue;
        out->x = sp.x;
        out->y = f.y;
        out->w = w;
        sp.x += w;
        sp.w -= w;
        if (sp.w == 0) erase_at(&f.free, k);
        f.used++;
        return status::ok;
    }
    return status::texture_full;
}

status shelf_packer::place(int32_t w, int32_t h, shelf_spot* out)
{
    if (w <= 0 || h <= 0 || w > area_w || h > area_h) return status::texture_full;
    long s = fitting(w, h, false);
    if (s < 0) {
        for (long e = 0; e < shelves.length && s < 0; e++) {
            if (shelves[e].used != 0 || shelves[e].h < h) continue;
            const status c = cut(e, h);
            if (c != status::ok) return c;
            s = e;
        }
    }
    if (s < 0) s = fitting(w, h, true);
    if (s < 0) return status::texture_full;
    out->h = h;
    return take(s, w, out);
}

void shelf_packer::erase_shelf(long s) { erase_at(&shelves, s); }

// Merges empty shelf s with the empty shelves next to it.
void shelf_packer::join_empty(long s)
{
    if (s + 1 < shelves.length && shelves[s + 1].used == 0) {
        shelves[s].h += shelves[s + 1].h;
        erase_shelf(s + 1);
    }
    if (s > 0 && shelves[s - 1].used == 0) {
        shelves[s - 1].h += shelves[s].h;
        erase_shelf(s);
    }
}

void shelf_packer::release(const shelf_spot& spot)
{
    const long s = shelf_at(spot.y);
    shelf& f = shelves[s];
    long k = 0;
    while (k < f.free.length && f.free[k].x < spot.x) k++;
    const bool joins_prev = k > 0 && f.free[k - 1].x + f.free[k - 1].w == spot.x;
    const bool joins_next = k < f.free.length && spot.x + spot.w == f.free[k].x;
    if (joins_prev && joins_next) {
        f.free[k - 1].w += spot.w + f.free[k].w;
        erase_at(&f.free, k);
    } else if (joins_prev) {
        f.free[k - 1].w += spot.w;
    } else if (joins_next) {
        f.free[k].x = spot.x;
        f.free[k].w += spot.w;
    } else if (f.free.insert(k, span{spot.x, spot.w}) != qovarray_success) {
        // No memory for one more span: the columns stay taken until the shelf empties.
    }
    if (--f.used == 0 && f.free.resize(1) == qovarray_success) {
        f.free[0] = span{0, area_w};
        join_empty(s);
    }
}

}  // namespace atlas
}  // namespace qov
