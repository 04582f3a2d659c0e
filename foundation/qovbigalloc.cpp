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

// Exactly n bytes, not rounded up to whole huge pages: the tail past the last whole one stays
// on small pages, so the block never holds more memory than asked for.
void* _intl_bigalloc(size_t n)
{
    if (n >= qov_bigalloc_min) {
        void* p = nullptr;
        if (posix_memalign(&p, qov_bigalloc_hugepage, n) == 0) {
            _intl_bigadvise(p, n);
            return p;
        }
    }
    return std::malloc(n > 0 ? n : 1);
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
