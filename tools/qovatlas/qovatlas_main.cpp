// qovatlas: makes font atlases, describes them, exports them for engines and renders text.

#include <cstdio>
#include <cstring>

#include "foundation/qovatomicfile.hpp"
#include "tools/qovatlas/cli.hpp"
#include "tools/qovatlas/commands.hpp"

#ifndef QOV_VERSION
#define QOV_VERSION "unknown"
#endif

namespace
{

struct subcommand
{
    const char* name;
    int (*run)(int, char**);
    const char* summary;
};

const subcommand subcommands[] = {
    {"make", qov::cli::run_make, "build an atlas from font faces"},
    {"info", qov::cli::run_info, "describe an atlas file"},
    {"export", qov::cli::run_export, "write an atlas as BMFont or JSON for engines"},
    {"render", qov::cli::run_render, "render a text file through an atlas to PNG"},
    {"preview", qov::cli::run_preview, "write an HTML page to inspect an atlas in a browser"},
};

// On standard output when asked for, on standard error as a usage error.
void print_help(FILE* to)
{
    std::fputs("usage: qovatlas SUBCOMMAND [OPTIONS]\n"
               "       qovatlas SUBCOMMAND --help\n"
               "       qovatlas --version\n"
               "\nsubcommands:\n",
               to);
    for (const subcommand& s : subcommands) std::fprintf(to, "  %-8s %s\n", s.name, s.summary);
    std::fputs("\nexit status: 0 done, 1 failed (nothing written), 2 bad usage\n", to);
}

}  // namespace

int main(int argc, char** argv)
{
    // Ctrl-C or a kill during a write must not leave a half-written temporary beside the target.
    qov::remove_temporaries_on_signals();
    if (argc < 2) {
        print_help(stderr);
        return qov::cli::exit_usage;
    }
    const char* sub = argv[1];
    if (std::strcmp(sub, "--help") == 0 || std::strcmp(sub, "-h") == 0) {
        print_help(stdout);
        return qov::cli::exit_done;
    }
    if (std::strcmp(sub, "--version") == 0) {
        std::printf("qovatlas %s\n", QOV_VERSION);
        return qov::cli::exit_done;
    }
    for (const subcommand& s : subcommands)
        if (std::strcmp(sub, s.name) == 0) return s.run(argc - 2, argv + 2);
    std::fprintf(stderr,
                 "qovatlas: unknown subcommand '%s' (make, info, export, render or preview; see "
                 "qovatlas --help)\n",
                 sub);
    return qov::cli::exit_usage;
}
