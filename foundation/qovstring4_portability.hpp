#ifndef QOVSTRING4_PORTABILITY_HPP
#define QOVSTRING4_PORTABILITY_HPP

// Bounded helpers for caller-owned character buffers, and number scanning.

namespace qov
{

// Copies src into dst[0, count - 1) up to src's terminator, fills the rest of dst up to
// dst[count - 1] with 0. Returns -2 for a null dst (or count below 1, nothing written), -1 for
// a null src, else src's length when it fits, count - 2 when src was cut.
int qovstrcpy_s(char* dst, int count, const char* src);

// vsnprintf into buf limited to size, buf[size - 1] = 0; returns the formatter's result (the
// length of the complete output). -1 for a null buf; -2 for a null format (buf[0] = 0).
// A size below 1 writes nothing.
int qovsprintf_s(char* buf, int size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// The number "%lf" reads at the start of s (leading white space skipped, the rest ignored);
// quiet NaN for a null pointer or when no number is there.
double qovstrtonum(const char* s);

}  // namespace qov

#endif
