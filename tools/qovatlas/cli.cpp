/*
 * Writes the subcommands' one-line messages on standard error, each starting "qovatlas SUB: ", and
 * returns the matching exit status so a caller can return the call directly. usage_error and
 * failure share vprint for the prefix and the formatted text and differ only in what follows it
 * and in the status. scanner walks a subcommand's argv with an index that only moves forward as
 * arguments are consumed. The parse functions check option values and write their outputs only on
 * success.
 */
#include "tools/qovatlas/cli.hpp"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace qov
{
namespace cli
{

// failed.error holds an errno value, and 0 gives the generic reason. replaced says whether earlier
// files were already put in place, so the message says either that those stay written or that
// nothing was.
int write_failure_message(const char* sub, const atlas::write_failure& failed)
{
    const char* why = failed.error != 0 ? std::strerror(failed.error) : "write error";
    if (failed.replaced)
        return failure(sub, "%s: cannot be written (%s); the files before it were written",
                       failed.path.c_str(), why);
    return failure(sub, "%s: cannot be written (%s); nothing written", failed.path.c_str(), why);
}

// Writes no newline, so each caller ends the line itself: usage_error with the --help hint,
// failure with a bare newline.
static void vprint(const char* sub, const char* format, va_list ap)
{
    std::fprintf(stderr, "qovatlas %s: ", sub);
    std::vfprintf(stderr, format, ap);
}

int usage_error(const char* sub, const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    vprint(sub, format, ap);
    va_end(ap);
    // The hint goes on the same line as the message, so every usage error stays one line.
    std::fprintf(stderr, " (see qovatlas %s --help)\n", sub);
    return exit_usage;
}

int failure(const char* sub, const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    vprint(sub, format, ap);
    va_end(ap);
    std::fputc('\n', stderr);
    return exit_failed;
}

void warning(const char* sub, const char* format, ...)
{
    std::fprintf(stderr, "qovatlas %s: warning: ", sub);
    va_list ap;
    va_start(ap, format);
    std::vfprintf(stderr, format, ap);
    va_end(ap);
    std::fputc('\n', stderr);
}

// Only a leading "--" counts here. "-h" and "-o" are matched by callers through flag and option.
// Requires !done(). For an empty argument the first test fails, so argv[i][1] is never read.
bool scanner::is_option() const
{
    return argv[i][0] == '-' && argv[i][1] == '-';
}

bool scanner::flag(const char* name)
{
    if (std::strcmp(argv[i], name) != 0) return false;
    i++;
    return true;
}

// name must be followed by '=' or end the argument: "--format=json" yields "json", "--format="
// yields an empty value, and "--formats" is refused without consuming anything. *missing is set
// only once the prefix matches. When the option is the last argument, the call still returns true
// with a null value, so the caller can report the missing value.
bool scanner::option(const char* name, const char** value, bool* missing)
{
    const size_t n = std::strlen(name);
    if (std::strncmp(argv[i], name, n) != 0) return false;
    *missing = false;
    if (argv[i][n] == '=') {
        *value = argv[i] + n + 1;
        i++;
        return true;
    }
    if (argv[i][n] != 0) return false;
    i++;
    if (i >= argc) {
        *missing = true;
        *value = nullptr;
        return true;
    }
    *value = argv[i++];
    return true;
}

// Checking the digits first refuses what strtol would otherwise accept, such as leading spaces or
// '+'. A lone "-" is refused, and errno catches overflow. Example: "-12" with min 0 passes the
// digit check but fails the range.
bool parse_long(const char* text, long min, long max, long* out)
{
    if (text == nullptr || *text == 0) return false;
    for (const char* p = *text == '-' ? text + 1 : text; *p; p++)
        if (*p < '0' || *p > '9') return false;
    if (*text == '-' && text[1] == 0) return false;
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (errno != 0 || *end != 0 || v < min || v > max) return false;
    *out = v;
    return true;
}

// Splits at the first 'x' or 'X'. Each side is limited to 9 characters and to at most 999999999,
// so it always fits a long. "4096x4096" gives 4096 and 4096. "x64" fails because the empty width
// fails parse_long.
bool parse_size(const char* text, long* width, long* height)
{
    if (text == nullptr) return false;
    const char* x = std::strpbrk(text, "xX");
    if (x == nullptr || x - text > 9 || std::strlen(x + 1) > 9) return false;
    const std::string w(text, (size_t)(x - text));
    return parse_long(w.c_str(), 0, 999999999, width) &&
           parse_long(x + 1, 0, 999999999, height);
}

static int hexdigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads digit pairs into v and copies v to rgba only once every pair has parsed, so rgba is
// untouched on failure. Example: "#ff8000" gives {255, 128, 0, 255}.
bool parse_color(const char* text, unsigned char rgba[4])
{
    if (text == nullptr) return false;
    if (*text == '#') text++;
    const size_t n = std::strlen(text);
    if (n != 6 && n != 8) return false;
    unsigned char v[4] = {0, 0, 0, 255};
    for (size_t k = 0; k < n; k += 2) {
        const int hi = hexdigit(text[k]), lo = hexdigit(text[k + 1]);
        if (hi < 0 || lo < 0) return false;
        v[k / 2] = (unsigned char)(hi * 16 + lo);
    }
    std::memcpy(rgba, v, 4);
    return true;
}

// Descriptor 2 is standard error, and isatty returns 1 only for a terminal.
bool stderr_is_terminal() { return isatty(2) == 1; }

}  // namespace cli
}  // namespace qov
