#ifndef QOV_CLI_HPP
#define QOV_CLI_HPP

// Shared pieces of the qovatlas subcommands: exit statuses, the one-line messages on standard
// error, and option scanning.

#include "font/export/export.hpp"

namespace qov
{
namespace cli
{

const int exit_done = 0;
const int exit_failed = 1;  // the job could not be done; nothing was written
const int exit_usage = 2;   // the command line was wrong

// "qovatlas SUB: MESSAGE" and a hint at SUB --help on standard error; exit_usage.
int usage_error(const char* sub, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
// "qovatlas SUB: MESSAGE" on standard error; exit_failed. The message says why and that
// nothing was written.
int failure(const char* sub, const char* format, ...) __attribute__((format(printf, 2, 3)));
// "qovatlas SUB: warning: MESSAGE" on standard error; the job goes on.
void warning(const char* sub, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The one-line message for an export that could not write failed.path: why, and whether any
// file was changed; exit_failed.
int write_failure_message(const char* sub, const atlas::write_failure& failed);

// Walks a subcommand's arguments. Options are "--name VALUE" or "--name=VALUE"; anything not
// starting with "--" (and "-" alone) is positional.
class scanner
{
  public:
    scanner(int argc, char** argv) : argc(argc), argv(argv) {}
    bool done() const { return i >= argc; }
    const char* current() const { return argv[i]; }
    bool is_option() const;
    // Consumes the current argument when it is the flag `name`.
    bool flag(const char* name);
    // Consumes the current argument when it is option `name`, with its value in *value.
    // *missing is set when the value is absent (the option was last).
    bool option(const char* name, const char** value, bool* missing);
    // Consumes the current argument as a positional one.
    const char* positional() { return argv[i++]; }

  private:
    int argc;
    char** argv;
    int i = 0;
};

// Whole decimal number in [min, max]; false for anything else (sign, spaces, overflow).
bool parse_long(const char* text, long min, long max, long* out);
// WxH (or WXH): two whole numbers of 1 to 9 digits; false for anything else.
bool parse_size(const char* text, long* width, long* height);
// RRGGBB or RRGGBBAA (hex, optional leading '#'); alpha 255 when absent.
bool parse_color(const char* text, unsigned char rgba[4]);

// Standard error is a terminal: progress may be drawn.
bool stderr_is_terminal();

}  // namespace cli
}  // namespace qov

#endif
