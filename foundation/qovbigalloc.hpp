#ifndef QOVBIGALLOC_HPP
#define QOVBIGALLOC_HPP

// Storage for large buffers (whole text files, raster pixels). Every fresh page costs a fault on
// first touch, and with 4 KiB pages the faults of a buffer of hundreds of MiB cost more than the
// work done in it; the whole 2 MiB pages inside blocks of qov_bigalloc_min bytes and more are
// therefore advised as huge pages (Linux only). The advice may be refused; the block is good
// either way.

#include <cstddef>

namespace qov
{

const size_t qov_bigalloc_hugepage = (size_t)1 << 21;
const size_t qov_bigalloc_min = 4 * qov_bigalloc_hugepage;

// A block of n bytes, uninitialised, or null when memory is short (never throws). It comes from
// the C heap: realloc accepts it and _intl_bigfree (which is free) releases it. A realloc'd block
// does not keep the advice; see _intl_bigadvise.
void* _intl_bigalloc(size_t n);
void _intl_bigfree(void* p);

// Asks for huge pages over the whole 2 MiB pages inside [p, p + n), for a large block that
// realloc grew or moved. Does nothing below qov_bigalloc_min bytes or off Linux.
void _intl_bigadvise(void* p, size_t n);

}  // namespace qov

#endif
