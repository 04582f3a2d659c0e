// qovatlas info: describes an atlas file (4.1, 4.2 or 4.3) as text lines or one JSON object.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "font/atlas/atlas_file.hpp"
#include "font/atlas/resolved.hpp"
#include "font/atlas/typeface_names.hpp"
#include "tools/qovatlas/cli.hpp"
#include "tools/qovatlas/commands.hpp"

namespace qov
{
namespace cli
{

namespace
{

// Used as SUB in every message this command prints.
const char* const sub = "info";

const char* const help =
    "usage: qovatlas info ATLAS [--json]\n"
    "\n"
    "Describes a 4.1, 4.2 or 4.3 atlas file: its faces, em size, glyph mode, padding, packing,\n"
    "glyph count, texture size, pages, occupancy (the share of the pages the glyph rectangles\n"
    "cover) and kerning pairs.\n"
    "\n"
    "  --json   print the same as one JSON object\n"
    "\n"
    "exit status: 0 done, 1 failed, 2 bad usage\n";

// input is the one positional argument, and json is set by --json wherever it appears.
struct info_command
{
    const char* input = nullptr;
    bool json = false;
};

// Reads the whole command line into *c; exit_done, or the status to exit with.
int read_command(int argc, char** argv, info_command* c, bool* help_asked)
{
    // Any argument starting with '-' other than the two flags and "-" is refused, and a second
    // positional is refused too.
    scanner s(argc, argv);
    while (!s.done()) {
        if (s.flag("--help") || s.flag("-h")) {
            *help_asked = true;
            return exit_done;
        }
        if (s.flag("--json")) {
            c->json = true;
            continue;
        }
        const char* arg = s.current();
        if (arg[0] == '-' && arg[1] != 0)
            return usage_error(sub, "unknown option '%s' (accepts --json and --help)", arg);
        if (c->input != nullptr)
            return usage_error(sub, "one atlas only ('%s' and '%s')", c->input, arg);
        c->input = s.positional();
    }
    if (c->input == nullptr) return usage_error(sub, "an atlas file is required");
    return exit_done;
}

// Any version other than 41 or 42 is printed as 4.3.
const char* version_name(const atlas::atlas& a)
{
    return a.version == 41 ? "4.1" : a.version == 42 ? "4.2" : "4.3";
}

// The first page's size: what a one-page atlas is, and what older readers of "texture" expect.
void first_page(const atlas::resolved& r, int32_t* width, int32_t* height)
{
    *width = r.pages.size() > 0 ? r.pages[0].width : 0;
    *height = r.pages.size() > 0 ? r.pages[0].height : 0;
}

// Any pack mode other than tight is printed as grid.
const char* pack_name(atlas::pack_mode p)
{
    return p == atlas::pack_mode::tight ? "tight" : "grid";
}

// Glyph rectangles' share of the texture, in percent.
double occupancy_percent(const atlas::atlas& a) { return 100.0 * atlas::occupancy(a); }

// Counts only the faces marked present, not every typeface slot.
long face_count(const atlas::resolved& r)
{
    long n = 0;
    for (const atlas::resolved_face& f : r.faces) n += f.present ? 1 : 0;
    return n;
}

// Sums the pairs of every face, present or not, as held in r.faces.
long kerning_pairs(const atlas::resolved& r)
{
    long n = 0;
    for (const atlas::resolved_face& f : r.faces) n += f.kerning.size();
    return n;
}

// The code points of a face whose glyphs draw in colours of their own ("U+1F600").
std::vector<std::string> colored_glyphs(const atlas::atlas& a, const atlas::resolved_face& f)
{
    std::vector<std::string> list;
    // Skips glyphs that were not rendered and those whose box colored_glyph does not accept.
    for (long g = 0; g < f.glyphs.size(); g++) {
        if (!f.glyphs[g].rendered || !atlas::colored_glyph(a, f.glyphs[g].box)) continue;
        char name[16];
        // "%04X" pads to at least four hex digits: 0x41 gives "U+0041", and 0x1F600 gives
        // "U+1F600", well within the 16 bytes.
        std::snprintf(name, sizeof name, "U+%04X", (unsigned)f.glyphs[g].code);
        list.push_back(name);
    }
    return list;
}

// "colored glyphs: 3 (U+1F600, U+1F680, U+2764)", the first few of every face in face order.
void print_colored(const atlas::atlas& a, const atlas::resolved& r)
{
    // At most this many code points are listed, while the count always covers all of them.
    const size_t shown = 8;
    std::vector<std::string> all;
    for (const atlas::resolved_face& f : r.faces) {
        // Faces without ranges contribute nothing.
        if (!f.has_ranges) continue;
        const std::vector<std::string> list = colored_glyphs(a, f);
        all.insert(all.end(), list.begin(), list.end());
    }
    // Examples of the whole line: no glyphs gives "colored glyphs: 0". Three give the count and
    // all three in parentheses. Ten give the first eight and then ", ...)".
    std::printf("colored glyphs: %zu", all.size());
    for (size_t k = 0; k < all.size() && k < shown; k++)
        std::printf("%s%s", k == 0 ? " (" : ", ", all[k].c_str());
    std::printf("%s\n", all.empty() ? "" : all.size() > shown ? ", ...)" : ")");
}

void print_text(const atlas::atlas& a, const atlas::resolved& r)
{
    std::printf("version: %s\n", version_name(a));
    std::printf("faces: %ld\n", face_count(r));
    // Loops by slot index so that typeface_name(t) names the slot. Absent slots print nothing.
    for (int32_t t = 0; t < atlas::typeface_count; t++) {
        const atlas::resolved_face& f = r.faces[t];
        if (!f.present) continue;
        // A face with an empty family and an empty style prints "(no name)" instead of ", ".
        if (f.family[0] == 0 && f.style[0] == 0)
            std::printf("face %s: (no name)\n", atlas::typeface_name(t));
        else
            std::printf("face %s: %s, %s\n", atlas::typeface_name(t), f.family, f.style);
    }
    // em64 is in 64ths of a pixel: 960 prints "15.00 px".
    std::printf("em size: %.2f px\n", r.em64 / 64.0);
    // The distance range is twice the spread, one spread on each side of the outline: spread 8
    // prints range 16.
    if (atlas::is_distance_field(r.mode))
        std::printf("mode: %s, spread %d, distance range %d\n", atlas::mode_name(r.mode),
                    r.spread, 2 * r.spread);
    else
        std::printf("mode: %s\n", atlas::mode_name(r.mode));
    if (r.mode == atlas::glyph_mode::color) print_colored(a, r);
    std::printf("padding: %d\n", r.padding);
    std::printf("packing: %s\n", pack_name(r.pack));
    // The glyph count is the number of slot boxes, not a sum over faces.
    std::printf("glyphs: %ld\n", r.slot_boxes.size());
    int32_t w = 0, h = 0;
    first_page(r, &w, &h);
    std::printf("texture: %d x %d\n", w, h);
    std::printf("pages: %ld\n", r.pages.size());
    // Page 0 is already printed as the texture line, so the list starts at page 1.
    for (long p = 1; p < r.pages.size(); p++)
        std::printf("page %ld: %d x %d\n", p, r.pages[p].width, r.pages[p].height);
    std::printf("occupancy: %.1f%%\n", occupancy_percent(a));
    std::printf("kerning pairs: %ld\n", kerning_pairs(r));
}

void print_json(const atlas::atlas& a, const atlas::resolved& r)
{
    // ordered_json keeps keys in insertion order, so the JSON fields follow the text output's
    // order.
    nlohmann::ordered_json faces = nlohmann::ordered_json::array();
    for (int32_t t = 0; t < atlas::typeface_count; t++) {
        const atlas::resolved_face& f = r.faces[t];
        if (!f.present) continue;
        faces.push_back({{"typeface", atlas::typeface_name(t)},
                         {"family", std::string(f.family)},
                         {"style", std::string(f.style)}});
        // colored_glyphs appears only in color mode and only on faces with ranges, matching the
        // text output.
        if (r.mode == atlas::glyph_mode::color && f.has_ranges)
            faces.back()["colored_glyphs"] = colored_glyphs(a, f);
    }
    nlohmann::ordered_json pages = nlohmann::ordered_json::array();
    for (long p = 0; p < r.pages.size(); p++)
        pages.push_back({{"width", r.pages[p].width},
                         {"height", r.pages[p].height},
                         {"channels", r.pages[p].channels}});
    int32_t w = 0, h = 0;
    first_page(r, &w, &h);
    // spread is always written, while distance_range is 0 outside the distance-field modes.
    const nlohmann::ordered_json j = {
        {"version", version_name(a)},
        {"faces", faces},
        {"em_px", r.em64 / 64.0},
        {"mode", atlas::mode_name(r.mode)},
        {"spread", r.spread},
        // As BMFont and JSON exports name it: the distance from 0 to 255.
        {"distance_range", atlas::is_distance_field(r.mode) ? 2 * r.spread : 0},
        {"padding", r.padding},
        {"packing", pack_name(r.pack)},
        {"glyphs", r.slot_boxes.size()},
        {"texture", {{"width", w}, {"height", h}}},
        {"pages", pages},
        {"occupancy_percent", occupancy_percent(a)},
        {"kerning_pairs", kerning_pairs(r)},
    };
    // Names come from the file: bytes that are not UTF-8 are replaced rather than refused.
    const std::string text =
        j.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    // The dump has no trailing newline, so one is added here.
    std::printf("%s\n", text.c_str());
}

}  // namespace

int run_info(int argc, char** argv)
{
    info_command c;
    bool help_asked = false;
    const int read = read_command(argc, argv, &c, &help_asked);
    if (help_asked) {
        std::fputs(help, stdout);
        return exit_done;
    }
    if (read != exit_done) return read;

    atlas::atlas a;
    const atlas::status s = atlas::load(c.input, &a);
    if (s != atlas::status::ok) return failure(sub, "%s: %s", c.input, atlas::to_string(s));
    // scratch is handed to facts_of, which sets r. Since r may point into scratch, scratch must
    // live until printing is done.
    atlas::resolved scratch;
    const atlas::resolved* r = nullptr;
    const atlas::status rs = atlas::facts_of(a, &scratch, &r);
    if (rs != atlas::status::ok) return failure(sub, "%s: %s", c.input, atlas::to_string(rs));
    if (c.json)
        print_json(a, *r);
    else
        print_text(a, *r);
    // Errors from the printf calls are not checked one by one. Flushing and testing the stream
    // catches any failure, such as a full disk or a closed pipe.
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        return failure(sub, "standard output could not be written");
    return exit_done;
}

}  // namespace cli
}  // namespace qov
