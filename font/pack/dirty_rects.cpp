// Changed texture rectangles, merged as they are added.

#include "font/pack/dirty_rects.hpp"

#include <algorithm>
#include <utility>

namespace qov
{
namespace atlas
{

namespace
{

int64_t area(const rect& r) { return (int64_t)r.w * r.h; }

bool touch(const rect& a, const rect& b)
{
    return a.x <= b.x + b.w && b.x <= a.x + a.w && a.y <= b.y + b.h && b.y <= a.y + a.h;
}

// Whether uploading a and b as one rectangle costs at most a third more than apart.
bool worth_merging(const rect& a, const rect& b)
{
    return touch(a, b) && 3 * area(bounding(a, b)) <= 4 * (area(a) + area(b));
}

}  // namespace

rect bounding(const rect& a, const rect& b)
{
    rect r;
    r.x = std::min(a.x, b.x);
    r.y = std::min(a.y, b.y);
    r.w = std::max(a.x + a.w, b.x + b.w) - r.x;
    r.h = std::max(a.y + a.h, b.y + b.h) - r.y;
    r.page = a.page;
    return r;
}

status dirty_rects::add(const rect& r)
{
    rect merged = r;
    merged.page = 0;
    // The merged rectangle may now reach others: keep merging until none is worth it. Newest
    // first, since a glyph most often lands beside the one placed before it.
    for (bool again = true; again;) {
        again = false;
        for (long i = list.length - 1; i >= 0; i--) {
            if (!worth_merging(list[i], merged)) continue;
            merged = bounding(list[i], merged);
            list[i] = list[list.length - 1];
            list[--list.length] = rect();
            again = true;
        }
    }
    if (list.append(merged) == qovarray_success) return status::ok;
    if (list.length == 0) return status::no_memory;
    for (long i = 0; i < list.length; i++) merged = bounding(merged, list[i]);
    list.length = 1;
    list[0] = merged;
    return status::no_memory;
}

void dirty_rects::take(qovarray<rect>* out)
{
    *out = std::move(list);
    list = qovarray<rect>();
}

}  // namespace atlas
}  // namespace qov
