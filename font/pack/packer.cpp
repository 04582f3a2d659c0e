// Skyline and grid packing of rectangles.

#include "font/pack/packer.hpp"

#include <algorithm>
#include <memory>
#include <new>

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

}  // namespace

status pack_tight(rect* rects, long n, int32_t max_width, int32_t margin, packing* out)
{
    int32_t widest = 0, tallest = 0;
    for (long i = 0; i < n; i++) {
        widest = std::max(widest, rects[i].w);
        tallest = std::max(tallest, rects[i].h);
    }
    if (widest > max_width - margin) return status::too_large;
    std::unique_ptr<long[]> order(new (std::nothrow) long[n > 0 ? n : 1]);
    std::unique_ptr<rect[]> best(new (std::nothrow) rect[n > 0 ? n : 1]);
    if (!order || !best) return status::no_memory;
    for (long i = 0; i < n; i++) order[i] = i;
    // Tallest first keeps the skyline flat; the index settles ties so the order is fixed.
    std::sort(order.get(), order.get() + n, [rects](long a, long b) {
        if (rects[a].h != rects[b].h) return rects[a].h > rects[b].h;
        if (rects[a].w != rects[b].w) return rects[a].w > rects[b].w;
        return a < b;
    });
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
    for (long i = 0; i < n; i++) {
        cell_w = std::max(cell_w, rects[i].w);
        cell_h = std::max(cell_h, rects[i].h);
    }
    if (cell_w > max_width - margin) return status::too_large;
    int32_t width = std::min(256, max_width);
    int64_t columns = 0, rows = 0;
    for (;;) {
        columns = (width - margin) / cell_w;
        rows = columns > 0 ? (n + columns - 1) / columns : 0;
        if (columns > 0 && rows * cell_h + margin <= width) break;
        if (width >= max_width) break;
        width = std::min(width * 2, max_width);
    }
    if (columns == 0) return status::too_large;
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

}  // namespace atlas
}  // namespace qov
