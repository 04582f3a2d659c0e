#ifndef QOV_CLI_PREVIEW_PAGE_HPP
#define QOV_CLI_PREVIEW_PAGE_HPP

// The self-contained HTML page of qovatlas preview: the page's own HTML and script
// (tools/qovatlas/preview/, embedded at build time) with the atlas's facts and pages as one
// JSON value inside it.

#include <string>

#include "font/atlas/atlas.hpp"
#include "font/atlas/status.hpp"

namespace qov
{
namespace cli
{

// Where the atlas came from, shown in the page's summary.
struct preview_source
{
    std::string name;      // the file's name
    std::string format;    // "atlas 4.3", "BMFont text", ...
    bool made_here = true; // an atlas of this project: its missing code points are known
};

// The page for atlas a in *out. ok; no_memory. Pages travel as their stored channels (one
// byte each, deflated, base64), so the browser uploads exactly the stored values.
atlas::status preview_page(const atlas::atlas& a, const preview_source& source, std::string* out);

}  // namespace cli
}  // namespace qov

#endif
