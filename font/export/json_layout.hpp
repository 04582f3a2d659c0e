#ifndef QOV_ATLAS_JSON_LAYOUT_HPP
#define QOV_ATLAS_JSON_LAYOUT_HPP

// The JSON layout that distance-field text libraries read: atlas, metrics, glyphs and kerning,
// several faces as named variants. y grows downwards ("yOrigin": "top"), as in the BMFont
// descriptors: plane bounds are ems from the pen on the baseline, negative above it; atlas
// bounds are texture pixels from the top-left corner. Private to font/export.

#include <string>
#include <vector>

#include "font/atlas/status.hpp"
#include "font/export/export_model.hpp"

namespace qov
{
namespace atlas
{

// The whole document in *out. Always ok; allocation failure surfaces as std::bad_alloc for
// export_atlas to turn into no_memory.
status json_layout(const export_model& m, const std::vector<std::string>& page_files,
                   std::string* out);

}  // namespace atlas
}  // namespace qov

#endif
