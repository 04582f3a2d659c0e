#ifndef QOV_ATLAS_CHARSET_HPP
#define QOV_ATLAS_CHARSET_HPP

// Character sets for the builder: named sets, explicit ranges and the code points of a text.

#include <cstdint>

#include "font/atlas/status.hpp"
#include "foundation/qovarray.hpp"

namespace qov
{
namespace atlas
{

// Adds the named set (ascii, latin1, latin, greek, cyrillic, hebrew, classic) to *set, unsorted.
// false for an unknown name.
bool charset_add_named(const char* name, qovarray<uint32_t>* set);
// Adds a comma-separated list of U+XXXX and U+XXXX-U+XXXX items (hex, up to U+10FFFF, first
// <= last); a range across the surrogates (U+D800-U+DFFF, no characters) leaves them out.
// false (set unchanged) when malformed or when an item begins or ends at a surrogate; *bad
// then points at the offending item and *surrogate (when not null) tells the latter case.
bool charset_add_ranges(const char* list, qovarray<uint32_t>* set, const char** bad,
                        bool* surrogate = nullptr);

// Malformed UTF-8 met in a text: bytes skipped, and the offset in the file of the first.
struct utf8_damage
{
    long bytes = 0;
    long first_offset = -1;
};

// The most a character file may hold: far more than every code point written out, and an
// endless stream such as /dev/zero ends there instead of being read forever.
const long max_chars_file_bytes = 64L << 20;

// Adds every code point of a UTF-8 text file but line ends; malformed bytes are skipped and,
// when damage is not null, counted there. cannot_open when unreadable; too_large (the set
// unchanged) for a file of max_chars_file_bytes or more.
status charset_add_textfile(const char* path, qovarray<uint32_t>* set,
                            utf8_damage* damage = nullptr);
// Sorts and removes duplicates.
void charset_normalize(qovarray<uint32_t>* set);

}  // namespace atlas
}  // namespace qov

#endif
