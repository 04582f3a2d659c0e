#ifndef QOV_ATLAS_EXPORT_FILES_HPP
#define QOV_ATLAS_EXPORT_FILES_HPP

// The files an export leaves: the page image and the all-or-none write of a set of files.
// Private to font/export.

#include <string>
#include <vector>

#include "font/atlas/atlas.hpp"
#include "font/atlas/status.hpp"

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

// The texture as a PNG page: every pixel white with the texture's alpha. no_memory when the
// copy or the encoder's buffer cannot be had, write_failed when the encoder fails.
status page_png(const atlas& a, std::string* out);

// Writes every file through a temporary name beside it; renames only once all were written
// and flushed. On a failure nothing is left: temporaries are removed, and files already
// renamed in this call are removed again (a replaced older file is not brought back).
status write_all_or_none(const std::vector<output_file>& files);

}  // namespace atlas
}  // namespace qov

#endif
