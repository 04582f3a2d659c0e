/*
 * Bounded helpers for caller-owned char buffers: a copy that zero-fills the rest of its
 * destination, a formatted print that always terminates its buffer, and a scan of a leading number
 * into a double.
 */
#include "foundation/qovstring4_portability.hpp"

#include <cstdarg>
#include <cstdio>
#include <limits>

namespace qov
{

int qovstrcpy_s(char* dst, int count, const char* src)
{
    if (dst == nullptr || count < 1) return -2;
    if (src == nullptr) return -1;
    int i = 0;
    while (i < count - 1 && src[i] != 0) {
        dst[i] = src[i];
        i++;
    }
    const int result = (i < count - 1) ? i : count - 2;
    // Zero-filling from where the copy stopped through dst[count - 1] leaves dst terminated even
    // when src was cut.
    for (; i < count; i++) dst[i] = 0;
    return result;
}

int qovsprintf_s(char* buf, int size, const char* format, ...)
{
    if (buf == nullptr) return -1;
    if (format == nullptr) {
        if (size > 0) buf[0] = 0;
        return -2;
    }
    va_list args;
    va_start(args, format);
    const int result = std::vsnprintf(buf, (size > 0) ? (size_t)size : 0, format, args);
    va_end(args);
    if (size > 0) buf[size - 1] = 0;
    return result;
}

double qovstrtonum(const char* s)
{
    if (s == nullptr) return std::numeric_limits<double>::quiet_NaN();
    double value = 0.0;
    // sscanf gives EOF for empty or all-blank text and 0 when no number starts there; both end in
    // NaN.
    if (std::sscanf(s, "%lf", &value) != 1) return std::numeric_limits<double>::quiet_NaN();
    return value;
}

}  // namespace qov
