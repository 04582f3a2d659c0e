// check_positions [FONT...]: our layout's pen positions against HarfBuzz's shaping of the
// same lines. For each face (default: DejaVu Sans and Serif, as fc-match finds them), aa and
// sdf atlases at 32 px, a few lines drawn at 1x, 2.5x and 4x; one row per face, mode and
// scale with the glyphs compared, the largest difference in output pixels and per glyph
// before it, and PASS or FAIL by the rule in check_positions.hpp. Exit status 1 when a row
// fails, 2 when nothing could be checked.

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "bench/check_positions.hpp"

namespace
{

// The file fc-match picks for `family`, when it is that family's own (fc-match falls back to
// any face when the family is missing).
std::string matched_file(const std::string& family)
{
    const std::string cmd = "fc-match -f '%{file}' '" + family + "' 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    if (p == nullptr) return "";
    std::string file;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p) != nullptr) file += buf;
    pclose(p);
    std::string squeezed = family;
    squeezed.erase(std::remove(squeezed.begin(), squeezed.end(), ' '), squeezed.end());
    return file.find(squeezed) != std::string::npos ? file : "";
}

std::vector<std::string> default_fonts()
{
    std::vector<std::string> fonts;
    for (const char* family : {"DejaVu Sans", "DejaVu Serif"}) {
        const std::string f = matched_file(family);
        if (!f.empty()) fonts.push_back(f);
    }
    return fonts;
}

// All sample lines of one atlas at one size, as one row.
poscheck::line_check check_row(const std::string& font, const qov::atlas::atlas& a, float size)
{
    poscheck::line_check row;
    for (const char* text : poscheck::sample_lines) {
        const poscheck::line_check c = poscheck::check_line(font, a, text, size);
        row.compared += c.compared;
        row.worst = std::max(row.worst, c.worst);
        row.worst_per_glyph = std::max(row.worst_per_glyph, c.worst_per_glyph);
        row.faults.insert(row.faults.end(), c.faults.begin(), c.faults.end());
    }
    return row;
}

std::string file_name(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

// Prints the row, and its faults on stderr; true when it passes.
bool print_row(const std::string& font, const char* mode, double scale,
               const poscheck::line_check& row)
{
    const bool pass = row.faults.empty() && row.compared > 0;
    std::printf("%-24s %-4s %5.1fx %7ld %10.4f %10.4f  %s\n", file_name(font).c_str(), mode, scale,
                row.compared, row.worst, row.worst_per_glyph, pass ? "PASS" : "FAIL");
    for (const std::string& f : row.faults) std::fprintf(stderr, "  %s\n", f.c_str());
    return pass;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> fonts(argv + 1, argv + argc);
    if (fonts.empty()) fonts = default_fonts();
    if (fonts.empty()) {
        std::fprintf(stderr, "check_positions: no font given and fc-match finds no DejaVu face\n");
        return 2;
    }
    const std::vector<std::string> lines(std::begin(poscheck::sample_lines),
                                         std::end(poscheck::sample_lines));
    const struct { qov::atlas::glyph_mode mode; const char* name; } modes[] = {
        {qov::atlas::glyph_mode::aa, "aa"}, {qov::atlas::glyph_mode::sdf, "sdf"}};
    std::printf("%-24s %-4s %6s %7s %10s %10s  %s\n", "font", "mode", "scale", "glyphs",
                "worst px", "per glyph", "result");
    bool all_pass = true;
    for (const std::string& font : fonts) {
        for (const auto& m : modes) {
            qov::atlas::atlas a;
            if (!poscheck::build_atlas(font, m.mode, lines, &a)) {
                std::printf("%-24s %-4s no %d px atlas  FAIL\n", file_name(font).c_str(),
                            m.name, poscheck::atlas_px);
                all_pass = false;
                continue;
            }
            for (double scale : {1.0, 2.5, 4.0}) {
                const float size = (float)(scale * poscheck::atlas_px);
                all_pass = print_row(font, m.name, scale, check_row(font, a, size)) && all_pass;
            }
        }
    }
    return all_pass ? 0 : 1;
}
