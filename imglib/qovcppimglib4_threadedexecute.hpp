#ifndef QOVCPPIMGLIB4_THREADEDEXECUTE_HPP
#define QOVCPPIMGLIB4_THREADEDEXECUTE_HPP

// The raster library's result constants, its parallel-for and the one way every raster kernel
// cuts its work into shares and walks its share row by row.

#include "foundation/qovarray.hpp"

namespace qov
{

const int qovimage_success = 0;
const int qovimage_failure = -1;
const int qovimage_threadpsz = 5000;  // smallest work size spread over workers
const int qovimage_maxthreads = 20;   // most workers one raster call starts

namespace imglib4
{

// Runs kernel(k, n, args...) over a work size N: below 5000 once on the calling thread with
// (0, 1), else on one worker per processor, at most 20. A worker that cannot be started has its
// share run on the calling thread, so no share is ever skipped; all workers are joined before
// returning. Always qovimage_success. Call it qualified (imglib4::threaded_execute): arguments of
// qov types would also bring qov::threaded_execute into an unqualified call.
template <typename F, typename... Args>
int threaded_execute(F kernel, long N, Args... args)
{
    static_assert(qovimage_threadpsz == qovmathutil25_threadpsz,
                  "both parallel-fors share one threshold");
    qov::_intl_threaded_execute(qovimage_maxthreads, kernel, N, args...);
    return qovimage_success;
}

// Share [*a, *b) of worker k of n over `total` elements: q = total / n each, the last worker
// also takes the remainder.
inline void _intl_kernel_share(int k, int n, long total, long* a, long* b)
{
    if (total < 0) total = 0;
    const long q = (n > 0) ? total / n : total;
    *a = q * k;
    *b = (k >= n - 1) ? total : q * (k + 1);
    if (*a > total) *a = total;
    if (*b > total) *b = total;
}

// Calls row(v, u0, u1) for every row piece [u0, u1) of row v that worker k of n owns in a w x h
// region walked row-major. Kernels put their per-pixel loop inside `row`, which is inlined.
template <typename Row>
inline void _intl_kernel_rows(int k, int n, int w, int h, Row row)
{
    if (w <= 0 || h <= 0) return;
    long a, b;
    _intl_kernel_share(k, n, (long)w * h, &a, &b);
    if (a >= b) return;
    long v = a / w;  // one division a share; small rasters have many short rows
    long u0 = a - v * w;
    for (long left = b - a; left > 0; v++, u0 = 0) {
        const long u1 = (w - u0 < left) ? w : u0 + left;
        row((int)v, (int)u0, (int)u1);
        left -= u1 - u0;
    }
}

}  // namespace imglib4
}  // namespace qov

#endif
