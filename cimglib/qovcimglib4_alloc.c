/* Pixel buffers of the records and of the decoders. Every fresh page faults on first touch, and
 * with 4 KiB pages the faults of an image-sized buffer cost more than decoding into it, so
 * buffers of PIXELS_BIG bytes and more are aligned to 2 MiB and their whole 2 MiB pages advised
 * as huge pages (Linux only; the advice may be refused). All of them are C heap blocks of
 * exactly the size asked for, released with _intl_pixels_free. */
#include "cimglib/qovcimglib4_intl.h"

#include <stdlib.h>
#include <string.h>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#define PIXELS_HUGEPAGE ((size_t)1 << 21)
#define PIXELS_BIG (4 * PIXELS_HUGEPAGE)

#if defined(__linux__) && defined(MADV_HUGEPAGE)
/* A 2 MiB-aligned block of n bytes with the advice over its whole huge pages; NULL when n is
 * small or the block cannot be had. The tail past the last whole huge page stays on small
 * pages, so the block never holds more memory than asked for. */
static void *_intl_pixels_hugeblock(size_t n)
{
    void *p = NULL;
    if (n < PIXELS_BIG || posix_memalign(&p, PIXELS_HUGEPAGE, n) != 0)
        return NULL;
    size_t whole = n & ~(PIXELS_HUGEPAGE - 1);
    (void)madvise(p, whole, MADV_HUGEPAGE);
    return p;
}
#else
static void *_intl_pixels_hugeblock(size_t n)
{
    (void)n;
    return NULL;
}
#endif

void *_intl_pixels_alloc(size_t n)
{
    void *p = _intl_pixels_hugeblock(n);
    return p != NULL ? p : malloc(n > 0 ? n : 1);
}

void *_intl_pixels_calloc(size_t n)
{
    void *p = _intl_pixels_hugeblock(n);
    if (p == NULL)
        return calloc(n > 0 ? n : 1, 1);
    memset(p, 0, n);
    return p;
}

void _intl_pixels_free(void *p)
{
    free(p);
}
