// qovatlas preview: one self-contained HTML page to inspect an atlas (ours, or a BMFont
// descriptor another tool made) and try text on it in a browser.

#include <cstdio>
#include <cstring>
#include <string>

#include "font/atlas/atlas_file.hpp"
#include "font/import/bmfont_atlas.hpp"
#include "tools/qovatlas/cli.hpp"
#include "tools/qovatlas/commands.hpp"
#include "tools/qovatlas/output_file.hpp"
#include "tools/qovatlas/preview_page.hpp"

namespace qov
{
namespace cli
{

namespace
{

const char* const sub = "preview";

const char* const help =
    "usage: qovatlas preview ATLAS -o PAGE.html\n"
    "\n"
    "Writes one HTML page, texture and metrics inside it, that any browser opens from disk:\n"
    "the texture with every glyph's metrics on hover, text laid out live as qovatlas render\n"
    "lays it out and drawn with WebGL (distance fields scaled, outlined and shadowed), a\n"
    "summary, and an overlay of pen positions and line boxes.\n"
    "\n"
    "  ATLAS        an atlas file (4.1, 4.2 or 4.3) or a BMFont descriptor (text, XML or\n"
    "               binary) with its page PNGs beside it, from any tool\n"
    "  -o PAGE      the page to write; replaced only once complete\n"
    "\n"
    "exit status: 0 done, 1 failed (nothing written), 2 bad usage\n";

// Both stay null until given; read_command refuses a run that lacks either.
struct preview_command
{
    const char* input = nullptr;
    const char* output = nullptr;
};

// Arguments are taken in order, so an unknown option before --help is reported instead of the
// help. Usage errors return at once; *help_asked is set only on a successful exit.
int read_command(int argc, char** argv, preview_command* c, bool* help_asked)
{
    scanner s(argc, argv);
    while (!s.done()) {
        if (s.flag("--help") || s.flag("-h")) {
            *help_asked = true;
            return exit_done;
        }
        const char* v = nullptr;
        bool missing = false;
        // Given twice, the later -o wins.
        if (s.option("-o", &v, &missing) || s.option("--output", &v, &missing)) {
            if (missing || *v == 0) return usage_error(sub, "-o needs an output file");
            c->output = v;
            continue;
        }
        const char* arg = s.current();
        // A lone "-" is not taken as an option; it counts as the positional atlas.
        if (arg[0] == '-' && arg[1] != 0) return usage_error(sub, "unknown option '%s'", arg);
        if (c->input != nullptr)
            return usage_error(sub, "one atlas only ('%s' and '%s')", c->input, arg);
        c->input = s.positional();
    }
    // Required arguments are checked only after every argument has been read.
    if (c->input == nullptr) return usage_error(sub, "an atlas file is required");
    if (c->output == nullptr) return usage_error(sub, "-o PAGE.html is required");
    return exit_done;
}

std::string base_name(const char* path)
{
    // Only '/' separates directories here.
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

// "BMFont text", "BMFont XML" or "BMFont binary", by the descriptor's first bytes.
std::string bmfont_format(const char* path)
{
    // Zeroed so that a file that fails to open reaches the syntax check with n = 0 and is named
    // plain "BMFont".
    unsigned char head[64] = {};
    size_t n = 0;
    if (FILE* f = std::fopen(path, "rb")) {
        n = std::fread(head, 1, sizeof head, f);
        std::fclose(f);
    }
    switch (import::bmfont_syntax_of(head, n)) {
        case import::bmfont_syntax::text: return "BMFont text";
        case import::bmfont_syntax::xml: return "BMFont XML";
        case import::bmfont_syntax::binary: return "BMFont binary";
        default: return "BMFont";
    }
}

// Our atlas file, else a BMFont descriptor; exit_done with *a filled, or the failure's status.
int load_any(const char* path, atlas::atlas* a, preview_source* source)
{
    source->name = base_name(path);
    // Only wrong_format leads on to the BMFont reader; any other failure of our own format is
    // reported as-is, without trying BMFont.
    const atlas::status s = atlas::load(path, a);
    if (s == atlas::status::ok) {
        // The version's tens digit is the major part and its units digit the minor part, so 42
        // reads "atlas 4.2".
        source->format = "atlas " + std::to_string(a->version / 10) + "." +
                         std::to_string(a->version % 10);
        return exit_done;
    }
    if (s != atlas::status::wrong_format)
        return failure(sub, "%s: %s; nothing written", path, atlas::to_string(s));
    std::string why;
    const atlas::status b = import::read_bmfont(path, a, &why);
    if (b == atlas::status::wrong_format)
        return failure(sub, "%s: neither an atlas file nor a BMFont descriptor; nothing written",
                       path);
    if (b != atlas::status::ok)
        return failure(sub, "%s: %s; nothing written", path,
                       why.empty() ? atlas::to_string(b) : why.c_str());
    source->format = bmfont_format(path);
    // Left at its default for our own atlas files; only a BMFont descriptor clears it.
    source->made_here = false;
    return exit_done;
}

}  // namespace

int run_preview(int argc, char** argv)
{
    preview_command c;
    bool help_asked = false;
    const int read = read_command(argc, argv, &c, &help_asked);
    // Checked before the status, because read_command returns exit_done when help is asked.
    if (help_asked) {
        std::fputs(help, stdout);
        return exit_done;
    }
    if (read != exit_done) return read;

    atlas::atlas a;
    preview_source source;
    const int loaded = load_any(c.input, &a, &source);
    if (loaded != exit_done) return loaded;
    std::string page;
    // The whole page is built in memory first, so a failure here writes nothing.
    const atlas::status s = preview_page(a, source, &page);
    if (s != atlas::status::ok)
        return failure(sub, "cannot make the page: %s; nothing written", atlas::to_string(s));
    int error = 0;
    // An error of 0 means no errno was recorded, so a generic "write error" is shown.
    if (!write_whole_file(c.output, page.data(), page.size(), &error))
        return failure(sub, "%s: cannot be written (%s); nothing written", c.output,
                       error != 0 ? std::strerror(error) : "write error");
    return exit_done;
}

}  // namespace cli
}  // namespace qov
