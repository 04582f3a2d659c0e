// Skyline and grid packing of rectangles.

#include "font/pack/packer.hpp"

#include <algorithm>
#include <memory>
#include <new>
#include <utility>

#include "font/atlas/png_write.hpp"

namespace qov
{
namespace atlas
{

namespace
{

const int64_t most_texture_bytes = (int64_t)1 << 31;

bool fits_in_memory(int64_t width, int64_t height)
{
    return width * height * 4 < most_texture_bytes;
}

// The widest and the tallest of rects[0, n), each at least `least`.
void largest(const rect* rects, long n, int32_t least, int32_t* width, int32_t* height)
{
    *width = *height = least;
    for (long i = 0; i < n; i++) {
        *width = std::max(*width, rects[i].w);
        *height = std::max(*height, rects[i].h);
    }
}

// One segment of the skyline: [x, x + w) is filled down to row y (rows grow downward).
struct segment
{
    int32_t x;
    int32_t y;
    int32_t w;
};

// The skyline of one packing attempt, at most one segment per rectangle plus one.
class skyline
{
  public:
    bool start(long most, int32_t width)
    {
        segments.reset(new (std::nothrow) segment[most + 1]);
        if (!segments) return false;
        segments[0] = {0, 0, width};
        count = 1;
        this->width = width;
        return true;
    }

    // Lowest top row at which a w-wide rectangle could rest when its left edge is at segment
    // i's; -1 when it would pass the right edge.
    int32_t rest_row(long i, int32_t w) const
    {
        if (segments[i].x + w > width) return -1;
        int32_t y = 0;
        int32_t covered = 0;
        for (long k = i; covered < w; k++) {
            y = std::max(y, segments[k].y);
            covered = segments[k].x + segments[k].w - segments[i].x;
        }
        return y;
    }

    // Bottom-left rule: the place whose bottom is highest; ties to the left.
    bool find(int32_t w, int32_t h, int32_t* x, int32_t* y) const
    {
        int64_t best_bottom = -1;
        for (long i = 0; i < count; i++) {
            const int32_t row = rest_row(i, w);
            if (row < 0) break;  // segments further right leave even less room
            const int64_t bottom = (int64_t)row + h;
            if (best_bottom < 0 || bottom < best_bottom) {
                best_bottom = bottom;
                *x = segments[i].x;
                *y = row;
            }
        }
        return best_bottom >= 0;
    }

    // Raises the skyline over [x, x + w) to row y + h.
    void place(int32_t x, int32_t y, int32_t w, int32_t h)
    {
        long i = 0;
        while (segments[i].x + segments[i].w <= x) i++;  // segment i starts at x
        long end = i;  // first segment not wholly covered
        while (end < count && segments[end].x + segments[end].w <= x + w) end++;
        if (end < count && segments[end].x < x + w) {
            const int32_t cut = x + w - segments[end].x;
            segments[end].x += cut;
            segments[end].w -= cut;
        }
        // Segments i ... end - 1 become the one new segment.
        const long removed = end - i;
        segment* all = segments.get();
        if (removed == 0)
            std::move_backward(all + i, all + count, all + count + 1);
        else if (removed > 1)
            std::move(all + end, all + count, all + i + 1);
        count += 1 - removed;
        segments[i] = {x, y + h, w};
        merge_around(i);
    }

  private:
    void merge_around(long i)
    {
        if (i + 1 < count && segments[i + 1].y == segments[i].y) {
            segments[i].w += segments[i + 1].w;
            std::move(segments.get() + i + 2, segments.get() + count, segments.get() + i + 1);
            count--;
        }
        if (i > 0 && segments[i - 1].y == segments[i].y) {
            segments[i - 1].w += segments[i].w;
            std::move(segments.get() + i + 1, segments.get() + count, segments.get() + i);
            count--;
        }
    }

    std::unique_ptr<segment[]> segments;
    long count = 0;
    int32_t width = 0;
};

// Packs in `order` into a texture `width` wide, `margin` pixels kept free at its right edge
// and below; the height it needs, or -1 (no memory).
int64_t pack_at_width(rect* rects, const long* order, long n, int32_t width, int32_t margin)
{
    skyline sky;
    if (!sky.start(n, width - margin)) return -1;
    int64_t height = 0;
    for (long k = 0; k < n; k++) {
        rect& r = rects[order[k]];
        if (r.w == 0 || r.h == 0) {  // holds no pixel: anywhere inside the texture will do
            r.x = r.y = 0;
            height = std::max(height, (int64_t)r.h);
            continue;
        }
        sky.find(r.w, r.h, &r.x, &r.y);  // always fits: the width holds the widest
        sky.place(r.x, r.y, r.w, r.h);
        height = std::max(height, (int64_t)r.y + r.h);
    }
    return height > 0 ? height + margin : 0;
}

// order[0, n) = the indices of rects[0, n), tallest first: that keeps the skyline flat. Width,
// then the index settle ties, so the order is fixed.
void sort_tallest_first(const rect* rects, long n, long* order)
{
    for (long i = 0; i < n; i++) order[i] = i;
    std::sort(order, order + n, [rects](long a, long b) {
        if (rects[a].h != rects[b].h) return rects[a].h > rects[b].h;
        if (rects[a].w != rects[b].w) return rects[a].w > rects[b].w;
        return a < b;
    });
}

// The grid's width: the first of 256, 512, ... (capped at max_width) whose cells, at most
// most_rows rows of them, are no taller than wide, else max_width; *columns its cells to a row
// (0: not one fits).
int32_t grid_width(long n, int32_t cell_w, int32_t cell_h, int64_t most_rows, int32_t max_width,
                   int32_t margin, int64_t* columns)
{
    int32_t width = std::min(256, max_width);
    for (;;) {
        *columns = (width - margin) / cell_w;
        const int64_t rows = *columns > 0 ? (n + *columns - 1) / *columns : 0;
        if (*columns > 0 && std::min(rows, most_rows) * cell_h + margin <= width) break;
        if (width >= max_width) break;
        width = (int32_t)std::min<int64_t>((int64_t)width * 2, max_width);
    }
    return width;
}

}  // namespace

status pack_tight(rect* rects, long n, int32_t max_width, int32_t margin, packing* out)
{
    int32_t widest = 0, tallest = 0;
    largest(rects, n, 0, &widest, &tallest);
    if (widest > max_width - margin) return status::too_large;
    std::unique_ptr<long[]> order(new (std::nothrow) long[n > 0 ? n : 1]);
    std::unique_ptr<rect[]> best(new (std::nothrow) rect[n > 0 ? n : 1]);
    if (!order || !best) return status::no_memory;
    sort_tallest_first(rects, n, order.get());
    int32_t width = 1;
    while (width < widest + margin) width *= 2;
    int64_t best_area = -1;
    packing result;
    int64_t least_height = -1;  // of every width tried, for png_too_large
    for (; width <= max_width; width *= 2) {
        // No taller than the tallest rectangle, a wider texture cannot beat the best area.
        if (best_area >= 0 && (int64_t)width * std::max(tallest, 1) >= best_area) break;
        const int64_t height = pack_at_width(rects, order.get(), n, width, margin);
        if (height < 0) return status::no_memory;
        const int64_t area = (int64_t)width * height;
        if (least_height < 0 || height < least_height) {
            least_height = height;
            out->width = width;
            out->height = (int32_t)std::min<int64_t>(height, INT32_MAX);
        }
        if (height > most_png_side) continue;  // a wider texture may still be short enough
        if (best_area < 0 || area < best_area) {
            best_area = area;
            result.width = width;
            result.height = (int32_t)std::min<int64_t>(height, INT32_MAX);
            std::copy(rects, rects + n, best.get());
        }
        if (width > max_width / 2) break;
    }
    if (best_area < 0 && least_height > most_png_side) return status::png_too_large;
    if (best_area < 0 || !fits_in_memory(result.width, result.height)) return status::too_large;
    std::copy(best.get(), best.get() + n, rects);
    if (result.height == 0) result.height = 1;  // an atlas of blank glyphs still has a texture
    result.cell_w = widest;
    result.cell_h = tallest;
    *out = result;
    return status::ok;
}

status pack_grid(rect* rects, long n, int32_t max_width, int32_t margin, packing* out)
{
    int32_t cell_w = 1, cell_h = 1;
    largest(rects, n, 1, &cell_w, &cell_h);
    if (cell_w > max_width - margin) return status::too_large;
    int64_t columns = 0;
    const int32_t width = grid_width(n, cell_w, cell_h, INT64_MAX, max_width, margin, &columns);
    if (columns == 0) return status::too_large;
    const int64_t rows = (n + columns - 1) / columns;
    const int64_t height = std::max<int64_t>(rows, 1) * cell_h + margin;
    if (!fits_in_memory(width, height)) return status::too_large;
    if (height > most_png_side) {
        out->width = width;
        out->height = (int32_t)height;
        return status::png_too_large;
    }
    for (long s = 0; s < n; s++) {
        rects[s].x = (int32_t)(s % columns) * cell_w;
        rects[s].y = (int32_t)(s / columns) * cell_h;
    }
    out->width = width;
    out->height = (int32_t)height;
    out->columns = (int32_t)columns;
    out->cell_w = cell_w;
    out->cell_h = cell_h;
    return status::ok;
}

namespace
{

// The largest power of two no wider than `width` (>= 1): the widest texture pack_tight tries.
int32_t widest_power_of_two(int32_t width)
{
    int32_t w = 1;
    while (w <= width / 2) w *= 2;
    return w;
}

// ok, or why a texture of this size cannot be had.
status page_status(int32_t width, int32_t height)
{
    if (width > most_png_side || height > most_png_side) return status::png_too_large;
    if (!fits_in_memory(width, height)) return status::too_large;
    return status::ok;
}

// Hands `count` pages to the caller, or leaves *pages as it was.
status keep_pages(const packing* made, long count, qovarray<packing>* pages)
{
    qovarray<packing> kept;
    if (kept.resize(count) != qovarray_success) return status::no_memory;
    std::copy(made, made + count, kept.data);
    *pages = std::move(kept);
    return status::ok;
}

// Marks every rectangle as on page 0 and keeps the one page.
status keep_one_page(rect* rects, long n, const packing& one, qovarray<packing>* pages)
{
    for (long i = 0; i < n; i++) rects[i].page = 0;
    return keep_pages(&one, 1, pages);
}

// First fit at full page size: each rectangle in `order` goes on the first page with room for
// it and its margin, onto a new page when none has one. Sets every page (empty rectangles: page
// 0 at (0, 0)) and x, y as placed there; *count the pages opened, at least 1. Each rectangle
// and its margin must fit an empty page.
status fill_pages(rect* rects, const long* order, long n, int32_t width, int32_t height,
                  int32_t margin, long* count)
{
    std::unique_ptr<skyline[]> skies(new (std::nothrow) skyline[n > 0 ? n : 1]);
    if (!skies) return status::no_memory;
    const long most_segments = std::min<long>(n, width);  // each segment at least 1 wide
    long opened = 0;
    for (long k = 0; k < n; k++) {
        rect& r = rects[order[k]];
        r.page = 0;
        if (r.w == 0 || r.h == 0) {
            r.x = r.y = 0;
            continue;
        }
        long p = 0;
        while (p < opened && !(skies[p].find(r.w, r.h, &r.x, &r.y) &&
                               (int64_t)r.y + r.h + margin <= height))
            p++;
        if (p == opened) {
            if (!skies[p].start(most_segments, width - margin)) return status::no_memory;
            opened++;
            skies[p].find(r.w, r.h, &r.x, &r.y);
        }
        skies[p].place(r.x, r.y, r.w, r.h);
        r.page = (int32_t)p;
    }
    *count = std::max(opened, 1L);
    return status::ok;
}

// Repacks one page's rectangles, listed[0, m) in packing order, at the power-of-two width up to
// most_width whose height, at most most_height, gives the least area (ties to the squarer
// page); out gets that width and height. The fill placed them at most_width within
// most_height, so a width is always found.
status shrink_page(rect* rects, const long* listed, long m, int32_t most_width,
                   int32_t most_height, int32_t margin, packing* out)
{
    int32_t widest = 0, tallest = 0;
    for (long k = 0; k < m; k++) {
        widest = std::max(widest, rects[listed[k]].w);
        tallest = std::max(tallest, rects[listed[k]].h);
    }
    int32_t width = 1;
    while (width < widest + margin) width *= 2;
    int32_t best_width = 0;
    int64_t best_height = 0;
    for (; width <= most_width; width *= 2) {
        const int64_t best_area = (int64_t)best_width * best_height;
        // Never shorter than the tallest: past this, wider pages only lose area.
        if (best_width > 0 && (int64_t)width * std::max(tallest, 1) > best_area) break;
        const int64_t height = pack_at_width(rects, listed, m, width, margin);
        if (height < 0) return status::no_memory;
        const int64_t area = (int64_t)width * height;
        const bool squarer =
            std::max<int64_t>(width, height) < std::max<int64_t>(best_width, best_height);
        const bool better = best_width == 0 || area < best_area || (area == best_area && squarer);
        if (height <= most_height && better) {
            best_width = width;
            best_height = height;
        }
        if (width > most_width / 2) break;
    }
    if (best_width == 0) return status::too_large;  // only if the fill broke its promise
    if (pack_at_width(rects, listed, m, best_width, margin) < 0) return status::no_memory;
    out->width = best_width;
    out->height = (int32_t)std::max<int64_t>(best_height, 1);
    return status::ok;
}

// Pages for the skyline. Filling whole pages first fit and shrinking each afterwards keeps
// every page but the last nearly full, the order fixed (tallest first, as in pack_tight) and
// each page no larger than its rectangles need.
status tight_pages(rect* rects, long n, const page_limits& limits, qovarray<packing>* pages)
{
    const int32_t margin = limits.margin;
    const int32_t page_width = widest_power_of_two(limits.max_width);
    const int32_t page_height = std::min(limits.max_height, most_png_side);
    int32_t widest = 0, tallest = 0;
    largest(rects, n, 0, &widest, &tallest);
    if (widest > page_width - margin || tallest > limits.max_height - margin)
        return status::too_large;
    // What fits one texture stays as pack_tight lays it out, so earlier atlases do not change.
    packing one;
    const status alone = pack_tight(rects, n, limits.max_width, margin, &one);
    if (alone == status::no_memory) return alone;
    if (alone == status::ok && one.height <= limits.max_height)
        return keep_one_page(rects, n, one, pages);
    if (tallest > page_height - margin) return status::png_too_large;

    std::unique_ptr<long[]> order(new (std::nothrow) long[n > 0 ? n : 1]);
    if (!order) return status::no_memory;
    sort_tallest_first(rects, n, order.get());
    long count = 0;
    status s = fill_pages(rects, order.get(), n, page_width, page_height, margin, &count);
    if (s != status::ok) return s;
    // Page by page, tallest first within each: the order the fill placed them in.
    std::stable_sort(order.get(), order.get() + n,
                     [rects](long a, long b) { return rects[a].page < rects[b].page; });
    std::unique_ptr<packing[]> made(new (std::nothrow) packing[count]);
    if (!made) return status::no_memory;
    long first = 0;
    for (long p = 0; p < count; p++) {
        long end = first;
        while (end < n && rects[order[end]].page == p) end++;
        s = shrink_page(rects, order.get() + first, end - first, page_width, page_height, margin,
                        &made[p]);
        if (s == status::ok) s = page_status(made[p].width, made[p].height);
        if (s != status::ok) return s;
        made[p].cell_w = widest;
        made[p].cell_h = tallest;
        first = end;
    }
    return keep_pages(made.get(), count, pages);
}

// Pages of the grid: pack_grid's width with each page's rows capped, slot s on page
// s / per_page; every page as wide, so a slot's column and row on its page follow as in one
// grid.
status grid_pages(rect* rects, long n, const page_limits& limits, qovarray<packing>* pages)
{
    const int32_t margin = limits.margin;
    int32_t cell_w = 1, cell_h = 1;
    largest(rects, n, 1, &cell_w, &cell_h);
    if (cell_w > limits.max_width - margin || cell_h > limits.max_height - margin)
        return status::too_large;
    packing one;
    const status alone = pack_grid(rects, n, limits.max_width, margin, &one);
    if (alone == status::ok && one.height <= limits.max_height)
        return keep_one_page(rects, n, one, pages);
    const int32_t page_height = std::min(limits.max_height, most_png_side);
    if (cell_h > page_height - margin) return status::png_too_large;

    const int64_t most_rows = (page_height - margin) / cell_h;
    int64_t columns = 0;
    const int32_t width =
        grid_width(n, cell_w, cell_h, most_rows, limits.max_width, margin, &columns);
    const int64_t per_page = columns * most_rows;
    const long count = n > 0 ? (long)((n + per_page - 1) / per_page) : 1;
    std::unique_ptr<packing[]> made(new (std::nothrow) packing[count]);
    if (!made) return status::no_memory;
    for (long p = 0; p < count; p++) {
        const int64_t slots = std::min<int64_t>(per_page, n - p * per_page);
        const int64_t rows = std::max<int64_t>((slots + columns - 1) / columns, 1);
        made[p].width = width;
        made[p].height = (int32_t)(rows * cell_h + margin);
        made[p].columns = (int32_t)columns;
        made[p].cell_w = cell_w;
        made[p].cell_h = cell_h;
        const status fit = page_status(made[p].width, made[p].height);
        if (fit != status::ok) return fit;
    }
    for (long s = 0; s < n; s++) {
        const int64_t on_page = s % per_page;
        rects[s].page = (int32_t)(s / per_page);
        rects[s].x = (int32_t)(on_page % columns) * cell_w;
        rects[s].y = (int32_t)(on_page / columns) * cell_h;
    }
    return keep_pages(made.get(), count, pages);
}

}  // namespace

status pack_pages(rect* rects, long n, const page_limits& limits, qovarray<packing>* pages)
{
    if ((rects == nullptr && n > 0) || n < 0 || pages == nullptr) return status::bad_argument;
    if (limits.max_width <= 0 || limits.max_height <= 0 || limits.margin < 0)
        return status::bad_argument;
    return limits.grid ? grid_pages(rects, n, limits, pages) : tight_pages(rects, n, limits, pages);
}

}  // namespace atlas
}  // namespace qov
