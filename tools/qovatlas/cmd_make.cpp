// qovatlas make: reads the options into build_options, builds the atlas and writes it.

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "font/atlas/atlas_file.hpp"
#include "font/builder/builder.hpp"
#include "font/builder/charset.hpp"
#include "font/export/export.hpp"
#include "tools/qovatlas/cli.hpp"
#include "tools/qovatlas/commands.hpp"
#include "tools/qovatlas/cmd_make_summary.hpp"

namespace qov
{
namespace cli
{

namespace
{

const char* const sub = "make";

const char* const help =
    "usage: qovatlas make REGULAR [--bold F] [--italic F] [--bold-italic F]\n"
    "                     [--size PT | --px N] [--charset LIST] [--ranges LIST]\n"
    "                     [--chars-file F] [--mode mono|aa|sdf] [--spread N] [--padding N]\n"
    "                     [--pack grid|tight] [--max-width N] [--no-kerning]\n"
    "                     [--format F] [--quiet] [--json] -o OUT\n"
    "\n"
    "Renders the faces' glyphs of a character set with FreeType and packs them into an atlas.\n"
    "A face of a collection is FILE#INDEX (fonts.ttc#2).\n"
    "\n"
    "  --size PT         points at 100 dpi, 1-1000 (default 15)\n"
    "  --px N            the em in pixels, 1-2000, instead of --size\n"
    "  --charset LIST    named sets, comma-separated: ascii, latin1, latin, greek, cyrillic,\n"
    "                    hebrew, classic (default classic, unless --ranges or --chars-file)\n"
    "  --ranges LIST     code points: U+0020-U+007E,U+2026\n"
    "  --chars-file F    every character of a UTF-8 text file\n"
    "  --mode M          mono (1-bit), aa (anti-aliased, default) or sdf (distance field)\n"
    "  --spread N        sdf distance range in pixels, 1-64 (default 8)\n"
    "  --padding N       transparent pixels around each glyph, 0-64 (default 1 in aa, else 0)\n"
    "  --pack P          tight (default) or grid\n"
    "  --max-width N     widest texture, a power of two 64-65536 (default 4096)\n"
    "  --no-kerning      leave kerning pairs out\n"
    "  --format F        qov (the atlas file, default), bmfont, bmfont-xml, bmfont-bin or json\n"
    "  --quiet           no summary;  --json  the summary as JSON\n"
    "\n"
    "exit status: 0 done, 1 failed (nothing written), 2 bad usage\n";

// What the command line asked for, beside the builder's own options.
struct make_command
{
    atlas::build_options build;
    std::string face_paths[4];
    const char* output = nullptr;
    atlas::export_format format = atlas::export_format::qov;
    bool quiet = false;
    bool json = false;
    bool any_charset = false;
};

// "file#N": the face index after the last '#' when it is a number; else the whole path.
bool parse_face(const char* text, std::string* path, atlas::face_spec* spec)
{
    const char* hash = std::strrchr(text, '#');
    long index = 0;
    if (hash != nullptr && hash[1] != 0 && parse_long(hash + 1, 0, 65535, &index)) {
        path->assign(text, (size_t)(hash - text));
    } else {
        path->assign(text);
        index = 0;
    }
    if (path->empty()) return false;
    spec->index = (int32_t)index;
    return true;
}

int bad_value(const char* option, const char* value, const char* accepts)
{
    return usage_error(sub, "%s: bad value '%s' (%s)", option, value, accepts);
}

// Names the set items of a --charset list; exit_usage on an unknown name.
int add_charsets(const char* list, qovarray<uint32_t>* set)
{
    std::string all(list);
    size_t start = 0;
    for (;;) {
        const size_t comma = all.find(',', start);
        const size_t length = comma == std::string::npos ? comma : comma - start;
        const std::string name = all.substr(start, length);
        if (!atlas::charset_add_named(name.c_str(), set))
            return usage_error(sub,
                               "--charset: unknown set '%s' (ascii, latin1, latin, greek, "
                               "cyrillic, hebrew or classic)",
                               name.c_str());
        if (comma == std::string::npos) return exit_done;
        start = comma + 1;
    }
}

// One option with a value at the scanner; exit_done when it was taken, -1 when not this one.
int take_option(scanner* s, make_command* m)
{
    const char* v = nullptr;
    bool missing = false;
    static const char* const face_options[4] = {nullptr, "--bold", "--italic", "--bold-italic"};
    for (int t = 1; t < 4; t++) {
        if (!s->option(face_options[t], &v, &missing)) continue;
        if (missing) return usage_error(sub, "%s needs a font file", face_options[t]);
        if (!parse_face(v, &m->face_paths[t], &m->build.faces[t]))
            return bad_value(face_options[t], v, "a font file, FILE#INDEX for a collection");
        return exit_done;
    }
    struct number_option
    {
        const char* name;
        long min, max;
        int32_t* field;
        const char* accepts;
    };
    const number_option numbers[] = {
        {"--size", 1, 1000, &m->build.size_pt, "points, 1-1000"},
        {"--px", 1, 2000, &m->build.px, "pixels, 1-2000"},
        {"--spread", 1, 64, &m->build.spread, "pixels, 1-64"},
        {"--padding", 0, 64, &m->build.padding, "pixels, 0-64"},
        {"--max-width", 64, 65536, &m->build.max_width, "a power of two, 64-65536"},
    };
    for (const number_option& n : numbers) {
        if (!s->option(n.name, &v, &missing)) continue;
        long value = 0;
        if (missing) return usage_error(sub, "%s needs a value (%s)", n.name, n.accepts);
        if (!parse_long(v, n.min, n.max, &value)) return bad_value(n.name, v, n.accepts);
        if (std::strcmp(n.name, "--max-width") == 0 && (value & (value - 1)) != 0)
            return bad_value(n.name, v, n.accepts);
        *n.field = (int32_t)value;
        return exit_done;
    }
    if (s->option("--charset", &v, &missing)) {
        if (missing) return usage_error(sub, "--charset needs a list of set names");
        m->any_charset = true;
        return add_charsets(v, &m->build.codepoints);
    }
    if (s->option("--ranges", &v, &missing)) {
        if (missing) return usage_error(sub, "--ranges needs a list (U+0020-U+007E,U+2026)");
        const char* bad = v;
        m->any_charset = true;
        if (!atlas::charset_add_ranges(v, &m->build.codepoints, &bad))
            return usage_error(sub,
                               "--ranges: malformed item at '%s' (U+XXXX or U+XXXX-U+YYYY, "
                               "hex up to U+10FFFF, comma-separated)",
                               bad);
        return exit_done;
    }
    if (s->option("--chars-file", &v, &missing)) {
        if (missing) return usage_error(sub, "--chars-file needs a UTF-8 text file");
        m->any_charset = true;
        const atlas::status st = atlas::charset_add_textfile(v, &m->build.codepoints);
        if (st != atlas::status::ok)
            return failure(sub, "%s: %s; nothing written", v, atlas::to_string(st));
        return exit_done;
    }
    if (s->option("--mode", &v, &missing)) {
        if (missing) return usage_error(sub, "--mode needs mono, aa or sdf");
        if (std::strcmp(v, "mono") == 0) m->build.mode = atlas::glyph_mode::mono;
        else if (std::strcmp(v, "aa") == 0) m->build.mode = atlas::glyph_mode::aa;
        else if (std::strcmp(v, "sdf") == 0) m->build.mode = atlas::glyph_mode::sdf;
        else return bad_value("--mode", v, "mono, aa or sdf");
        return exit_done;
    }
    if (s->option("--pack", &v, &missing)) {
        if (missing) return usage_error(sub, "--pack needs grid or tight");
        if (std::strcmp(v, "grid") == 0) m->build.pack = atlas::pack_mode::grid;
        else if (std::strcmp(v, "tight") == 0) m->build.pack = atlas::pack_mode::tight;
        else return bad_value("--pack", v, "grid or tight");
        return exit_done;
    }
    if (s->option("--format", &v, &missing)) {
        if (missing || !atlas::parse_export_format(v, &m->format))
            return bad_value("--format", missing ? "" : v, atlas::export_format_list());
        return exit_done;
    }
    if (s->option("-o", &v, &missing) || s->option("--output", &v, &missing)) {
        if (missing || *v == 0) return usage_error(sub, "-o needs an output file");
        m->output = v;
        return exit_done;
    }
    return -1;
}

// Reads the whole command line into *m; exit_done, or the status to exit with.
int read_command(int argc, char** argv, make_command* m, bool* help_asked)
{
    scanner s(argc, argv);
    bool size_given = false;
    const char* regular = nullptr;
    while (!s.done()) {
        if (s.flag("--help") || s.flag("-h")) {
            *help_asked = true;
            return exit_done;
        }
        if (s.flag("--no-kerning")) { m->build.kerning = false; continue; }
        if (s.flag("--quiet")) { m->quiet = true; continue; }
        if (s.flag("--json")) { m->json = true; continue; }
        const char* arg = s.current();
        if (std::strncmp(arg, "--size", 6) == 0) size_given = true;
        const int taken = take_option(&s, m);
        if (taken == exit_done) continue;
        if (taken != -1) return taken;
        if (arg[0] == '-' && arg[1] != 0)
            return usage_error(sub, "unknown option '%s'", arg);
        if (regular != nullptr)
            return usage_error(sub, "one regular face only ('%s' and '%s')", regular, arg);
        regular = s.positional();
        if (!parse_face(regular, &m->face_paths[0], &m->build.faces[0]))
            return bad_value("REGULAR", regular, "a font file, FILE#INDEX for a collection");
    }
    if (regular == nullptr) return usage_error(sub, "a regular face is required");
    if (m->output == nullptr) return usage_error(sub, "-o OUT is required");
    if (size_given && m->build.px > 0)
        return usage_error(sub, "--size and --px exclude each other");
    for (int t = 0; t < 4; t++)
        if (!m->face_paths[t].empty()) m->build.faces[t].path = m->face_paths[t].c_str();
    if (!m->any_charset) atlas::charset_add_named("classic", &m->build.codepoints);
    atlas::charset_normalize(&m->build.codepoints);
    return exit_done;
}

// Names the face that cannot be read: the first whose file does not open, else all of them.
int face_failure(const make_command& m)
{
    std::string all;
    for (const std::string& path : m.face_paths) {
        if (path.empty()) continue;
        FILE* f = std::fopen(path.c_str(), "rb");
        if (f == nullptr)
            return failure(sub, "%s: cannot open the file; nothing written", path.c_str());
        std::fclose(f);
        all += (all.empty() ? "" : ", ") + path;
    }
    return failure(sub, "%s: %s (or the face index is too large); nothing written", all.c_str(),
                   atlas::to_string(atlas::status::face_unreadable));
}

}  // namespace

int run_make(int argc, char** argv)
{
    const auto start = std::chrono::steady_clock::now();
    make_command m;
    bool help_asked = false;
    const int read = read_command(argc, argv, &m, &help_asked);
    if (help_asked) {
        std::fputs(help, stdout);
        return exit_done;
    }
    if (read != exit_done) return read;

    progress_display progress(!m.quiet && stderr_is_terminal());
    m.build.progress = progress_display::report;
    m.build.progress_context = &progress;
    atlas::atlas result;
    atlas::build_report report;
    atlas::status s = atlas::build(m.build, &result, &report);
    progress.finish();
    if (s == atlas::status::face_unreadable) return face_failure(m);
    if (s != atlas::status::ok) return failure(sub, "%s; nothing written", atlas::to_string(s));
    s = m.format == atlas::export_format::qov ? atlas::save(m.output, result)
                                              : atlas::export_atlas(result, m.format, m.output);
    if (s != atlas::status::ok)
        return failure(sub, "%s: %s; nothing written", m.output, atlas::to_string(s));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!m.quiet) print_summary(report, seconds, m.json);
    return exit_done;
}

}  // namespace cli
}  // namespace qov
