#ifndef QOV_ATLAS_ATLAS_FILE_HPP
#define QOV_ATLAS_ATLAS_FILE_HPP

// Atlas files: 4.2 written, 4.1 and 4.2 read. Layouts in docs/atlas-format.md.

#include <cstdio>

#include "font/atlas/atlas.hpp"
#include "font/atlas/status.hpp"

namespace qov
{
namespace atlas
{

// Reads a whole 4.1 or 4.2 atlas (the texture decoded) into *out, which is replaced only on
// success, with its facts resolved (out->facts, resolved.hpp). A 4.1 file gives version 41,
// mode mono, grid packing, its cells as rectangles.
// wrong_format for another magic; corrupt for anything truncated, inconsistent or outside the
// texture; never reads or writes outside what it allocated, and prints nothing.
status load(const char* path, atlas* out);
status load(FILE* f, atlas* out);

// Writes a 4.2 file. By path: a regular file (or a new one) through a temporary file in its
// folder, renamed over it only when every write and the close succeeded, so nothing is left
// behind on failure; a symbolic link is followed and the file it names replaced that way; a
// device or pipe is written in place, never replaced. To a stream: flushed, not closed.
status save(const char* path, const atlas& a);
status save(FILE* f, const atlas& a);

// What save requires and load guarantees: counts that agree, every slot and rectangle inside
// the texture, a known mode and packing, kerning sorted. ok or corrupt.
status validate(const atlas& a);

}  // namespace atlas
}  // namespace qov

#endif
