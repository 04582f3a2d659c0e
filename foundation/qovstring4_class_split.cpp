// Splitting and trimming of qovstring text (declared in qovstring4_class.hpp).

#include <vector>

#include "foundation/qovstring4_class.hpp"

namespace qov
{

// White space is the space byte and bytes 9 to 13; a 0 byte does not count, so the whitespace
// splitter tests for it separately.
static bool _local_isspace(char c)
{
    return c == 32 || (c >= 9 && c <= 13);
}

// The output containers the split helpers fill, behind one interface.
static void _local_clear(std::vector<qovstring>* out)
{
    out->clear();
}

static void _local_clear(qovarray<qovstring>* out)
{
    out->resize(0);
}

// Copies bytes [a, b) with substring, so 0 bytes inside the range are kept, and moves the copy to
// the end of out.
template <typename C>
static void _local_push(C* out, const qovstring& text, int a, int b)
{
    qovstring field;
    text.substring(a, b, &field);
    out->push_back(std::move(field));
}

template <typename C>
static void _intl_splitlines(const qovstring& text, C* out)
{
    if (out == nullptr) return;
    _local_clear(out);
    // s is where the current line starts and p where a pending CR sits; a CR directly followed by
    // LF ends the line at p, so "a\r\nb" gives "a" and "b".
    int s = 0;
    int p = 0;
    bool crseen = false;
    for (int i = 0; i < text.length; i++) {
        const char c = text.cstring[i];
        if (crseen) {
            crseen = false;
            if (c == qov_char_lf) {
                _local_push(out, text, s, p);
                s = i + 1;
            }
            continue;  // any other byte stays in the line with the CR, even a second CR
        }
        if (c == qov_char_cr) {
            crseen = true;
            p = i;
        } else if (c == qov_char_lf) {
            _local_push(out, text, s, i);
            s = i + 1;
        }
    }
    // This push always runs, so the empty text gives one empty line and "a\n" gives "a" and "".
    _local_push(out, text, s, text.length);
}

// Field rules shared by both separators: match(i) gives the length of a separator starting at
// i (0 for none).
template <typename C, typename M>
static void _intl_splitfields(const qovstring& text, C* out, M match)
{
    int fieldstart = 0;
    int i = 0;
    while (i < text.length) {
        // match is called once per visited position, in increasing order; the string separator's
        // matcher relies on this, since it moves its next expected position forward on each hit.
        const int m = match(i);
        if (m > 0) {
            _local_push(out, text, fieldstart, i);
            i += m;
            fieldstart = i;
        } else {
            i++;
        }
    }
    // A separator that ends the text leaves fieldstart at the length, so no trailing field is
    // pushed: "a,,b," split by ',' gives "a", "", "b".
    if (fieldstart < text.length) _local_push(out, text, fieldstart, text.length);
}

template <typename C>
static void _intl_split(const qovstring& text, char sep, C* out)
{
    if (out == nullptr) return;
    _local_clear(out);
    _intl_splitfields(text, out, [&](int i) { return (text.cstring[i] == sep) ? 1 : 0; });
}

// The separator string is found with qovstring::find's single-candidate scan, so a separator
// that overlaps a dropped candidate is missed there as well.
template <typename C>
static void _intl_split(const qovstring& text, const char* sep, C* out)
{
    if (out == nullptr || sep == nullptr) return;
    _local_clear(out);
    const int m = qovstring_strlen(sep);
    // The whole text is pushed even when it is empty, so "" split by "" gives one empty field.
    if (m == 0) {
        _local_push(out, text, 0, text.length);
        return;
    }
    // next is the next match position; a hit at i resumes the search at i + m, so matches never
    // overlap: "aXYbXY" split by "XY" gives "a" and "b".
    int next = text.find(sep, 0, true);
    _intl_splitfields(text, out, [&](int i) {
        if (next < 0 || i < next) return 0;
        next = text.find(sep, i + m, true);
        return m;
    });
}

template <typename C>
static void _intl_splitwhitespace(const qovstring& text, C* out)
{
    if (out == nullptr) return;
    _local_clear(out);
    int i = 0;
    while (i < text.length) {
        while (i < text.length && (_local_isspace(text.cstring[i]) || text.cstring[i] == 0)) i++;
        const int a = i;
        while (i < text.length && !_local_isspace(text.cstring[i]) && text.cstring[i] != 0) i++;
        // 0 bytes separate runs like white space; the check skips the empty run left when
        // separators reach the end of the text.
        if (i > a) _local_push(out, text, a, i);
    }
}

void splitlines(const qovstring& text, std::vector<qovstring>* out)
{
    _intl_splitlines(text, out);
}

void splitlines(const qovstring& text, qovarray<qovstring>* out)
{
    _intl_splitlines(text, out);
}

void split(const qovstring& text, char sep, std::vector<qovstring>* out)
{
    _intl_split(text, sep, out);
}

void split(const qovstring& text, char sep, qovarray<qovstring>* out)
{
    _intl_split(text, sep, out);
}

void split(const qovstring& text, const char* sep, std::vector<qovstring>* out)
{
    _intl_split(text, sep, out);
}

void split(const qovstring& text, const char* sep, qovarray<qovstring>* out)
{
    _intl_split(text, sep, out);
}

void split(const qovstring& text, const qovstring& sep, std::vector<qovstring>* out)
{
    // A separator without a buffer passes null and leaves out untouched; only its bytes before a
    // first 0 count as the separator.
    _intl_split(text, sep.cstring, out);
}

void split(const qovstring& text, const qovstring& sep, qovarray<qovstring>* out)
{
    _intl_split(text, sep.cstring, out);
}

void splitwhitespace(const qovstring& text, std::vector<qovstring>* out)
{
    _intl_splitwhitespace(text, out);
}

void splitwhitespace(const qovstring& text, qovarray<qovstring>* out)
{
    _intl_splitwhitespace(text, out);
}

void stripwhitespace(qovstring* text)
{
    if (text == nullptr) return;
    int a = 0;
    // On empty or all-white text b falls below a, so substring(a, a) empties the string; 0 bytes
    // are not white space and stay at either end.
    int b = text->length - 1;
    while (a < text->length && _local_isspace(text->cstring[a])) a++;
    while (b >= a && _local_isspace(text->cstring[b])) b--;
    text->substring(a, b + 1, text);
}

void stripallwhitespace(qovstring* text)
{
    if (text == nullptr) return;
    int kept = 0;
    for (int i = 0; i < text->length; i++)
        if (!_local_isspace(text->cstring[i])) kept++;
    // Counting first sizes the result exactly and returns early when nothing is white space; a
    // failed resize leaves text unchanged.
    if (kept == text->length) return;
    qovstring result;
    if (result.resize(kept) != qovstring_success) return;
    int o = 0;
    for (int i = 0; i < text->length; i++)
        if (!_local_isspace(text->cstring[i])) result.cstring[o++] = text->cstring[i];
    *text = std::move(result);
}

}  // namespace qov
