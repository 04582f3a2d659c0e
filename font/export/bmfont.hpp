#ifndef QOV_ATLAS_BMFONT_HPP
#define QOV_ATLAS_BMFONT_HPP

// BMFont descriptors of one face: text, XML and binary (version 3). Fields in the order the
// format's own tool writes them, which is what the strictest readers expect (lineHeight and
// base first in common, pages fifth). Private to font/export.

#include <string>
#include <vector>

#include "font/atlas/status.hpp"
#include "font/export/export_model.hpp"

namespace qov
{
namespace atlas
{

// The face's descriptor naming page_files (relative to the descriptor; page_files[p] is page
// p, all of one length for the binary variant) in *out. The text and XML writers always
// succeed; the binary one returns bad_argument when a number does not fit its field (texture
// over 65535 pixels, more than 256 pages, padding over 127, offsets or kerning outside int16).
status bmfont_text(const export_model& m, const export_face& f,
                   const std::vector<std::string>& page_files, std::string* out);
status bmfont_xml(const export_model& m, const export_face& f,
                  const std::vector<std::string>& page_files, std::string* out);
status bmfont_binary(const export_model& m, const export_face& f,
                     const std::vector<std::string>& page_files, std::string* out);

// The header numbers shared by the three variants.
struct bmfont_header
{
    int32_t size = 1;  // the em in whole pixels, at least 1
    bool bold = false;
    bool italic = false;
    bool smooth = false;  // anti-aliased or distance-field glyphs
    int32_t padding = 0;
    int32_t line_height = 0;
    int32_t base = 0;
    // What each page channel holds, as BMFont counts: 0 the glyph, 4 one. One-channel pages
    // have the glyph in alpha on white; multi-channel pages hold the glyph's distances in
    // every channel, written as msdf-bmfont-xml writes them (all 0).
    int32_t alpha_chnl = 0;
    int32_t red_chnl = 4;
    int32_t green_chnl = 4;
    int32_t blue_chnl = 4;
};
bmfont_header make_bmfont_header(const export_model& m, const export_face& f);

// Kerning in whole pixels (halves away from zero); pairs that round to 0 are left out.
struct bmfont_kern
{
    uint32_t first = 0;
    uint32_t second = 0;
    int32_t amount = 0;
};
std::vector<bmfont_kern> bmfont_kerning(const export_face& f);

}  // namespace atlas
}  // namespace qov

#endif
