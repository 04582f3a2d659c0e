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
// <= last). false (set unchanged) when malformed; *bad then points at the offending item.
bool charset_add_ranges(const char* list, qovarray<uint32_t>* set, const char** bad);
// Adds every code point of a UTF-8 text file but line ends. cannot_open when unreadable.
status charset_add_textfile(const char* path, qovarray<uint32_t>* set);
// Sorts and removes duplicates.
void charset_normalize(qovarray<uint32_t>* set);

}  // namespace atlas
}  // namespace qov

#endif
