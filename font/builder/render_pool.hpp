#ifndef QOV_ATLAS_RENDER_POOL_HPP
#define QOV_ATLAS_RENDER_POOL_HPP

// Internal to the builder: rendering a list of glyphs on several threads.

#include "font/builder/ft_faces.hpp"

namespace qov
{
namespace atlas
{

// One glyph to render: code point `codepoint` of face `typeface`, or its glyph 0 (notdef).
struct glyph_task
{
    int32_t typeface = 0;
    uint32_t codepoint = 0;
    bool notdef = false;
};

// Renders tasks[0, n) into images[0, n). Workers (options.threads, 0: one per processor, never
// more than the work needs) each open the faces in a FreeType library of their own and take
// tasks in small batches, so the result does not depend on the worker count. The calling
// thread waits and reports progress through options.progress about every 100 ms and once at
// the end. face_unreadable or no_memory from any worker.
status render_glyphs(const build_options& options, const glyph_task* tasks, long n,
                     glyph_image* images);

}  // namespace atlas
}  // namespace qov

#endif
