#ifndef QOV_ATLAS_ATLAS_FILE_HPP
#define QOV_ATLAS_ATLAS_FILE_HPP

// Atlas files: 4.3 written (4.2 on request), 4.1, 4.2 and 4.3 read. Layouts in
// docs/atlas-format.md.

#include <cstdio>

#include "font/atlas/atlas.hpp"
#include "font/atlas/status.hpp"

namespace qov
{
namespace atlas
{

// Reads a whole 4.1, 4.2 or 4.3 atlas (pages decoded) into *out, which is replaced only on
// success, with its facts resolved (out->facts, resolved.hpp). A 4.1 file gives version 41,
// mode mono, grid packing, its cells as rectangles; 4.1 and 4.2 give one page of one channel.
// A 4.3 file gives its facts and pages and no records (has_records is false).
// wrong_format for another magic; corrupt for anything truncated, inconsistent or outside the
// texture; never reads or writes outside what it allocated, and prints nothing.
status load(const char* path, atlas* out);
status load(FILE* f, atlas* out);

// Writes a 4.3 file: the atlas's facts (its records resolved when it carries none) and pages.
// By path: a regular file (or a new one) through a temporary file in its
// folder, renamed over it only when every write and the close succeeded, so nothing is left
// behind on failure; a symbolic link is followed and the file it names replaced that way; a
// device or pipe is written in place, never replaced. To a stream: flushed, not closed.
status save(const char* path, const atlas& a);
status save(FILE* f, const atlas& a);

// Writes the 4.2 layout, for readers that know no other: one page of one channel, whole-pixel
// advances. bad_argument for an atlas it cannot hold (several pages, more channels, no
// records). Targets as save's.
status save_42(const char* path, const atlas& a);
status save_42(FILE* f, const atlas& a);

// What the records of an atlas must satisfy to be saved, and what load guarantees of 4.1 and
// 4.2 files: counts that agree, every slot and rectangle inside its page, a known mode and
// packing, pages of the mode's channels, kerning sorted. For an atlas without records (read
// from 4.3), what a 4.3 file must satisfy, and pages as its facts describe. ok or corrupt.
status validate(const atlas& a);

}  // namespace atlas
}  // namespace qov

#endif
