#ifndef QOV_ATLAS_RENDER_POOL_HPP
#define QOV_ATLAS_RENDER_POOL_HPP

// Internal to the builder: rendering a list of glyphs on several threads.

#include "font/builder/ft_faces.hpp"

namespace qov
{
namespace atlas
{

// One glyph to render: code point `codepoint` of face `typeface`, or its glyph 0 (notdef).
using glyph_task = glyph_ref;

struct shared_work;

// Renders tasks[0, n) into images[0, n) on worker threads (options.threads, 0: one per
// processor, never more than the work needs), each with the faces opened in a FreeType library
// of its own, taking tasks in small batches so that the result does not depend on the worker
// count. The calling thread is free between start and finish.
class render_pool
{
  public:
    render_pool() = default;
    ~render_pool();  // finishes the work when finish was not called
    render_pool(const render_pool&) = delete;
    render_pool& operator=(const render_pool&) = delete;

    // Starts the workers; the arrays and options must outlive finish. no_memory.
    status start(const build_options& options, const glyph_task* tasks, long n,
                 glyph_image* images);
    // Waits for every glyph, reporting progress through options.progress about every 100 ms
    // and once at the end. face_unreadable or no_memory from any worker; ok when there is no
    // work to wait for (start not called or failed, or finish called already).
    status finish();

  private:
    shared_work* work = nullptr;
};

}  // namespace atlas
}  // namespace qov

#endif
