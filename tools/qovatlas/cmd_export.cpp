// qovatlas export: reads an atlas file (4.1, 4.2 or 4.3) and writes it in an engine's format.

#include <cstdio>
#include <cstring>

#include "font/atlas/atlas_file.hpp"
#include "font/export/export.hpp"
#include "tools/qovatlas/cli.hpp"
#include "tools/qovatlas/commands.hpp"

namespace qov
{
namespace cli
{

namespace
{

// Used as SUB in every message this command prints.
const char* const sub = "export";

const char* const help =
    "usage: qovatlas export ATLAS [--format F] -o OUT\n"
    "\n"
    "Writes a 4.1, 4.2 or 4.3 atlas file as a BMFont descriptor or a JSON layout, with its\n"
    "pages as PNG files beside it (OUT's name without extension, then _0.png, _1.png, ...).\n"
    "An atlas of several faces writes one BMFont descriptor per face: OUT for the first, then\n"
    "OUT's name with -bold, -italic or -bold-italic; the JSON layout holds them all as\n"
    "variants.\n"
    "\n"
    "  --format F   qov (the 4.3 atlas file, default), bmfont (text), bmfont-xml,\n"
    "               bmfont-bin (binary, version 3) or json\n"
    "  -o OUT       the file to write; every file is written or none, and existing files are\n"
    "               replaced only once every new one is complete; - is standard output\n"
    "               (qov only: the other formats write pages beside the descriptor)\n"
    "\n"
    "exit status: 0 done, 1 failed (nothing written), 2 bad usage\n";

// With no --format, the result is the qov atlas file, under the name "qov" in messages.
struct export_command
{
    const char* input = nullptr;
    const char* output = nullptr;
    const char* format_name = "qov";
    atlas::export_format format = atlas::export_format::qov;
};

// Reads the whole command line into *c; exit_done, or the status to exit with.
int read_command(int argc, char** argv, export_command* c, bool* help_asked)
{
    // Options are tried before the positional test, and a later option of the same kind replaces
    // an earlier one. --help stops reading at once, but an error in an argument before it has
    // already returned.
    scanner s(argc, argv);
    while (!s.done()) {
        if (s.flag("--help") || s.flag("-h")) {
            *help_asked = true;
            return exit_done;
        }
        const char* v = nullptr;
        bool missing = false;
        if (s.option("--format", &v, &missing)) {
            if (missing)
                return usage_error(sub, "--format needs a value (%s)",
                                   atlas::export_format_list());
            if (!atlas::parse_export_format(v, &c->format))
                return usage_error(sub, "--format: bad value '%s' (%s)", v,
                                   atlas::export_format_list());
            // Keeps the spelling given so that messages repeat what the user wrote.
            c->format_name = v;
            continue;
        }
        if (s.option("-o", &v, &missing) || s.option("--output", &v, &missing)) {
            if (missing || *v == 0) return usage_error(sub, "-o needs an output file");
            c->output = v;
            continue;
        }
        const char* arg = s.current();
        // "-" alone is not an option, so it is taken as the atlas name.
        if (arg[0] == '-' && arg[1] != 0) return usage_error(sub, "unknown option '%s'", arg);
        if (c->input != nullptr)
            return usage_error(sub, "one atlas only ('%s' and '%s')", c->input, arg);
        c->input = s.positional();
    }
    if (c->input == nullptr) return usage_error(sub, "an atlas file is required");
    if (c->output == nullptr) return usage_error(sub, "-o OUT is required");
    // Every format other than qov writes page files beside the descriptor, which standard output
    // cannot hold.
    if (std::strcmp(c->output, "-") == 0 && c->format != atlas::export_format::qov)
        return usage_error(sub, "-o - writes one file; --format %s writes a page beside it",
                           c->format_name);
    return exit_done;
}

}  // namespace

int run_export(int argc, char** argv)
{
    export_command c;
    bool help_asked = false;
    // read is exit_done when help was asked for, so help_asked must be tested first, or the
    // command would go on without an input.
    const int read = read_command(argc, argv, &c, &help_asked);
    if (help_asked) {
        std::fputs(help, stdout);
        return exit_done;
    }
    if (read != exit_done) return read;

    atlas::atlas a;
    atlas::status s = atlas::load(c.input, &a);
    if (s != atlas::status::ok)
        return failure(sub, "%s: %s; nothing written", c.input, atlas::to_string(s));
    // Standard output skips export_atlas and writes the qov file with save, which read_command has
    // already made the only format allowed here.
    if (std::strcmp(c.output, "-") == 0) {
        s = atlas::save(stdout, a);
        if (s != atlas::status::ok)
            return failure(sub, "standard output: %s", atlas::to_string(s));
        return exit_done;
    }
    atlas::write_failure failed;
    s = atlas::export_atlas(a, c.format, c.output, &failed);
    // bad_argument from export_atlas is reported as the atlas not fitting the chosen format.
    if (s == atlas::status::bad_argument)
        return failure(sub, "%s: the atlas does not fit the %s format; nothing written",
                       c.output, c.format_name);
    // Only a write failure that names a path gets the detailed message about which files were
    // already written. Without a path it falls to the generic line below.
    if (s == atlas::status::write_failed && !failed.path.empty())
        return write_failure_message(sub, failed);
    if (s != atlas::status::ok)
        return failure(sub, "%s: %s; nothing written", c.output, atlas::to_string(s));
    return exit_done;
}

}  // namespace cli
}  // namespace qov
