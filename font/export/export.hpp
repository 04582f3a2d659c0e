#ifndef QOV_ATLAS_EXPORT_HPP
#define QOV_ATLAS_EXPORT_HPP

// Atlas exports for engines: BMFont descriptors (text, XML, binary) with PNG pages, and a JSON
// layout. Each export writes its descriptor(s) and page files all or none.

#include "font/atlas/atlas.hpp"
#include "font/atlas/status.hpp"

namespace qov
{
namespace atlas
{

enum class export_format {
    qov,         // the 4.2 atlas file itself
    bmfont,      // BMFont text descriptor (.fnt)
    bmfont_xml,  // BMFont XML descriptor
    bmfont_bin,  // BMFont binary descriptor, version 3
    json,        // JSON layout (atlas, metrics, glyphs, kerning; variants for several faces)
};

// The format named on the command line ("qov", "bmfont", "bmfont-xml", "bmfont-bin", "json");
// false for another name.
bool parse_export_format(const char* name, export_format* out);

// The accepted names, for messages: "qov, bmfont, bmfont-xml, bmfont-bin or json".
const char* export_format_list();

// Writes atlas a in the format to path (the descriptor; pages go beside it, named after it).
// All files or none: every file goes through a temporary name and is renamed only when all
// were written. write_failed, no_memory, or bad_argument for an atlas the format cannot hold.
status export_atlas(const atlas& a, export_format format, const char* path);

}  // namespace atlas
}  // namespace qov

#endif
