#include "foundation/qovbigalloc.hpp"

#include <cstdint>
#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace qov
{

#if defined(__linux__) && defined(MADV_HUGEPAGE)

void _intl_bigadvise(void* p, size_t n)
{
    if (p == nullptr || n < qov_bigalloc_min) return;
    const uintptr_t mask = (uintptr_t)qov_bigalloc_hugepage - 1;
    const uintptr_t a = ((uintptr_t)p + mask) & ~mask;
    const uintptr_t b = ((uintptr_t)p + (uintptr_t)n) & ~mask;
    if (b > a) (void)madvise((void*)a, b - a, MADV_HUGEPAGE);
}

// A plain heap block with the advice over the whole huge pages inside it. Not aligned to a
// huge page on purpose: an aligned block is mapped afresh on every allocation, while a plain one
// is reused by the heap once freed, so a caller that allocates and frees large buffers in turn
// does not fault them in again each time.
void* _intl_bigalloc(size_t n)
{
    void* p = std::malloc(n > 0 ? n : 1);
    _intl_bigadvise(p, n);
    return p;
}

#else

void _intl_bigadvise(void* p, size_t n)
{
    (void)p;
    (void)n;
}

void* _intl_bigalloc(size_t n) { return std::malloc(n > 0 ? n : 1); }

#endif

void _intl_bigfree(void* p) { std::free(p); }

}  // namespace qov
