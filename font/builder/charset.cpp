// Character sets: named blocks, U+ ranges and the code points of a UTF-8 text.

#include "font/builder/charset.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "foundation/qovutf8.hpp"

namespace qov
{
namespace atlas
{

namespace
{

struct block
{
    uint32_t first;
    uint32_t last;  // inclusive
};

struct named_set
{
    const char* name;
    const block* blocks;
    int count;
};

const block ascii_blocks[] = {{0x20, 0x7E}};
const block latin1_blocks[] = {{0x20, 0x7E}, {0xA0, 0xFF}};
// Latin-1 with Latin Extended-A and -B: the letters of most European languages.
const block latin_blocks[] = {{0x20, 0x7E}, {0xA0, 0x24F}};
const block greek_blocks[] = {{0x20, 0x7E}, {0x370, 0x3FF}};
const block cyrillic_blocks[] = {{0x20, 0x7E}, {0x400, 0x4FF}};
const block hebrew_blocks[] = {{0x20, 0x7E}, {0x590, 0x5FF}};
// The five ranges the grid maker has always built.
const block classic_blocks[] = {
    {0, 511}, {880, 1022}, {1136, 1278}, {1424, 1438}};

const named_set named_sets[] = {
    {"ascii", ascii_blocks, 1},       {"latin1", latin1_blocks, 2},
    {"latin", latin_blocks, 2},       {"greek", greek_blocks, 2},
    {"cyrillic", cyrillic_blocks, 2}, {"hebrew", hebrew_blocks, 2},
    {"classic", classic_blocks, 4},
};

const uint32_t last_codepoint = 0x10FFFF;

bool surrogate_code(uint32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// Adds first ... last but the surrogates.
bool add_block(uint32_t first, uint32_t last, qovarray<uint32_t>* set)
{
    const long n = (long)(last - first) + 1;
    if (set->reserve(set->length + n) != qovarray_success) return false;
    for (uint32_t c = first;; c++) {
        if (!surrogate_code(c)) set->data[set->length++] = c;
        if (c == last) break;
    }
    return true;
}

// "U+XXXX" at *p (1 to 6 hex digits); advances *p past it.
bool parse_codepoint(const char** p, uint32_t* out)
{
    const char* s = *p;
    if ((s[0] != 'U' && s[0] != 'u') || s[1] != '+') return false;
    s += 2;
    uint32_t v = 0;
    int digits = 0;
    for (;; s++, digits++) {
        const char c = *s;
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else break;
        if (digits == 6) return false;
        v = v * 16 + (uint32_t)d;
    }
    if (digits == 0 || v > last_codepoint) return false;
    *out = v;
    *p = s;
    return true;
}

// One item "U+A" or "U+A-U+B" ending at ',' or the end of the text.
bool parse_item(const char** p, block* out)
{
    uint32_t first, last;
    if (!parse_codepoint(p, &first)) return false;
    last = first;
    if (**p == '-') {
        (*p)++;
        if (!parse_codepoint(p, &last)) return false;
    }
    if (**p != ',' && **p != 0) return false;
    if (last < first) return false;
    out->first = first;
    out->last = last;
    return true;
}

struct file_closer
{
    void operator()(FILE* f) const { std::fclose(f); }
};

}  // namespace

bool charset_add_named(const char* name, qovarray<uint32_t>* set)
{
    if (name == nullptr || set == nullptr) return false;
    for (const named_set& s : named_sets) {
        if (std::strcmp(s.name, name) != 0) continue;
        for (int k = 0; k < s.count; k++)
            if (!add_block(s.blocks[k].first, s.blocks[k].last, set)) return false;
        return true;
    }
    return false;
}

bool charset_add_ranges(const char* list, qovarray<uint32_t>* set, const char** bad,
                        bool* surrogate)
{
    if (list == nullptr || set == nullptr) return false;
    if (surrogate != nullptr) *surrogate = false;
    // Parse everything first so that a malformed list leaves the set unchanged.
    long count = 0;
    for (const char* p = list;;) {
        const char* item = p;
        block b = {0, 0};
        const bool parsed = parse_item(&p, &b);
        const bool at_surrogate = parsed && (surrogate_code(b.first) || surrogate_code(b.last));
        if (!parsed || at_surrogate) {
            if (bad != nullptr) *bad = item;
            if (surrogate != nullptr) *surrogate = at_surrogate;
            return false;
        }
        count += (long)(b.last - b.first) + 1;
        if (*p == 0) break;
        p++;
    }
    if (set->reserve(set->length + count) != qovarray_success) return false;
    for (const char* p = list;;) {
        block b = {0, 0};
        parse_item(&p, &b);
        add_block(b.first, b.last, set);
        if (*p == 0) break;
        p++;
    }
    return true;
}

status charset_add_textfile(const char* path, qovarray<uint32_t>* set, utf8_damage* damage)
{
    if (path == nullptr || set == nullptr) return status::bad_argument;
    std::unique_ptr<FILE, file_closer> f(std::fopen(path, "rb"));
    if (!f) return status::cannot_open;
    // Each code point goes in once: a book of text has few distinct characters.
    qovarray<unsigned char> seen;
    if (seen.resize(last_codepoint + 1) != qovarray_success) return status::no_memory;
    unsigned char buffer[65536];
    long kept = 0;  // bytes of an incomplete sequence carried into the next read
    long offset = 0;  // of buffer[0] in the file
    utf8_damage found;
    bool first_bytes = true;
    for (;;) {
        const size_t got = std::fread(buffer + kept, 1, sizeof buffer - (size_t)kept, f.get());
        if (got == 0 && std::ferror(f.get())) return status::cannot_open;
        const long n = kept + (long)got;
        const bool at_end = got == 0;
        long i = 0;
        if (first_bytes && n >= 3 && buffer[0] == 0xEF && buffer[1] == 0xBB && buffer[2] == 0xBF)
            i = 3;  // a byte-order mark is no character of the text
        if (n >= 3 || at_end) first_bytes = false;
        while (i < n) {
            const int len = utf8_sequence_length(buffer[i]);
            if (len > n - i && !at_end) break;  // finish it after the next read
            uint32_t c;
            const int used = utf8_decode(buffer + i, (size_t)(n - i), &c);
            if (used == 0) {  // a malformed byte stands for nothing
                if (found.bytes++ == 0) found.first_offset = offset + i;
                i++;
                continue;
            }
            if (c != '\n' && c != '\r') seen[c] = 1;
            i += used;
        }
        kept = n - i;
        offset += i;
        if (offset + kept >= max_chars_file_bytes) return status::too_large;
        std::memmove(buffer, buffer + i, (size_t)kept);
        if (at_end) break;
    }
    if (damage != nullptr) *damage = found;
    long count = 0;
    for (uint32_t c = 0; c <= last_codepoint; c++) count += seen[c];
    if (set->reserve(set->length + count) != qovarray_success) return status::no_memory;
    for (uint32_t c = 0; c <= last_codepoint; c++)
        if (seen[c]) set->data[set->length++] = c;
    return status::ok;
}

void charset_normalize(qovarray<uint32_t>* set)
{
    if (set == nullptr || set->length == 0) return;
    std::sort(set->data, set->data + set->length);
    const long kept = std::unique(set->data, set->data + set->length) - set->data;
    std::fill(set->data + kept, set->data + set->length, 0u);  // the tail holds T() again
    set->length = kept;
}

}  // namespace atlas
}  // namespace qov
