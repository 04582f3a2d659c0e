/* Pixel buffers of the records and of the decoders. Every fresh page faults on first touch, and
 * with 4 KiB pages the faults of an image-sized buffer cost more than decoding into it, so the
 * whole 2 MiB pages inside buffers of PIXELS_BIG bytes and more are advised as huge pages (Linux
 * only; the advice may be refused). All of them are C heap blocks of exactly the size asked for,
 * released with _intl_pixels_free. */
#include "cimglib/qovcimglib4_intl.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#define PIXELS_HUGEPAGE ((size_t)1 << 21)
#define PIXELS_BIG (4 * PIXELS_HUGEPAGE)

/* The whole 2 MiB pages inside a large block are advised as huge pages. The block itself is a
 * plain heap block: an aligned one would be mapped afresh on every allocation, while a plain one
 * is reused by the heap once freed. */
static void _intl_pixels_advise(void *p, size_t n)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (p == NULL || n < PIXELS_BIG)
        return;
    uintptr_t a = ((uintptr_t)p + PIXELS_HUGEPAGE - 1) & ~(uintptr_t)(PIXELS_HUGEPAGE - 1);
    uintptr_t b = ((uintptr_t)p + n) & ~(uintptr_t)(PIXELS_HUGEPAGE - 1);
    if (b > a)
        (void)madvise((void *)a, b - a, MADV_HUGEPAGE);
#else
    (void)p;
    (void)n;
#endif
}

void *_intl_pixels_alloc(size_t n)
{
    void *p = malloc(n > 0 ? n : 1);
    _intl_pixels_advise(p, n);
    return p;
}

void *_intl_pixels_calloc(size_t n)
{
    void *p = calloc(n > 0 ? n : 1, 1);
    _intl_pixels_advise(p, n);
    return p;
}

void _intl_pixels_free(void *p)
{
    free(p);
}
