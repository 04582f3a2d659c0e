// qovatlas make: reads the options into build_options, builds the atlas and writes it.

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "font/atlas/atlas_file.hpp"
#include "font/atlas/typeface_names.hpp"
#include "font/builder/builder.hpp"
#include "font/builder/charset.hpp"
#include "font/builder/variation.hpp"
#include "font/export/export.hpp"
#include "tools/qovatlas/cli.hpp"
#include "tools/qovatlas/commands.hpp"
#include "tools/qovatlas/cmd_make_faces.hpp"
#include "tools/qovatlas/cmd_make_summary.hpp"

namespace qov
{
namespace cli
{

namespace
{

// Used as SUB in every message this command prints.
const char* const sub = "make";

const char* const help =
    "usage: qovatlas make REGULAR [--bold F] [--italic F] [--bold-italic F]\n"
    "                     [--variation AXES | --instance NAME] [--fallback F ...]\n"
    "                     [--size PT | --px N] [--charset LIST] [--ranges LIST]\n"
    "                     [--chars-file F] [--mode M] [--spread N] [--padding N]\n"
    "                     [--palette N] [--pack grid|tight] [--max-size WxH] [--max-width N]\n"
    "                     [--no-kerning] [--threads N] [--format F] [--quiet] [--json]\n"
    "                     -o OUT\n"
    "\n"
    "Renders the faces' glyphs of a character set with FreeType and packs them into an atlas.\n"
    "A face of a collection is FILE#INDEX (fonts.ttc#2). An instance of a variable font is\n"
    "FILE@NAME, a named instance, case and spaces aside (Inter.var.ttf@SemiBold), or\n"
    "FILE@TAG=VALUE,..., design coordinates of any of its axes, the others at their defaults\n"
    "(Inter.var.ttf@wght=600,slnt=-5); FILE#INDEX@... for both. --variation TAG=VALUE,... and\n"
    "--instance NAME say the same of the face named just before them:\n"
    "  qovatlas make Inter.ttf --instance SemiBold --bold Inter.ttf --variation wght=800 ...\n"
    "The atlas takes the instance as the face's style name.\n"
    "\n"
    "  --fallback F      a face for the characters none of the four faces has (an emoji font\n"
    "                    beside a text font); repeat it for more, tried in order (up to 8);\n"
    "                    their glyphs join the regular face's\n"
    "  --size PT         points at 100 dpi, 1-1000 (default 15)\n"
    "  --px N            the em in pixels, 1-2000, instead of --size\n"
    "  --charset LIST    named sets, comma-separated: ascii, latin1, latin, greek, cyrillic,\n"
    "                    hebrew, classic (default classic, unless --ranges or --chars-file)\n"
    "  --ranges LIST     code points: U+0020-U+007E,U+2026\n"
    "  --chars-file F    every character of a UTF-8 text file\n"
    "  --mode M          mono (1-bit), aa (anti-aliased, default), sdf (distance field),\n"
    "                    msdf (multi-channel distance field, RGB) or mtsdf (msdf with the\n"
    "                    true distance in alpha) or color (RGBA, straight alpha: colour\n"
    "                    bitmap and layered glyphs in their colours, other glyphs white)\n"
    "  --spread N        distance in pixels each side of the outline in sdf, msdf and\n"
    "                    mtsdf, 1-64 (default 8)\n"
    "  --padding N       transparent pixels around each glyph, 0-64 (default 1 in aa and\n"
    "                    color, else 0)\n"
    "  --palette N       color: the palette of layered colour glyphs (default 0)\n"
    "  --pack P          tight (default) or grid\n"
    "  --max-size WxH    largest texture page, W a power of two 64-65536, H 64-65536\n"
    "                    (default 4096x4096); glyphs that do not fit fill more pages\n"
    "  --max-width N     widest page alone, a power of two 64-65536\n"
    "  --no-kerning      leave kerning pairs out\n"
    "  --threads N       glyphs rendered on N threads, 1-64 (default one per processor)\n"
    "  --format F        qov (the atlas file, default), bmfont, bmfont-xml, bmfont-bin or json\n"
    "  --quiet           no summary or progress;  --json  the summary as JSON (even quiet)\n"
    "  -o OUT            the file to write (- is standard output for the atlas file; the\n"
    "                    summary then goes to standard error)\n"
    "\n"
    "exit status: 0 done, 1 failed (nothing written), 2 bad usage\n";

// What the command line asked for, beside the builder's own options.
struct make_command
{
    // Filled in place as options are read. Its size and faces are completed only at the end of
    // read_command.
    atlas::build_options build;
    // Holds the face arguments as given, including their paths for messages. apply_faces copies
    // them into build once every option has been read.
    face_args faces;
    const char* output = nullptr;
    atlas::export_format format = atlas::export_format::qov;
    bool quiet = false;
    bool json = false;
    // Set by any of --charset, --ranges or --chars-file. Without any of them, the classic set is
    // added.
    bool any_charset = false;
    // spread_given and palette_given serve only warn_about, to flag options that the chosen mode
    // ignores.
    bool spread_given = false;
    bool palette_given = false;
    int32_t size_pt = 0;  // --size and --px as given, 0 when not: made the build's em once read
    int32_t px = 0;
    const char* chars_file = nullptr;
    // Filled by charset_add_textfile and reported by warn_about as a warning, not an error.
    atlas::utf8_damage damage;  // of the chars file
};

// Always ends as a usage error (exit status 2), with the accepted values in parentheses.
int bad_value(const char* option, const char* value, const char* accepts)
{
    return usage_error(sub, "%s: bad value '%s' (%s)", option, value, accepts);
}

// The glyph mode a --mode value names; false for none the builder makes.
bool parse_mode(const char* name, atlas::glyph_mode* out)
{
    // Tries every mode numbered from mono to color and compares against mode_name. The accepted
    // spellings are therefore exactly the names mode_name prints, and the loop relies on those
    // modes being numbered without gaps.
    for (int32_t m = (int32_t)atlas::glyph_mode::mono; m <= (int32_t)atlas::glyph_mode::color;
         m++) {
        if (std::strcmp(name, atlas::mode_name((atlas::glyph_mode)m)) != 0) continue;
        *out = (atlas::glyph_mode)m;
        return true;
    }
    return false;
}

// Names the set items of a --charset list; exit_usage on an unknown name.
int add_charsets(const char* list, qovarray<uint32_t>* set)
{
    // Splits at commas. The last item uses npos as its length, so substr takes the rest of the
    // string. Example: "ascii,greek" finds the comma at 5 and takes "ascii", then starts at 6,
    // finds no comma and takes "greek". Every set is added to the same array.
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
    // Slot 0 is empty because the regular face is positional. Index t is the typeface number
    // passed to parse_face and used for build.faces.
    static const char* const face_options[4] = {nullptr, "--bold", "--italic", "--bold-italic"};
    for (int t = 1; t < 4; t++) {
        if (!s->option(face_options[t], &v, &missing)) continue;
        if (missing) return usage_error(sub, "%s needs a font file", face_options[t]);
        if (!parse_face(v, t, &m->faces, &m->build.faces[t]))
            return bad_value(face_options[t], v, face_accepts);
        return exit_done;
    }
    // take_face_option returns -1 when the argument is none of its options, and otherwise returns
    // its status, which is passed on.
    const int face = take_face_option(s, &m->faces, &m->build);
    if (face != -1) return face;
    // Each row binds an option to its range, to the field it fills and to the text shown on a bad
    // value, so the one loop below serves all of them.
    struct number_option
    {
        const char* name;
        long min, max;
        int32_t* field;
        const char* accepts;
    };
    const number_option numbers[] = {
        {"--size", 1, 1000, &m->size_pt, "points, 1-1000"},
        {"--px", 1, 2000, &m->px, "pixels, 1-2000"},
        {"--spread", 1, 64, &m->build.spread, "pixels, 1-64"},
        {"--padding", 0, 64, &m->build.padding, "pixels, 0-64"},
        {"--max-width", 64, 65536, &m->build.max_width, "a power of two, 64-65536"},
        {"--threads", 1, 64, &m->build.threads, "1-64"},
        {"--palette", 0, 65535, &m->build.palette, "a palette number, 0-65535"},
    };
    for (const number_option& n : numbers) {
        if (!s->option(n.name, &v, &missing)) continue;
        long value = 0;
        if (missing) return usage_error(sub, "%s needs a value (%s)", n.name, n.accepts);
        if (!parse_long(v, n.min, n.max, &value)) return bad_value(n.name, v, n.accepts);
        // Which option was seen is recognised by the field's address, before the value is stored.
        m->spread_given = m->spread_given || n.field == &m->build.spread;
        m->palette_given = m->palette_given || n.field == &m->build.palette;
        // value & (value - 1) is 0 only for powers of two. 128 & 127 is 0 and is accepted, while
        // 96 & 95 is 64 and is refused. The range check has already ensured at least 64.
        if (std::strcmp(n.name, "--max-width") == 0 && (value & (value - 1)) != 0)
            return bad_value(n.name, v, n.accepts);
        *n.field = (int32_t)value;
        return exit_done;
    }
    // Sets both page limits. Because options are read in order, a --max-width after --max-size
    // replaces the width, and one before it is replaced.
    if (s->option("--max-size", &v, &missing)) {
        const char* accepts = "WxH, W a power of two 64-65536, H 64-65536";
        if (missing) return usage_error(sub, "--max-size needs a value (%s)", accepts);
        long w = 0, h = 0;
        if (!parse_size(v, &w, &h) || w < 64 || w > 65536 || (w & (w - 1)) != 0 || h < 64 ||
            h > 65536)
            return bad_value("--max-size", v, accepts);
        m->build.max_width = (int32_t)w;
        m->build.max_height = (int32_t)h;
        return exit_done;
    }
    // A failure inside add_charsets is its usage error. Sets named before the bad one stay added,
    // but the command exits anyway.
    if (s->option("--charset", &v, &missing)) {
        if (missing) return usage_error(sub, "--charset needs a list of set names");
        m->any_charset = true;
        return add_charsets(v, &m->build.codepoints);
    }
    if (s->option("--ranges", &v, &missing)) {
        if (missing) return usage_error(sub, "--ranges needs a list (U+0020-U+007E,U+2026)");
        // charset_add_ranges moves bad to the failing item. It starts at v so the message always
        // has a string to show.
        const char* bad = v;
        bool surrogate = false;
        m->any_charset = true;
        if (atlas::charset_add_ranges(v, &m->build.codepoints, &bad, &surrogate))
            return exit_done;
        // Prints only up to the next comma: for "U+D800,U+0041" the message names "U+D800".
        if (surrogate)
            return usage_error(sub,
                               "--ranges: '%.*s' names a surrogate (U+D800-U+DFFF are no "
                               "characters)",
                               (int)std::strcspn(bad, ","), bad);
        return usage_error(sub,
                           "--ranges: malformed item at '%s' (U+XXXX or U+XXXX-U+YYYY, hex up "
                           "to U+10FFFF, comma-separated)",
                           bad);
    }
    // The file is read while options are parsed, so an unreadable or oversized file exits as a
    // failure (status 1), not a usage error.
    if (s->option("--chars-file", &v, &missing)) {
        if (missing) return usage_error(sub, "--chars-file needs a UTF-8 text file");
        m->any_charset = true;
        m->chars_file = v;
        const atlas::status st =
            atlas::charset_add_textfile(v, &m->build.codepoints, &m->damage);
        // Shifting right by 20 turns the byte limit into MiB.
        if (st == atlas::status::too_large)
            return failure(sub, "%s: %ld MiB or more, not a list of characters; nothing written",
                           v, atlas::max_chars_file_bytes >> 20);
        if (st != atlas::status::ok)
            return failure(sub, "%s: %s; nothing written", v, atlas::to_string(st));
        return exit_done;
    }
    if (s->option("--mode", &v, &missing)) {
        const char* const accepts = "mono, aa, sdf, msdf, mtsdf or color";
        if (missing) return usage_error(sub, "--mode needs %s", accepts);
        if (!parse_mode(v, &m->build.mode)) return bad_value("--mode", v, accepts);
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
        // A missing value is shown as an empty string in the message.
        if (missing || !atlas::parse_export_format(v, &m->format))
            return bad_value("--format", missing ? "" : v, atlas::export_format_list());
        return exit_done;
    }
    if (s->option("-o", &v, &missing) || s->option("--output", &v, &missing)) {
        if (missing || *v == 0) return usage_error(sub, "-o needs an output file");
        m->output = v;
        return exit_done;
    }
    // -1 tells read_command that the argument is none of these options, so it may be positional or
    // unknown.
    return -1;
}

// Reads the whole command line into *m; exit_done, or the status to exit with.
int read_command(int argc, char** argv, make_command* m, bool* help_asked)
{
    // Flags are tested first, then take_option, and only then the positional check. --help returns
    // at once, even after other options.
    scanner s(argc, argv);
    const char* regular = nullptr;
    while (!s.done()) {
        if (s.flag("--help") || s.flag("-h")) {
            *help_asked = true;
            return exit_done;
        }
        if (s.flag("--no-kerning")) { m->build.kerning = false; continue; }
        if (s.flag("--quiet")) { m->quiet = true; continue; }
        if (s.flag("--json")) { m->json = true; continue; }
        // arg is kept before take_option so it can be named when nothing takes it.
        const char* arg = s.current();
        const int taken = take_option(&s, m);
        if (taken == exit_done) continue;
        if (taken != -1) return taken;
        // "-" alone is taken as the regular face's name, not as an option.
        if (arg[0] == '-' && arg[1] != 0)
            return usage_error(sub, "unknown option '%s'", arg);
        if (regular != nullptr)
            return usage_error(sub, "one regular face only ('%s' and '%s')", regular, arg);
        regular = s.positional();
        // The regular face is typeface 0, parsed as soon as it is read.
        if (!parse_face(regular, 0, &m->faces, &m->build.faces[0]))
            return bad_value("REGULAR", regular, face_accepts);
    }
    if (regular == nullptr) return usage_error(sub, "a regular face is required");
    if (m->output == nullptr) return usage_error(sub, "-o OUT is required");
    // Export formats write page files beside the descriptor, which standard output cannot hold.
    if (std::strcmp(m->output, "-") == 0 && m->format != atlas::export_format::qov)
        return usage_error(sub, "-o - writes one file; the export formats write a page beside "
                                "their descriptor");
    // Both are still 0 when not given, so only giving both is refused.
    if (m->size_pt > 0 && m->px > 0)
        return usage_error(sub, "--size and --px exclude each other");
    // The one place points become pixels: the build knows only the em.
    m->build.size = m->px > 0 ? atlas::size_from_pixels(m->px)
                              : atlas::size_from_points(m->size_pt > 0 ? m->size_pt : 15);
    // Applied only after the loop, because --variation and --instance may follow the face they
    // describe.
    apply_faces(m->faces, &m->build);
    // The classic set is added only when no set option was given. With a set option, an empty
    // result stays empty and is reported by the build.
    if (!m->any_charset) atlas::charset_add_named("classic", &m->build.codepoints);
    // Runs once, after every set, range and file has been added.
    atlas::charset_normalize(&m->build.codepoints);
    return exit_done;
}

// Names the face that cannot be read, and whether its file does not even open.
int face_failure(const make_command& m, int32_t typeface)
{
    // A face number outside the source faces, such as one the builder did not set, falls back to
    // the regular face.
    if (typeface < 0 || typeface >= atlas::source_faces) typeface = 0;
    const std::string& path = m.faces.paths[typeface];
    // Opening the file separates a file that cannot be opened from one that opens but whose face
    // cannot be read.
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return failure(sub, "%s: cannot open the file; nothing written", path.c_str());
    std::fclose(f);
    return failure(sub, "%s: %s (or the face index is too large); nothing written",
                   face_name(m.faces, m.build, typeface).c_str(),
                   atlas::to_string(atlas::status::face_unreadable));
}

// A bitmap-only face without the size: the sizes it has.
int size_failure(const make_command& m, const atlas::build_report& r)
{
    // Joins the available sizes: {12, 16} gives "12, 16".
    std::string sizes;
    for (long k = 0; k < r.face_sizes.length; k++)
        sizes += (k == 0 ? "" : ", ") + std::to_string(r.face_sizes[k]);
    char asked[48];
    const atlas::build_size& size = m.build.size;
    // Names the option the size came from, by its unit, so the message repeats what was typed.
    std::snprintf(asked, sizeof asked, "%s %d",
                  size.unit == atlas::size_unit::pixels ? "--px" : "--size", (int)size.asked);
    return failure(sub, "%s has bitmaps only and none for %s; its sizes: %s px (--px N); "
                   "nothing written",
                   face_name(m.faces, m.build, r.failed_face).c_str(), asked, sizes.c_str());
}

int charset_failure(const make_command& m, const atlas::build_report& r)
{
    // The most specific cause is reported first: an empty chars file, then an empty set or one
    // with nothing missing (shown as the empty_charset text), and otherwise a set whose every
    // character is missing from every face.
    if (m.build.codepoints.length == 0 && m.chars_file != nullptr)
        return failure(sub, "%s: the file holds no character; nothing written", m.chars_file);
    if (m.build.codepoints.length == 0 || r.missing.length == 0)
        return failure(sub, "%s (control codes have no glyphs); nothing written",
                       atlas::to_string(atlas::status::empty_charset));
    return failure(sub, "no face has a glyph for any of the %ld characters asked for; nothing "
                   "written",
                   r.missing.length);
}

int wide_failure(const make_command& m, const atlas::build_report& r)
{
    const atlas::glyph_ref& g = r.wide_glyph;
    char glyph[64];
    // A glyph marked notdef has no code point, so it is named as the missing-glyph box.
    if (g.notdef) std::snprintf(glyph, sizeof glyph, "the missing-glyph box");
    else std::snprintf(glyph, sizeof glyph, "U+%04X", (unsigned)g.codepoint);
    const std::string face = face_name(m.faces, m.build, atlas::source_of(g));
    // Above 65536 no --max-size can help, so no size is suggested.
    if (r.glyph_too_tall && r.wide_glyph_height > 65536)
        return failure(sub, "%s of %s is %d pixels tall with its padding, more than any page "
                       "(--max-size up to 65536 tall); nothing written",
                       glyph, face.c_str(), (int)r.wide_glyph_height);
    // Suggests keeping the current width and raising the height to exactly the glyph's height.
    if (r.glyph_too_tall)
        return failure(sub, "%s of %s is %d pixels tall with its padding, taller than a page "
                       "(%d); it needs --max-size %dx%d; nothing written",
                       glyph, face.c_str(), (int)r.wide_glyph_height, (int)m.build.max_height,
                       (int)m.build.max_width, (int)r.wide_glyph_height);
    // The smallest power of two from 64 up that holds the width: a width of 300 goes 64, 128, 256,
    // 512 and suggests 512.
    long needs = 64;
    while (needs < r.wide_glyph_width) needs *= 2;
    // Past 65536, no allowed --max-width can hold the glyph.
    if (needs > 65536)
        return failure(sub, "%s of %s is %d pixels wide with its padding, more than any "
                       "--max-width (65536); nothing written",
                       glyph, face.c_str(), (int)r.wide_glyph_width);
    return failure(sub, "%s of %s is %d pixels wide with its padding, wider than --max-width "
                   "%d; it needs --max-width %ld; nothing written",
                   glyph, face.c_str(), (int)r.wide_glyph_width, (int)m.build.max_width, needs);
}

// The one line for a build that failed.
int build_failure(const make_command& m, atlas::status s, const atlas::build_report& r)
{
    // Each status gets its own wording. Cases that cannot say more end in the generic line.
    switch (s) {
        case atlas::status::face_unreadable: return face_failure(m, r.failed_face);
        case atlas::status::face_size_missing: return size_failure(m, r);
        case atlas::status::bad_argument:
            // bad_argument without a named face or its palette count leaves the switch and gets
            // the generic line.
            if (r.failed_face < 0 || r.palettes == 0) break;
            // An out-of-range palette is a bad command-line value, hence a usage error. With 3
            // palettes it reads "has 3 palettes (0-2)".
            return usage_error(sub, "--palette %d: %s has %d palette%s (0-%d)",
                               (int)m.build.palette,
                               face_name(m.faces, m.build, r.failed_face).c_str(),
                               (int)r.palettes, r.palettes == 1 ? "" : "s",
                               (int)r.palettes - 1);
        case atlas::status::empty_charset: return charset_failure(m, r);
        case atlas::status::glyph_too_wide: return wide_failure(m, r);
        case atlas::status::too_large:
            // least_pixels is the builder's lower bound for the texture, counted at 4 bytes a
            // pixel.
            return failure(sub, "%s: the glyphs alone cover %lld pixels or more, 4 bytes each; "
                           "nothing written",
                           atlas::to_string(s), (long long)r.least_pixels);
        case atlas::status::png_too_large:
            return failure(sub, "the texture would be %d x %d pixels or more; a PNG is at most "
                           "%d pixels a side (libpng's limit); nothing written",
                           (int)r.texture_width, (int)r.texture_height,
                           (int)atlas::most_png_side);
        default: return failure(sub, "%s; nothing written", atlas::to_string(s));
    }
    // Reached only through the break in the bad_argument case.
    return failure(sub, "%s; nothing written", atlas::to_string(s));
}

// Warnings about what the command line asked for that has no effect or was damaged.
void warn_about(const make_command& m)
{
    // Warnings only: the ignored option does not change the exit status.
    if (m.spread_given && !atlas::is_distance_field(m.build.mode))
        warning(sub, "--spread applies to --mode sdf, msdf and mtsdf only; ignored");
    if (m.palette_given && m.build.mode != atlas::glyph_mode::color)
        warning(sub, "--palette applies to --mode color only; ignored");
    // Malformed bytes were skipped while reading, and the first offset points the user at them.
    if (m.damage.bytes > 0)
        warning(sub, "%s: %ld byte%s of malformed UTF-8 skipped, the first at byte %ld",
                m.chars_file, m.damage.bytes, m.damage.bytes == 1 ? "" : "s",
                m.damage.first_offset);
}

}  // namespace

int run_make(int argc, char** argv)
{
    // The time shown in the summary covers reading, building and writing.
    const auto start = std::chrono::steady_clock::now();
    make_command m;
    bool help_asked = false;
    const int read = read_command(argc, argv, &m, &help_asked);
    if (help_asked) {
        std::fputs(help, stdout);
        return exit_done;
    }
    if (read != exit_done) return read;
    // Any status other than exit_done from check_variations becomes the exit status.
    const int checked = check_variations(m.faces, m.build);
    if (checked != exit_done) return checked;

    // Warnings come before the build, ahead of any progress or summary.
    warn_about(m);
    // Progress is drawn only when not quiet and standard error is a terminal.
    progress_display progress(!m.quiet && stderr_is_terminal());
    // The builder calls report with progress_context, so progress must outlive the build.
    m.build.progress = progress_display::report;
    m.build.progress_context = &progress;
    atlas::atlas result;
    atlas::build_report report;
    atlas::status s = atlas::build(m.build, &result, &report);
    // Runs before any failure message or summary is printed.
    progress.finish();
    if (s != atlas::status::ok) return build_failure(m, s, report);
    const bool to_stdout = std::strcmp(m.output, "-") == 0;
    atlas::write_failure failed;
    // Standard output takes only the qov file through save. read_command has already refused any
    // other format with "-".
    s = to_stdout ? atlas::save(stdout, result)
                  : atlas::export_atlas(result, m.format, m.output, &failed);
    // Only a write failure that names a path gets the message about which files were already
    // written.
    if (s == atlas::status::write_failed && !failed.path.empty())
        return write_failure_message(sub, failed);
    if (s != atlas::status::ok)
        return failure(sub, "%s: %s; nothing written", to_stdout ? "standard output" : m.output,
                       atlas::to_string(s));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The atlas may itself go to standard output: the summary then keeps to standard error.
    FILE* summary = to_stdout ? stderr : stdout;
    // --json prints the summary even with --quiet, while the text summary respects --quiet.
    if (m.json) print_summary(report, seconds, true, summary);
    else if (!m.quiet) print_summary(report, seconds, false, summary);
    return exit_done;
}

}  // namespace cli
}  // namespace qov
