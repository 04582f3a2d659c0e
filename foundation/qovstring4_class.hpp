#ifndef QOVSTRING4_CLASS_HPP
#define QOVSTRING4_CLASS_HPP

// qovstring, the system's byte string, and the free text helpers around it: plain-string
// comparison, splitting, trimming and text-stream reading and writing. Text is handled byte by
// byte; case mapping and white space are ASCII-only.

#include <cstdio>
#include <vector>

#include "foundation/qovarray.hpp"

namespace qov
{

const int qovstring_success = 1;
const int qovstring_failure = -1;

const char qov_char_cr = 13;
const char qov_char_lf = 10;
const char qov_char_tb = 9;
const char qov_char_nt = 0;

// Maps 'A'..'Z' to 'a'..'z' (resp. the reverse); every other byte is returned unchanged.
char tolower(char c);
char toupper(char c);

// Bytes before the first 0; 0 for a null pointer.
int qovstring_strlen(const char* s);

// Same length and equal bytes (after tolower when casesensitive is false). Null counts as "".
bool qovstrneq(const char* a, const char* b, bool casesensitive);

// Owned, NUL-terminated byte string with an explicit length and no spare capacity: the buffer
// always holds exactly length + 1 bytes, the last one 0. Bytes inside the length may be 0;
// indexing, ordering, substring, find and the split helpers see all `length` bytes, while ==,
// shrinktofit and everything that rebuilds the string (insert, append, remove, operator+,
// assignment from a pointer) see only the bytes before the first 0.
// The buffer comes from malloc (so a whole file read can be trimmed in place with realloc).
// A moved-from string, or one whose first allocation failed, has no buffer and length 0.
class qovstring
{
  public:
    char* cstring = nullptr;
    char nullchar = 0;  // handed out for out-of-range indices
    int length = 0;

    qovstring();
    qovstring(const qovstring& other);
    qovstring(qovstring&& other) noexcept;
    qovstring(const char* s);
    ~qovstring();

    qovstring& operator=(const qovstring& other);
    qovstring& operator=(qovstring&& other) noexcept;
    qovstring& operator=(const char* s);

    int size() const;

    // Exactly n bytes (n < 0 counts as 0): grows with 0 bytes that count in the length, or
    // truncates. qovstring_failure, string unchanged, when the buffer cannot be had.
    int resize(int n);

    char& operator[](int i);
    const char& operator[](int i) const;
    char& at(int i);
    const char& at(int i) const;

    void clear();
    void setall(char c, int n);
    void shrinktofit();

    bool operator==(const qovstring& other) const;
    bool operator==(const char* other) const;
    bool operator!=(const qovstring& other) const;
    bool operator!=(const char* other) const;
    bool operator<(const qovstring& other) const;
    bool operator<(const char* other) const;
    bool operator>(const qovstring& other) const;
    bool operator>(const char* other) const;

    // Nothing happens unless 0 <= pos <= length.
    void insert(int pos, const qovstring& s);
    void insert(int pos, const char* s);
    void remove(int i);
    void remove(int a, int b);  // the half-open range [a, b), clamped
    // out = bytes [a, b) clamped; out may be this string. out must not be null.
    void substring(int a, int b, qovstring* out) const;
    void append(const qovstring& s);
    void append(const char* s);
    void append(char c);  // appending 0 changes nothing

    // First index >= start of c (or of the plain string s), -1 if none. An empty s is found at
    // start clamped to [0, length].
    int find(char c, int start = 0, bool casesensitive = true) const;
    int find(const char* s, int start = 0, bool casesensitive = true) const;
    int find(const qovstring& s, int start = 0, bool casesensitive = true) const;

    void tolower();
    void toupper();

    // The string becomes the formatted text, cut to n - 1 bytes. Always returns 0.
    int sprintf(int n, const char* format, ...) __attribute__((format(printf, 3, 4)));

    // True when "%lf" reads a number at the start; false for empty or all-blank text.
    bool isvalidnumber() const;
    double strtonum() const;

    qovstring operator+(const qovstring& other) const;
    qovstring operator+(const char* other) const;
    qovstring operator+(char c) const;

    // Takes over buffer, which must come from malloc and hold exactly n + 1 bytes, the last 0.
    void _intl_adopt(char* buffer, int n);

  private:
    void _qovstring_init();
    bool _intl_setbytes(const char* bytes, int n);
    int _intl_assignbytes(const char* bytes, int n);
    void _intl_setplain(const char* head, int nhead, const char* mid, int nmid, const char* tail,
                        int ntail);
    int _intl_compare(const qovstring& other) const;
};

// Splitting: the output is emptied first and filled in order. A null output (or separator
// pointer) does nothing.

// Lines separated by LF or CR LF; always at least one line.
void splitlines(const qovstring& text, std::vector<qovstring>* out);
void splitlines(const qovstring& text, qovarray<qovstring>* out);

// Fields between separators: a leading or doubled separator gives an empty field, a trailing
// one does not; the empty text gives no field. An empty separator string gives one field, the
// whole text.
void split(const qovstring& text, char sep, std::vector<qovstring>* out);
void split(const qovstring& text, char sep, qovarray<qovstring>* out);
void split(const qovstring& text, const char* sep, std::vector<qovstring>* out);
void split(const qovstring& text, const char* sep, qovarray<qovstring>* out);
void split(const qovstring& text, const qovstring& sep, std::vector<qovstring>* out);
void split(const qovstring& text, const qovstring& sep, qovarray<qovstring>* out);

// Maximal runs of bytes that are neither white space nor 0.
void splitwhitespace(const qovstring& text, std::vector<qovstring>* out);
void splitwhitespace(const qovstring& text, qovarray<qovstring>* out);

// In place; a null pointer does nothing.
void stripwhitespace(qovstring* text);
void stripallwhitespace(qovstring* text);

// One line of at most 7999 bytes (a longer one arrives in chunks), cut at a 0 byte, less a
// final LF and then a final CR; the empty line when the stream is at its end. Null pointers do
// nothing.
void freadline(FILE* fp, qovstring* line);
// Appends freadline's lines until the end of the stream; out is not emptied first.
void freadlines(FILE* fp, std::vector<qovstring>* out);
// Writes the plain string, nothing after it.
void fwritelines(FILE* fp, const qovstring& s);
// The lines with one LF between neighbours and none after the last.
void fwritelines(FILE* fp, const std::vector<qovstring>& lines);
// Appends the rest of the stream to text as freadline would deliver it line by line (CR LF
// becomes LF, a final CR goes, an LF follows each 7999-byte chunk of an over-long line that
// does not end the stream), in time linear in the stream's size. qovstring_failure, text
// unchanged, when the memory cannot be had or the result would exceed 2^31 - 2 bytes.
int freadtxtfile(FILE* fp, qovstring* text);

}  // namespace qov

#endif
