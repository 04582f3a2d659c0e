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

typedef status (*bmfont_writer)(const export_model&, const export_face&,
                                const std::vector<std::string>&, std::string*);

bmfont_writer writer_for(export_format format)
{
    switch (format) {
        case export_format::bmfont: return bmfont_text;
        case export_format::bmfont_xml: return bmfont_xml;
        case export_format::bmfont_bin: return bmfont_binary;
        default: return nullptr;
    }
}

// STEM_0.png, STEM_1.png, ...: numbers padded to one width, as the binary descriptor needs
// page names of one length (STEM_00.png ... STEM_10.png for eleven pages).
std::vector<std::string> page_names(const std::string& stem, size_t count)
{
    const int digits = (int)std::to_string(count > 0 ? count - 1 : 0).size();
    std::vector<std::string> names;
    for (size_t i = 0; i < count; i++) {
        std::string n = std::to_string(i);
        names.push_back(stem + "_" + std::string((size_t)digits - n.size(), '0') + n + ".png");
    }
    return names;
}

// The pages, then one descriptor per face (JSON: one for all), in memory. Every page image is
// as large as the largest, the one texture size a BMFont descriptor gives.
status make_files(const atlas& a, export_format format, const std::string& path,
                  std::vector<output_file>* files)
{
    const path_parts p = split_path(path);
    export_model m;
    status s = make_export_model(a, p.stem, &m);
    if (s != status::ok) return s;
    const std::vector<std::string> page_files = page_names(p.stem, m.pages.size());
    const bool json = format == export_format::json;
    for (size_t i = 0; i < page_files.size(); i++) {
        output_file page;
        page.path = p.dir + page_files[i];
        const int32_t w = json ? m.pages[i].width : m.width;
        const int32_t h = json ? m.pages[i].height : m.height;
        s = page_png(a, (long)i, w, h, &page.bytes);
        if (s != status::ok) return s;
        files->push_back(std::move(page));
    }
    if (json) {
        output_file doc;
        doc.path = path;
        s = json_layout(m, page_files, &doc.bytes);
        files->push_back(std::move(doc));
        return s;
    }
    const bmfont_writer write = writer_for(format);
    if (write == nullptr) return status::bad_argument;
    for (size_t i = 0; i < m.faces.size(); i++) {
        output_file d;
        d.path = i == 0 ? path : p.dir + p.stem + typeface_suffix(m.faces[i].typeface) + p.ext;
        s = write(m, m.faces[i], page_files, &d.bytes);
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
