// Export dispatch: names of the formats and the one entry point that picks a writer.

#include "font/export/export.hpp"

#include <cstring>

#include "font/atlas/atlas_file.hpp"

namespace qov
{
namespace atlas
{

namespace
{

struct format_name
{
    const char* name;
    export_format format;
};

const format_name format_names[] = {
    {"qov", export_format::qov},
    {"bmfont", export_format::bmfont},
    {"bmfont-xml", export_format::bmfont_xml},
    {"bmfont-bin", export_format::bmfont_bin},
    {"json", export_format::json},
};

}  // namespace

bool parse_export_format(const char* name, export_format* out)
{
    if (name == nullptr || out == nullptr) return false;
    for (const format_name& f : format_names) {
        if (std::strcmp(name, f.name) == 0) {
            *out = f.format;
            return true;
        }
    }
    return false;
}

status export_atlas(const atlas& a, export_format format, const char* path)
{
    if (path == nullptr) return status::bad_argument;
    switch (format) {
        case export_format::qov:
            return save(path, a);
        default:
            return status::bad_argument;
    }
}

}  // namespace atlas
}  // namespace qov
