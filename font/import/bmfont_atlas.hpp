#ifndef QOV_IMPORT_BMFONT_ATLAS_HPP
#define QOV_IMPORT_BMFONT_ATLAS_HPP

// A BMFont descriptor (text, XML or binary) and its page PNGs as an atlas of this project, so
// that what other tools made can be inspected and drawn by the same layout. The atlas has facts
// and pages only (as one read from a 4.3 file): the descriptor's one face as the regular face
// (its bold and italic flags become the style's name), whole-pixel advances and kerning, the
// distance field's type and spread when the descriptor has a distanceField record.

#include <string>
#include <vector>

#include "font/atlas/atlas.hpp"
#include "font/atlas/status.hpp"
#include "font/import/bmfont_descriptor.hpp"
#include "imglib/qovcppimglib4_qovimage.hpp"

namespace qov
{
namespace import
{

// Reads the descriptor at `path` and the pages it names (relative to its folder; absolute
// names and names through ".." are refused) into *out, replaced only on success.
// ok; wrong_format when the file is no BMFont descriptor; cannot_open for the descriptor or a
// page that cannot be read; corrupt for anything malformed, a page that is no PNG, or a glyph
// rectangle outside its page; no_memory. Every failure but no_memory sets *why to one line
// naming the file and the fault. Prints nothing.
atlas::status read_bmfont(const char* path, atlas::atlas* out, std::string* why);

// The atlas of descriptor d, its pages already decoded as RGBA (pages[i] for d.pages[i]).
// Statuses and *why as read_bmfont's; *pages is emptied.
atlas::status bmfont_to_atlas(const bmfont_descriptor& d, std::vector<qovimage>* pages,
                              atlas::atlas* out, std::string* why);

}  // namespace import
}  // namespace qov

#endif
