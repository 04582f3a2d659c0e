#ifndef QOV_ATLAS_EXPORT_HPP
#define QOV_ATLAS_EXPORT_HPP

// Atlas exports for engines: BMFont descriptors (text, XML, binary) with PNG pages, and a JSON
// layout. Each export writes its descriptor(s) and page files all or none.

#include <string>

#include "font/atlas/atlas.hpp"
#include "font/atlas/status.hpp"

namespace qov
{
namespace atlas
{

enum class export_format {
    qov,         // the atlas file itself (4.3)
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

// The file an export could not write and why (an errno value, 0 when unknown). replaced is set
// when other targets had already been written (a device, or a rename that failed after every
// check passed); otherwise no existing file was touched.
struct write_failure
{
    std::string path;
    int error = 0;
    bool replaced = false;
};

// Writes atlas a in the format to path (the descriptor; pages go beside it, named after it).
// All files or none, and no existing file is touched before every new one is complete (see
// write rules in foundation/qovatomicfile.hpp: links are followed, devices written in place).
// write_failed (with *failed, when not null, naming the file that could not be written),
// no_memory, or bad_argument for an atlas the format cannot hold or that fails validate().
status export_atlas(const atlas& a, export_format format, const char* path,
                    write_failure* failed = nullptr);

}  // namespace atlas
}  // namespace qov

#endif
