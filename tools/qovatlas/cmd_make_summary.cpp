// Progress and summary of qovatlas make.

#include "tools/qovatlas/cmd_make_summary.hpp"

#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

namespace qov
{
namespace cli
{

namespace
{

const long missing_shown = 8;  // code points a plain summary lists

// At least four upper-case hex digits: 0x41 gives "U+0041" and 0x1F600 gives "U+1F600". Sixteen
// bytes hold the longest 32-bit form, "U+FFFFFFFF".
std::string codepoint_name(uint32_t c)
{
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", (unsigned)c);
    return text;
}

}  // namespace

// The one-second delay before the first draw counts from construction.
progress_display::progress_display(bool enabled)
    : enabled(enabled), start(std::chrono::steady_clock::now())
{
}

// Static, so it can be passed to the builder as a plain function with the object as context.
void progress_display::report(void* context, long done, long total)
{
    progress_display* p = static_cast<progress_display*>(context);
    if (!p->enabled) return;
    // Until something is drawn, calls within the first second are dropped; after that, every call
    // redraws.
    if (!p->drawn && std::chrono::steady_clock::now() - p->start < std::chrono::seconds(1)) return;
    p->drawn = true;
    // The '\r' returns to the start of the line, so each report overwrites the last; the flush
    // shows it at once.
    std::fprintf(stderr, "\rglyphs %ld of %ld", done, total);
    std::fflush(stderr);
}

void progress_display::finish()
{
    // A run that never drew prints nothing. The reset lets a later report start a fresh line.
    if (drawn) std::fputc('\n', stderr);
    drawn = false;
}

void print_summary(const atlas::build_report& r, double seconds, bool json, FILE* to)
{
    // occupancy is a fraction: 0.734 is shown as 73.4 %.
    const double percent = 100.0 * r.occupancy;
    const long glyphs = r.glyphs - 1;  // slot 0 is the missing-glyph box
    if (json) {
        nlohmann::json j;
        j["glyphs"] = glyphs;
        // Always true, because the glyph count above leaves the box out.
        j["missing_glyph_box"] = true;
        j["fallback_glyphs"] = r.fallback_glyphs;
        j["missing_count"] = r.missing.length;
        nlohmann::json missing = nlohmann::json::array();
        // Unlike the plain summary, the JSON lists every missing code point.
        for (long i = 0; i < r.missing.length; i++) missing.push_back(codepoint_name(r.missing[i]));
        j["missing"] = missing;
        j["texture"] = {{"width", r.texture_width}, {"height", r.texture_height}};
        j["pages"] = r.pages;
        j["occupancy"] = r.occupancy;
        j["kerning_pairs"] = r.kerning_pairs;
        j["seconds"] = seconds;
        std::fprintf(to, "%s\n", j.dump().c_str());
        return;
    }
    std::fprintf(to, "glyphs packed: %ld + the missing-glyph box", glyphs);
    if (r.fallback_glyphs > 0) std::fprintf(to, " (%ld from fallback faces)", r.fallback_glyphs);
    std::fputc('\n', to);
    std::fprintf(to, "missing: %ld code point%s", r.missing.length,
                 r.missing.length == 1 ? "" : "s");
    // With 10 missing, eight are listed, then ", ..." and ")" follow. With none, the line ends
    // after "0 code points" with no parentheses.
    for (long i = 0; i < r.missing.length && i < missing_shown; i++)
        std::fprintf(to, "%s%s", i == 0 ? " (" : ", ", codepoint_name(r.missing[i]).c_str());
    if (r.missing.length > missing_shown) std::fprintf(to, ", ...");
    std::fprintf(to, "%s\n", r.missing.length > 0 ? ")" : "");
    // With several pages, the size shown is the first page's.
    if (r.pages > 1)
        std::fprintf(to, "texture: %ld pages, the first %d x %d, %.1f %% covered by glyphs\n",
                     r.pages, r.texture_width, r.texture_height, percent);
    else
        std::fprintf(to, "texture: %d x %d, %.1f %% covered by glyphs\n", r.texture_width,
                     r.texture_height, percent);
    std::fprintf(to, "kerning pairs: %ld\n", r.kerning_pairs);
    std::fprintf(to, "time: %.3f s\n", seconds);
}

}  // namespace cli
}  // namespace qov
