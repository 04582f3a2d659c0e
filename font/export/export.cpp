// Export dispatch: names of the formats, the files an export writes and the one entry point.

#include "font/export/export.hpp"

#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "font/atlas/atlas_file.hpp"
#include "font/export/bmfont.hpp"
#include "font/export/export_files.hpp"
#include "font/export/export_model.hpp"
#include "font/export/json_layout.hpp"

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

// "dir/name.fnt" as "dir/", "name" and ".fnt"; a name that only starts with a dot has no
// extension.
struct path_parts
{
    std::string dir;
    std::string stem;
    std::string ext;
};

path_parts split_path(const std::string& path)
{
    path_parts p;
    const size_t slash = path.rfind('/');
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    p.dir = path.substr(0, start);
    const size_t dot = path.rfind('.');
    if (dot != std::string::npos && dot > start) {
        p.stem = path.substr(start, dot - start);
        p.ext = path.substr(dot);
    } else {
        p.stem = path.substr(start);
    }
    return p;
}

typedef status (*bmfont_writer)(const export_model&, const export_face&, const std::string&,
                                std::string*);

bmfont_writer writer_for(export_format format)
{
    switch (format) {
        case export_format::bmfont: return bmfont_text;
        case export_format::bmfont_xml: return bmfont_xml;
        case export_format::bmfont_bin: return bmfont_binary;
        default: return nullptr;
    }
}

// The page, then one descriptor per face (JSON: one for all), in memory.
status make_files(const atlas& a, export_format format, const std::string& path,
                  std::vector<output_file>* files)
{
    const path_parts p = split_path(path);
    export_model m;
    status s = make_export_model(a, p.stem, &m);
    if (s != status::ok) return s;
    output_file page;
    const std::string page_file = p.stem + "_0.png";
    page.path = p.dir + page_file;
    s = page_png(a, &page.bytes);
    if (s != status::ok) return s;
    files->push_back(std::move(page));
    if (format == export_format::json) {
        output_file doc;
        doc.path = path;
        s = json_layout(m, &doc.bytes);
        files->push_back(std::move(doc));
        return s;
    }
    const bmfont_writer write = writer_for(format);
    if (write == nullptr) return status::bad_argument;
    for (size_t i = 0; i < m.faces.size(); i++) {
        output_file d;
        d.path = i == 0 ? path : p.dir + p.stem + typeface_suffix(m.faces[i].typeface) + p.ext;
        s = write(m, m.faces[i], page_file, &d.bytes);
        if (s != status::ok) return s;
        files->push_back(std::move(d));
    }
    return status::ok;
}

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

const char* export_format_list() { return "qov, bmfont, bmfont-xml, bmfont-bin or json"; }

status export_atlas(const atlas& a, export_format format, const char* path,
                    write_failure* failed)
{
    if (path == nullptr || *path == 0) return status::bad_argument;
    if (format == export_format::qov) {
        errno = 0;
        const status s = save(path, a);
        if (s != status::ok && failed != nullptr) *failed = write_failure{path, errno};
        return s;
    }
    // An atlas made in memory may hold what no loaded file can: values the exports' arithmetic
    // is not meant for.
    if (validate(a) != status::ok) return status::bad_argument;
    // The standard containers and the JSON library report running out of memory by throwing.
    try {
        std::vector<output_file> files;
        const status s = make_files(a, format, path, &files);
        if (s != status::ok) return s;
        return write_all_or_none(files, failed);
    } catch (const std::bad_alloc&) {
        return status::no_memory;
    }
}

}  // namespace atlas
}  // namespace qov
