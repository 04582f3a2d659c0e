#include "font/text/line_break.hpp"

namespace qov
{
namespace text
{

namespace
{

int64_t clamp_pen(int64_t pen)
{
    return pen < -pen_limit ? -pen_limit : pen > pen_limit ? pen_limit : pen;
}

}  // namespace

int64_t step(const line_rules& rules, const item& it, int64_t pen, bool first)
{
    // pen, stop and the item's numbers are far enough inside int64 that no sum here overflows.
    if (it.kind == item_kind::tab) {
        if (rules.tab_stop <= 0) return pen;
        const int64_t stop = rules.tab_stop;
        const int64_t q = pen >= 0 ? pen / stop : -((-pen + stop - 1) / stop);  // floor
        return clamp_pen((q + 1) * stop);
    }
    return clamp_pen(pen + (first ? 0 : it.kern) + it.advance);
}

namespace
{

bool passes(const line_rules& rules, int64_t pen)
{
    return rules.width > 0.0 && (double)pen / 64.0 * rules.scale > rules.width;
}

// The first line of items [s, b): where it ends, its advance, and where the next one starts.
line next_line(const line_rules& rules, const qovarray<item>& items, long s, long b, long* next)
{
    int64_t pen = 0, content_advance = 0, break_advance = 0;
    long content_end = s, break_end = -1, break_next = -1;
    for (long i = s; i < b; i++) {
        const item& it = items[i];
        const int64_t after = step(rules, it, pen, i == s);
        if (it.kind == item_kind::space || it.kind == item_kind::tab) {
            if (content_end > s) {
                break_end = content_end;
                break_advance = content_advance;
                break_next = i + 1;
            }
            pen = after;
            continue;
        }
        if (passes(rules, after) && content_end > s) {
            *next = break_end >= 0 ? break_next : i;
            if (break_end >= 0) return line{s, break_end, break_advance};
            return line{s, i, pen};
        }
        pen = after;
        content_end = i + 1;
        content_advance = pen;
    }
    *next = b;
    return line{s, b, pen};
}

}  // namespace

atlas::status break_lines(const line_rules& rules, const qovarray<item>& items,
                          qovarray<line>* lines)
{
    long n = 0;
    long s = 0;
    while (s < items.length) {
        long e = s;
        while (e < items.length && items[e].kind != item_kind::line_end) e++;
        long p = s;
        do {
            long next = e;
            const line l = next_line(rules, items, p, e, &next);
            if (n == lines->length && lines->resize_insert(n + 1) != qovarray_success)
                return atlas::status::no_memory;
            (*lines)[n++] = l;
            p = next;
        } while (p < e);
        s = e + 1;  // past the line end; a final one adds no line
    }
    lines->length = n;
    return atlas::status::ok;
}

}  // namespace text
}  // namespace qov
