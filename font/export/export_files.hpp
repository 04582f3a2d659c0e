#ifndef QOV_ATLAS_EXPORT_FILES_HPP
#define QOV_ATLAS_EXPORT_FILES_HPP

// The files an export leaves: the page image and the all-or-none write of a set of files.
// Private to font/export.

#include <string>
#include <vector>

#include "font/atlas/atlas.hpp"
#include "font/atlas/status.hpp"
#include "font/export/export.hpp"

namespace qov
{
namespace atlas
{

// One file to write: its path and its whole contents.
struct output_file
{
    std::string path;
    std::string bytes;
};

// Page p of the atlas as a PNG of width x height (at least the page's size): a one-channel
// page's pixels white with its alpha, others as they are; RGB for a three-channel page (the
// rest black, opaque), else RGBA (the rest transparent). bad_argument for a page the atlas
// lacks, a size smaller than it, or a three-channel page that is not opaque; no_memory when
// the copy or the encoder's buffer cannot be had; png_too_large for a side past libpng's
// limit; write_failed when the encoder fails.
status page_png(const atlas& a, long p, int32_t width, int32_t height, std::string* out);

// Writes every file or none, and never touches an existing file before every new one is
// complete: each file that replaces a regular file (or is new) is written in full under a
// temporary name beside it, then devices and pipes among the targets are written, and only
// then are the temporaries renamed over their targets. On a failure the temporaries are
// removed, the files already renamed in the last step stay (complete and new), and *failed
// (when not null) names the file that could not be written and why.
status write_all_or_none(const std::vector<output_file>& files, write_failure* failed);

}  // namespace atlas
}  // namespace qov

#endif
