// The glyph cache's prefetch: every glyph a text needs rendered on the worker threads at once.

#include <algorithm>
#include <memory>
#include <new>

#include "font/builder/cache_state.hpp"
#include "font/builder/render_pool.hpp"
#include "foundation/qovutf8.hpp"

namespace qov
{
namespace atlas
{

namespace
{

// The entry that draws c in `typeface`, as the layout picks it: the face's, else regular's;
// -1 when neither has c.
status drawing_entry(cache_state* st, int32_t typeface, uint32_t c, int32_t* e)
{
    const int32_t tries[2] = {typeface, regular_typeface};
    for (int k = 0; k < (typeface == regular_typeface ? 1 : 2); k++) {
        const status s = known_entry(st, tries[k], c, e);
        if (s != status::ok) return s;
        if (st->entries[*e].state != entry_state::absent) return status::ok;
    }
    *e = -1;
    return status::ok;
}

// The entries the text needs that are not placed, each once, into *todo; the placed ones
// marked used in this frame. Malformed bytes stand for U+FFFD, as in the layout; control
// codes draw nothing.
status needed(cache_state* st, const unsigned char* text, size_t length, int32_t typeface,
              qovarray<int32_t>* todo)
{
    size_t pos = 0;
    while (pos < length) {
        uint32_t c = 0xFFFD;
        const int used = utf8_decode(text + pos, length - pos, &c);
        pos += used > 0 ? (size_t)used : 1;
        if (c < 32 || c == 127) continue;
        int32_t e = -1;
        const status s = drawing_entry(st, typeface, c, &e);
        if (s != status::ok) return s;
        if (e < 0) continue;
        cache_entry& en = st->entries[e];
        if (en.state == entry_state::placed) touch(st, e);
        if (en.state != entry_state::unplaced || en.queued) continue;
        if (todo->append(e) != qovarray_success) return status::no_memory;
        en.queued = true;
    }
    return status::ok;
}

}  // namespace

status glyph_cache::prefetch(const char* text, size_t length, int32_t typeface)
{
    cache_state* st = state.get();
    if (st == nullptr || (text == nullptr && length > 0) || typeface < 0 ||
        typeface >= typeface_count)
        return status::bad_argument;
    qovarray<int32_t> todo;
    status s = needed(st, (const unsigned char*)text, length, typeface, &todo);
    for (long k = 0; k < todo.length; k++) st->entries[todo[k]].queued = false;
    if (s != status::ok || todo.length == 0) return s;
    qovarray<glyph_task> tasks;
    if (tasks.resize(todo.length) != qovarray_success) return status::no_memory;
    for (long k = 0; k < todo.length; k++) {
        const cache_entry& en = st->entries[todo[k]];
        tasks[k] = glyph_task{en.typeface, en.glyph.code, false, en.fallback};
    }
    std::unique_ptr<glyph_image[]> images(new (std::nothrow) glyph_image[todo.length]);
    if (!images) return status::no_memory;
    render_pool pool;
    s = pool.start(st->build, tasks.data, tasks.length, images.get());
    if (s == status::ok) s = pool.finish();
    for (long k = 0; k < todo.length && s == status::ok; k++)
        s = place_entry(st, todo[k], images[k]);
    return s;
}

}  // namespace atlas
}  // namespace qov
