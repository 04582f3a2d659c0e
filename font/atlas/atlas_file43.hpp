#ifndef QOV_ATLAS_ATLAS_FILE43_HPP
#define QOV_ATLAS_ATLAS_FILE43_HPP

// Internal to the atlas file code: the 4.3 file, which stores an atlas's resolved facts as they
// are and its pages. Layout in docs/atlas-format.md.

#include <cstdio>

#include "font/atlas/atlas.hpp"
#include "font/atlas/atlas_io.hpp"
#include "font/atlas/resolved.hpp"

namespace qov
{
namespace atlas
{

// Reads what follows the 4.3 magic into *a: its facts and pages, no records. ok, corrupt,
// no_memory.
status read_atlas43(input& in, atlas* a);

// Writes a as a 4.3 file to f, magic first. bad_argument when its facts or pages break the
// rules load applies (validate_facts); png_too_large, no_memory; write_failed.
status write_atlas43(FILE* f, const atlas& a);

// What a 4.3 file must satisfy, given the pages' sizes in facts.pages: known mode and packing,
// channels that fit the mode, metrics within the loader's bounds, glyphs ascending, kerning
// sorted, every slot's box inside its page. ok or corrupt.
status validate_facts(const resolved& facts);

// Whether pages are the ones facts.pages describes: as many, of those sizes and channels.
bool facts_describe_pages(const resolved& facts, const qovarray<page>& pages);

}  // namespace atlas
}  // namespace qov

#endif
