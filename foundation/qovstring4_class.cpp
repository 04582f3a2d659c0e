/*
 * qovstring owns a malloc'd buffer, cstring, holding length bytes plus a terminating 0; nullchar
 * is the spare cell that operator[] hands out for indexes out of range. Two builders replace the
 * buffer. _intl_setbytes copies exactly n bytes, embedded zeros included, and serves copies,
 * assignment and substring. _intl_setplain joins three pieces up to their first 0, and serves
 * insert, remove and append. Both fill the new buffer before freeing the old one, so their sources
 * may point into the string itself. A moved-from string has a null buffer and length 0.
 */
#include "foundation/qovstring4_class.hpp"

#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/qovstring4_portability.hpp"

namespace qov
{

// Only ASCII letters change; other bytes pass through, whatever the locale.
char tolower(char c)
{
    return (c >= 'A' && c <= 'Z') ? (char)(c + ('a' - 'A')) : c;
}

char toupper(char c)
{
    return (c >= 'a' && c <= 'z') ? (char)(c - ('a' - 'A')) : c;
}

// Lengths are int throughout the class, so longer C strings are clamped to INT_MAX; null counts as
// 0.
int qovstring_strlen(const char* s)
{
    if (s == nullptr) return 0;
    const size_t n = std::strlen(s);
    return (n > (size_t)INT_MAX) ? INT_MAX : (int)n;
}

// Both lengths come from strlen, so bytes after an embedded 0 are ignored, and null equals "".
bool qovstrneq(const char* a, const char* b, bool casesensitive)
{
    const int la = qovstring_strlen(a);
    if (la != qovstring_strlen(b)) return false;
    if (la == 0) return true;
    if (casesensitive) return std::memcmp(a, b, (size_t)la) == 0;
    for (int i = 0; i < la; i++)
        if (qov::tolower(a[i]) != qov::tolower(b[i])) return false;
    return true;
}

// Bytes of p[0, n) before the first 0.
static int _local_plainlen(const char* p, int n)
{
    if (n <= 0) return 0;
    const void* z = std::memchr(p, 0, (size_t)n);
    return (z == nullptr) ? n : (int)((const char*)z - p);
}

static const char* const _local_resize_failed = "debug: qovstring::resize() - failed to allocate.";

void qovstring::_qovstring_init()
{
    nullchar = 0;
    length = 0;
    cstring = static_cast<char*>(std::malloc(1));
    // length is already 0, so a string left with a null buffer still reports size 0.
    if (cstring == nullptr) {
        std::puts("_qovstring_init error: cstring buffer failed to initialize.");
        return;
    }
    cstring[0] = 0;
}

// The string becomes bytes[0, n) exactly. bytes may point into the current buffer: the new
// buffer is filled before the old one is released.
bool qovstring::_intl_setbytes(const char* bytes, int n)
{
    if (n < 0) n = 0;
    char* fresh = static_cast<char*>(std::malloc((size_t)n + 1));
    if (fresh == nullptr) return false;
    if (n > 0) std::memcpy(fresh, bytes, (size_t)n);
    fresh[n] = 0;
    std::free(cstring);
    cstring = fresh;
    length = n;
    nullchar = 0;
    return true;
}

int qovstring::_intl_assignbytes(const char* bytes, int n)
{
    if (_intl_setbytes(bytes, n)) return qovstring_success;
    std::puts(_local_resize_failed);
    return qovstring_failure;
}

// The string becomes head + mid + tail taken as one plain string, so it ends at the first 0 of
// the three pieces together. Unchanged when the buffer cannot be had.
void qovstring::_intl_setplain(const char* head, int nhead, const char* mid, int nmid,
                               const char* tail, int ntail)
{
    if (nhead < 0) nhead = 0;
    if (nmid < 0) nmid = 0;
    if (ntail < 0) ntail = 0;
    // Inserting "XY" at 1 in "abc" gives head "a" (1), mid "XY" (2) and tail "bc" (2), so total is
    // 5 and the result is "aXYbc". If mid held a 0 at index 1, pm would be 1 and the tail would be
    // dropped.
    long total;
    const int ph = _local_plainlen(head, nhead);
    const int pm = (ph < nhead) ? 0 : _local_plainlen(mid, nmid);
    const int pt = (ph < nhead || pm < nmid) ? 0 : _local_plainlen(tail, ntail);
    total = (long)ph + pm + pt;
    // Keeps total + 1 within int; an oversized result leaves the string unchanged, without a
    // message.
    if (total > (long)INT_MAX - 1) return;
    char* fresh = static_cast<char*>(std::malloc((size_t)total + 1));
    if (fresh == nullptr) return;
    if (ph > 0) std::memcpy(fresh, head, (size_t)ph);
    if (pm > 0) std::memcpy(fresh + ph, mid, (size_t)pm);
    if (pt > 0) std::memcpy(fresh + ph + pm, tail, (size_t)pt);
    fresh[total] = 0;
    std::free(cstring);
    cstring = fresh;
    length = (int)total;
}

void qovstring::_intl_adopt(char* buffer, int n)
{
    // The buffer must come from the C heap, because the destructor and every rebuild release it
    // with std::free.
    std::free(cstring);
    cstring = buffer;
    length = n;
    nullchar = 0;
}

qovstring::qovstring()
{
    _qovstring_init();
}

qovstring::qovstring(const qovstring& other)
{
    _qovstring_init();
    // Copies other.length bytes, so embedded zeros survive a copy, unlike insert and append.
    _intl_assignbytes(other.cstring, other.length);
}

qovstring::qovstring(qovstring&& other) noexcept
    : cstring(other.cstring), nullchar(other.nullchar), length(other.length)
{
    // A null buffer is safe for the destructor (free of null), and operator[] returns nullchar
    // while cstring is null.
    other.cstring = nullptr;
    other.nullchar = 0;
    other.length = 0;
}

qovstring::qovstring(const char* s)
{
    _qovstring_init();
    _intl_assignbytes(s, qovstring_strlen(s));
}

qovstring::~qovstring()
{
    std::free(cstring);
    cstring = nullptr;
    length = 0;
    nullchar = 0;
}

qovstring& qovstring::operator=(const qovstring& other)
{
    if (this != &other) _intl_assignbytes(other.cstring, other.length);
    return *this;
}

qovstring& qovstring::operator=(qovstring&& other) noexcept
{
    if (this == &other) return *this;
    std::free(cstring);
    cstring = other.cstring;
    nullchar = other.nullchar;
    length = other.length;
    other.cstring = nullptr;
    other.nullchar = 0;
    other.length = 0;
    return *this;
}

qovstring& qovstring::operator=(const char* s)
{
    _intl_assignbytes(s, qovstring_strlen(s));
    return *this;
}

int qovstring::size() const
{
    return length;
}

int qovstring::resize(int n)
{
    if (n < 0) n = 0;
    // calloc zeroes the buffer, so growing pads with 0 bytes and size counts them. "abc" resized
    // to 5 holds "abc\0\0" with size 5; shrinktofit brings it back to 3.
    char* fresh = static_cast<char*>(std::calloc((size_t)n + 1, 1));
    if (fresh == nullptr) {
        std::puts(_local_resize_failed);
        return qovstring_failure;
    }
    const int keep = (n < length) ? n : length;
    if (keep > 0 && cstring != nullptr) std::memcpy(fresh, cstring, (size_t)keep);
    std::free(cstring);
    cstring = fresh;
    length = n;
    nullchar = 0;
    return qovstring_success;
}

char& qovstring::operator[](int i)
{
    // Index length is allowed and returns the terminator. Any other out-of-range access gets
    // nullchar, which is reset to 0 first so that an earlier write through it does not show.
    if (i >= 0 && i <= length && cstring != nullptr) return cstring[i];
    nullchar = 0;
    return nullchar;
}

const char& qovstring::operator[](int i) const
{
    if (i >= 0 && i <= length && cstring != nullptr) return cstring[i];
    return nullchar;
}

char& qovstring::at(int i)
{
    return (*this)[i];
}

const char& qovstring::at(int i) const
{
    return (*this)[i];
}

void qovstring::clear()
{
    resize(0);
}

void qovstring::setall(char c, int n)
{
    if (n < 0) n = 0;
    if (resize(n) == qovstring_success && n > 0) std::memset(cstring, c, (size_t)n);
}

void qovstring::shrinktofit()
{
    resize(qovstring_strlen(cstring));
}

bool qovstring::operator==(const qovstring& other) const
{
    // Equality goes through strlen and stops at the first 0, while < and > compare all length
    // bytes. Strings that differ only after an embedded 0 are therefore equal here yet ordered
    // apart.
    return this == &other || qovstrneq(cstring, other.cstring, true);
}

bool qovstring::operator==(const char* other) const
{
    return qovstrneq(cstring, other, true);
}

bool qovstring::operator!=(const qovstring& other) const
{
    return !(*this == other);
}

bool qovstring::operator!=(const char* other) const
{
    return !(*this == other);
}

// Lexicographic over all `length` bytes, unsigned; a proper prefix is less.
int qovstring::_intl_compare(const qovstring& other) const
{
    const int m = (length < other.length) ? length : other.length;
    if (m > 0) {
        const int c = std::memcmp(cstring, other.cstring, (size_t)m);  // compares unsigned
        if (c != 0) return (c < 0) ? -1 : 1;
    }
    if (length == other.length) return 0;
    return (length < other.length) ? -1 : 1;
}

bool qovstring::operator<(const qovstring& other) const
{
    return _intl_compare(other) < 0;
}

bool qovstring::operator<(const char* other) const
{
    // other becomes a temporary qovstring, so null compares as "".
    return _intl_compare(qovstring(other)) < 0;
}

bool qovstring::operator>(const qovstring& other) const
{
    return _intl_compare(other) > 0;
}

bool qovstring::operator>(const char* other) const
{
    return _intl_compare(qovstring(other)) > 0;
}

void qovstring::insert(int pos, const qovstring& s)
{
    if (pos < 0 || pos > length) return;
    // Head and tail point into this string's own buffer, which _intl_setplain copies before
    // freeing; s may therefore be this string.
    _intl_setplain(cstring, pos, s.cstring, s.length, cstring + pos, length - pos);
}

void qovstring::insert(int pos, const char* s)
{
    if (pos < 0 || pos > length) return;
    _intl_setplain(cstring, pos, s, qovstring_strlen(s), cstring + pos, length - pos);
}

void qovstring::remove(int i)
{
    if (i >= 0 && i < length) remove(i, i + 1);
}

void qovstring::remove(int a, int b)
{
    if (a < 0) a = 0;
    if (b > length) b = length;
    if (b <= a) return;
    // Removes the half-open range [a, b) after clamping: "hello" with remove(1, 3) gives "hlo".
    _intl_setplain(cstring, a, nullptr, 0, cstring + b, length - b);
}

void qovstring::substring(int a, int b, qovstring* out) const
{
    if (a < 0) a = 0;
    if (b > length) b = length;
    if (b - a < 1) {
        out->_intl_assignbytes(nullptr, 0);
        return;
    }
    // out may be this string, since the bytes are copied before the old buffer is freed.
    out->_intl_assignbytes(cstring + a, b - a);
}

void qovstring::append(const qovstring& s)
{
    insert(length, s);
}

void qovstring::append(const char* s)
{
    insert(length, s);
}

void qovstring::append(char c)
{
    // A 0 byte would end the joined string at that point, so it is skipped.
    if (c == 0) return;
    const char one[2] = {c, 0};
    insert(length, one);
}

int qovstring::find(char c, int start, bool casesensitive) const
{
    if (start < 0) start = 0;
    if (start >= length) return -1;
    if (casesensitive) {
        const void* hit = std::memchr(cstring + start, c, (size_t)(length - start));
        return (hit == nullptr) ? -1 : (int)((const char*)hit - cstring);
    }
    const char lc = qov::tolower(c);
    for (int i = start; i < length; i++)
        if (qov::tolower(cstring[i]) == lc) return i;
    return -1;
}

// Single-candidate scan: after a mismatch inside a candidate the same byte is tried again as
// the first byte of a new one, and the scan never goes back, so every byte is compared at most
// twice (and "aab" is not found in "aaab").
int qovstring::find(const char* s, int start, bool casesensitive) const
{
    if (start < 0) start = 0;
    const int m = qovstring_strlen(s);
    // An empty needle matches at start, clamped to length.
    if (m == 0) return (start < length) ? start : length;
    int k = 0;
    int i = start;
    while (i < length) {
        const bool match = casesensitive ? (cstring[i] == s[k])
                                         : (qov::tolower(cstring[i]) == qov::tolower(s[k]));
        if (match) {
            k++;
            if (k == m) return i - m + 1;
            i++;
        } else if (k > 0) {
            k = 0;
        } else {
            i++;
        }
    }
    return -1;
}

int qovstring::find(const qovstring& s, int start, bool casesensitive) const
{
    return find(s.cstring, start, casesensitive);
}

void qovstring::tolower()
{
    for (int i = 0; i < length; i++) cstring[i] = qov::tolower(cstring[i]);
}

void qovstring::toupper()
{
    for (int i = 0; i < length; i++) cstring[i] = qov::toupper(cstring[i]);
}

int qovstring::sprintf(int n, const char* format, ...)
{
    if (format == nullptr) return 0;
    if (n < 0) n = 0;
    // The buffer is zeroed, and vsnprintf is given n, so it writes at most n - 1 characters plus
    // the terminator. With n = 4, "%d" and 12345 the string becomes "123". The call returns 0 in
    // every case.
    char* buf = new (std::nothrow) char[(size_t)n + 1]();
    if (buf == nullptr) return 0;
    va_list args;
    va_start(args, format);
    std::vsnprintf(buf, (size_t)n, format, args);
    va_end(args);
    _intl_setbytes(buf, qovstring_strlen(buf));
    delete[] buf;
    return 0;
}

bool qovstring::isvalidnumber() const
{
    if (cstring == nullptr) return false;
    double value = 0.0;
    // sscanf skips leading whitespace and ignores trailing text, so "3abc" counts as a number
    // while "abc" does not.
    return std::sscanf(cstring, "%lf", &value) == 1;
}

double qovstring::strtonum() const
{
    return qovstrtonum(cstring);
}

qovstring qovstring::operator+(const qovstring& other) const
{
    qovstring r;
    // Built through append, so the result ends at the first 0 of either operand.
    r.append(*this);
    r.append(other);
    return r;
}

qovstring qovstring::operator+(const char* other) const
{
    qovstring r;
    r.append(*this);
    r.append(other);
    return r;
}

qovstring qovstring::operator+(char c) const
{
    qovstring r;
    r.append(*this);
    r.append(c);
    return r;
}

}  // namespace qov
