// Reading and writing text streams (declared in qovstring4_class.hpp).

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__unix__) || defined(__APPLE__)
#include <sys/stat.h>
#endif

#include "foundation/qovbigalloc.hpp"
#include "foundation/qovstring4_class.hpp"

namespace qov
{

// freadline reads at most this many bytes at a time (fgets with an 8000-byte buffer).
static const long _local_chunkmax = 7999;

// A line as freadline hands it out from a chunk whose first `plain` bytes precede its first 0:
// those bytes less one final LF and then less one final CR (the CR goes also when no LF
// preceded it, so a CR that ends the stream is dropped). Returns the number of bytes kept.
static long _local_linekeep(const char* chunk, long plain)
{
    long keep = plain;
    if (keep > 0 && chunk[keep - 1] == qov_char_lf) keep--;
    if (keep > 0 && chunk[keep - 1] == qov_char_cr) keep--;
    return keep;
}

void freadline(FILE* fp, qovstring* line)
{
    if (fp == nullptr || line == nullptr) return;
    if (std::feof(fp)) {
        *line = "";
        return;
    }
    char buf[_local_chunkmax + 1];
    std::memset(buf, 0, sizeof(buf));
    if (std::fgets(buf, (int)sizeof(buf), fp) == nullptr) buf[0] = 0;
    buf[_local_linekeep(buf, qovstring_strlen(buf))] = 0;  // fgets' text ends at its first 0
    *line = buf;
}

void freadlines(FILE* fp, std::vector<qovstring>* out)
{
    if (fp == nullptr || out == nullptr) return;
    // A read error (not end of file) stops the loop too, where it would otherwise never end.
    while (!std::feof(fp) && !std::ferror(fp)) {
        qovstring line;
        freadline(fp, &line);
        out->push_back(std::move(line));
    }
}

void fwritelines(FILE* fp, const qovstring& s)
{
    if (fp == nullptr || s.cstring == nullptr) return;
    std::fputs(s.cstring, fp);
}

void fwritelines(FILE* fp, const std::vector<qovstring>& lines)
{
    if (fp == nullptr) return;
    for (size_t i = 0; i < lines.size(); i++) {
        if (i > 0) std::fputc(qov_char_lf, fp);
        if (lines[i].cstring != nullptr) std::fputs(lines[i].cstring, fp);
    }
}

struct _local_freedeleter {
    void operator()(char* p) const { _intl_bigfree(p); }
};
using _local_block = std::unique_ptr<char, _local_freedeleter>;

// Bytes left between the stream's position and the end of its file, or -1 when unknown (a
// pipe, a terminal). Only a hint for sizing; the stream itself is not moved.
static long _local_remaining(FILE* fp)
{
#if defined(__unix__) || defined(__APPLE__)
    struct stat st;
    const long pos = std::ftell(fp);
    if (pos < 0 || fstat(fileno(fp), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return (st.st_size > pos) ? (long)st.st_size - pos : 0;
#else
    (void)fp;
    return -1;
#endif
}

static bool _local_resize(_local_block* block, long capacity)
{
    char* grown = static_cast<char*>(std::realloc(block->get(), (size_t)capacity));
    if (grown == nullptr) return false;
    (void)block->release();
    block->reset(grown);
    return true;
}

// Room to leave in front of n stream bytes so that the text can be built in place: the
// text's first `front` bytes plus one LF for each full chunk the replay may add.
static long _local_gap(long front, long n)
{
    return front + n / _local_chunkmax + 2;
}

// Reads everything from the stream's position to its end into one malloc'd block, at offset
// *start, leaving _local_gap(front, *n) bytes before it and at least one byte after it. False
// when memory runs out.
static bool _local_readall(FILE* fp, long front, _local_block* block, long* start, long* n)
{
    const long hint = _local_remaining(fp);
    long room = (hint >= 0) ? hint + 1 : (1L << 16);  // + 1: a full read means more may follow
    *start = _local_gap(front, room);
    long capacity = *start + room;
    *n = 0;
    block->reset(static_cast<char*>(_intl_bigalloc((size_t)capacity)));
    if (!*block) return false;
    for (;;) {
        const size_t want = (size_t)(capacity - *start - *n);
        const size_t got = std::fread(block->get() + *start + *n, 1, want, fp);
        *n += (long)got;
        if (got < want) break;  // end of stream (or a read error: keep what came)
        capacity *= 2;
        if (!_local_resize(block, capacity)) return false;
        _intl_bigadvise(block->get(), (size_t)capacity);
    }
    const long needed = _local_gap(front, *n);
    if (*start < needed) {
        if (needed + *n + 1 > capacity && !_local_resize(block, needed + *n + 1)) return false;
        std::memmove(block->get() + needed, block->get() + *start, (size_t)*n);
        *start = needed;
    }
    return true;
}

// Replays the freadtxtfile loop (freadline, then LF unless at end of stream, append) over the
// stream bytes in[0, n), writing the text to out, and returns the text's length. in[n] must be
// a 0 byte. out may lie before in inside one block as long as at least one byte per full chunk
// separates them: the text then never overtakes the bytes still to be read. At end of stream
// fgets has set the end-of-file flag only when it ran out of bytes before its limit or an LF; a
// stream that ends right after an LF or a full chunk takes one more, empty, read. dropfirst
// leaves out the first line with its LF.
static long _local_replaylines(const char* in, long n, char* out, bool dropfirst)
{
    long i = 0;
    long o = 0;
    // The first LF or 0 byte at or after i (at the latest the 0 at n), found in one pass over the
    // bytes; a chunk whose line holds a 0 looks for its LF separately, which is rare.
    long stop = -1;
    for (bool first = true;; first = false) {
        if (i >= n) return o;  // fgets reads nothing: empty line, end of file, no LF
        const long limit = (n - i < _local_chunkmax) ? n - i : _local_chunkmax;
        if (stop < i) stop = (long)(strchrnul(in + i, qov_char_lf) - in);
        long chunk = limit;  // no LF within the limit
        long plain = limit;
        bool haslf = false;
        if (stop < i + limit) {
            if (in[stop] == qov_char_lf) {
                chunk = plain = stop - i + 1;
                haslf = true;
            } else {  // a 0 byte: fgets' line goes on to its LF, the plain string stops here
                plain = stop - i;
                const void* lf = std::memchr(in + stop, qov_char_lf, (size_t)(i + limit - stop));
                if (lf != nullptr) {
                    chunk = (long)(static_cast<const char*>(lf) - in) - i + 1;
                    haslf = true;
                }
            }
        }
        const bool ateof = (!haslf && chunk < _local_chunkmax);
        const bool keepline = !(first && dropfirst);
        const long keep = keepline ? _local_linekeep(in + i, plain) : 0;
        if (keep > 0 && out + o != in + i) std::memmove(out + o, in + i, (size_t)keep);
        o += keep;
        i += chunk;
        if (ateof) return o;
        if (keepline) out[o++] = qov_char_lf;
    }
}

// The same text as the loop "while not at end: freadline, add LF unless now at end, append",
// built in the block the stream is read into and handed to the string once trimmed. Appending
// rebuilds the string as a plain string, so a text that holds a 0 byte is cut there by the
// loop's first append, which thereby loses its line; later lines follow the cut text.
int freadtxtfile(FILE* fp, qovstring* text)
{
    if (fp == nullptr || text == nullptr) return qovstring_failure;
    if (std::feof(fp)) return qovstring_success;
    const long base = qovstring_strlen(text->cstring);
    const bool dropfirst = base < text->length;
    _local_block block;
    long start = 0, n = 0;
    if (!_local_readall(fp, base, &block, &start, &n)) return qovstring_failure;
    char* bytes = block.get();
    if (base > 0) std::memcpy(bytes, text->cstring, (size_t)base);
    bytes[start + n] = 0;  // the scan's sentinel; _local_readall leaves room for it
    const long total = base + _local_replaylines(bytes + start, n, bytes + base, dropfirst);
    if (total > (long)INT_MAX - 1) return qovstring_failure;
    bytes[total] = 0;
    _local_resize(&block, total + 1);  // trims in place; on failure the block is only larger
    text->_intl_adopt(block.release(), (int)total);
    return qovstring_success;
}

}  // namespace qov
