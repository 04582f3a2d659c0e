// qovatlas render: a text file laid out through an atlas and composited into a PNG image.

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <png.h>

#include "font/atlas/atlas_file.hpp"
#include "font/atlas/resolved.hpp"
#include "font/atlas/typeface_names.hpp"
#include "font/text/layout.hpp"
#include "font/text/raster.hpp"
#include "tools/qovatlas/cli.hpp"
#include "tools/qovatlas/commands.hpp"
#include "tools/qovatlas/render_png.hpp"

namespace qov
{
namespace cli
{

namespace
{

// Prefixed to every usage error, failure and warning this command prints.
const char* const sub = "render";

// Filled by parse_args; layout and raster keep their own defaults unless an option sets them.
struct render_args
{
    const char* atlas_path = nullptr;
    const char* text_path = nullptr;  // "-": standard input
    const char* out_path = nullptr;
    text::layout_options layout;
    text::raster_options raster;
};

void print_help()
{
    // Printed to standard output, and the command then exits 0 without loading anything.
    std::puts(
        "usage: qovatlas render ATLAS TEXTFILE -o OUT.png [options]\n"
        "Lays out TEXTFILE (UTF-8; - reads standard input) with the atlas and writes the image:\n"
        "the text's line boxes plus the margin, white text on transparent by default.\n"
        "\n"
        "  --px N              em size in pixels (default: the atlas's own)\n"
        "  --width N           wrap lines at N pixels and align within them\n"
        "  --align A           left, center or right (default left)\n"
        "  --face NAME         regular (or normal), bold, italic or bold-italic (default regular)\n"
        "  --color RRGGBB[AA]  text colour (default FFFFFF)\n"
        "  --background RRGGBB[AA]  background (default 00000000, transparent)\n"
        "  --margin N          pixels around the text (default 0)\n"
        "  --no-kerning        ignore the atlas's kerning pairs\n"
        "\n"
        "exit status: 0 done, 1 failed (nothing written), 2 bad usage");
}

// One option with a value; 0 when `name` is not the current argument, 1 when read, or the
// usage error's exit status.
int read_value(scanner& s, const char* name, const char** value)
{
    // The scanner sets missing when the option is the last argument and has no value after it.
    bool missing = false;
    if (!s.option(name, value, &missing)) return 0;
    if (missing) return usage_error(sub, "%s needs a value", name);
    return 1;
}

// A whole number of pixels in [min, max], as read_value.
int read_pixels(scanner& s, const char* name, long min, long max, long* n)
{
    const char* v = nullptr;
    const int r = read_value(s, name, &v);
    if (r != 1) return r;
    // The bounds are inclusive: with min 1, "--px 0" is a usage error, while "--margin 0" passes
    // because its min is 0.
    if (!parse_long(v, min, max, n))
        return usage_error(sub, "%s: expected whole pixels from %ld to %ld, got '%s'", name, min,
                           max, v);
    return 1;
}

// Tries each option with a value in turn. read_pixels and read_value return 0 when the current
// argument is not theirs, so the chain falls through to the next test. A non-zero r other than 1
// is already a usage error's status. Returns exit_done once one option has been consumed.
int parse_option(scanner& s, render_args* a)
{
    const char* v = nullptr;
    int r = 0;
    long n = 0;
    if ((r = read_pixels(s, "--px", 1, 100000, &n)) != 0) {
        if (r != 1) return r;
        // Every accepted value is below 2^24, so the conversion to float is exact (1000000 stays
        // 1000000.0f).
        a->layout.size_px = (float)n;
    } else if ((r = read_pixels(s, "--width", 1, 1000000, &n)) != 0) {
        if (r != 1) return r;
        a->layout.width = (float)n;
    } else if ((r = read_pixels(s, "--margin", 0, 100000, &n)) != 0) {
        if (r != 1) return r;
        a->raster.margin = (int32_t)n;
    } else if ((r = read_value(s, "--align", &v)) != 0) {
        if (r != 1) return r;
        if (std::strcmp(v, "left") == 0) a->layout.alignment = text::align::left;
        else if (std::strcmp(v, "center") == 0) a->layout.alignment = text::align::center;
        else if (std::strcmp(v, "right") == 0) a->layout.alignment = text::align::right;
        else return usage_error(sub, "--align: expected left, center or right, got '%s'", v);
    } else if ((r = read_value(s, "--face", &v)) != 0) {
        if (r != 1) return r;
        // On success, typeface_from_name writes the typeface into the layout options.
        if (!atlas::typeface_from_name(v, &a->layout.typeface))
            return usage_error(
                sub, "--face: expected regular, bold, italic or bold-italic, got '%s'", v);
    } else if ((r = read_value(s, "--color", &v)) != 0) {
        if (r != 1) return r;
        if (!parse_color(v, a->raster.color))
            return usage_error(sub, "--color: expected RRGGBB or RRGGBBAA in hex, got '%s'", v);
    } else if ((r = read_value(s, "--background", &v)) != 0) {
        if (r != 1) return r;
        if (!parse_color(v, a->raster.background))
            return usage_error(sub, "--background: expected RRGGBB or RRGGBBAA in hex, got '%s'",
                               v);
    } else if ((r = read_value(s, "--output", &v)) != 0) {
        if (r != 1) return r;
        a->out_path = v;
    } else if (s.flag("--no-kerning")) {
        a->layout.kerning = false;
    } else {
        // current() is the argument that matched none of the options above.
        return usage_error(sub, "unknown option '%s'", s.current());
    }
    return exit_done;
}

// Reads the command line into *a; exit_done, or the usage error's status. *help when asked.
int parse_args(int argc, char** argv, render_args* a, bool* help)
{
    // Walks argv, which starts after the subcommand's own name.
    scanner s(argc, argv);
    const char* positional[2] = {nullptr, nullptr};
    int npos = 0;
    while (!s.done()) {
        // Help is seen only when the scan reaches it, so an earlier bad argument returns its usage
        // error first.
        if (s.flag("--help") || s.flag("-h")) {
            *help = true;
            return exit_done;
        }
        if (s.flag("-o")) {
            // Catches "-o" as the last argument, before positional() is asked for a value that is
            // not there.
            if (s.done()) return usage_error(sub, "-o needs a value");
            // Takes the next argument as the path even when it begins with '-'. "-o -" reaches
            // write_whole_file, which sends "-" to standard output.
            a->out_path = s.positional();
        } else if (s.is_option()) {
            const int r = parse_option(s, a);
            if (r != exit_done) return r;
        } else {
            const char* p = s.positional();
            // Only ATLAS and TEXTFILE are positional; a third one is rejected.
            if (npos == 2) return usage_error(sub, "unexpected argument '%s'", p);
            positional[npos++] = p;
        }
    }
    if (npos < 2) return usage_error(sub, "expected ATLAS TEXTFILE -o OUT.png");
    // An explicit empty path, as in -o "", is also rejected.
    if (a->out_path == nullptr || *a->out_path == 0)
        return usage_error(sub, "expected -o OUT.png, the image to write");
    a->atlas_path = positional[0];
    a->text_path = positional[1];
    return exit_done;
}

// The whole of a stream into *text; false on a read error or when memory runs out.
// The longest text read: an endless stream such as /dev/zero stops here rather than filling
// memory.
const long max_text_bytes = 256L << 20;

// Reads the whole stream; false on a read error, when memory runs out, or (with *too_long)
// at max_text_bytes.
bool read_all(FILE* f, qovarray<char>* text, bool* too_long)
{
    // n counts the bytes read so far. The buffer starts at 64 KiB and doubles: after 12 doublings
    // it reaches 256 MiB, exactly max_text_bytes.
    long n = 0;
    *too_long = false;
    if (text->resize(1 << 16) != qovarray_success) return false;
    for (;;) {
        // Checked before the next read. A stream of exactly 256 MiB therefore counts as too long,
        // which matches the "or more" of the message.
        if (n == max_text_bytes) {
            *too_long = true;
            return false;
        }
        // The buffer grows only when it is full, by doubling its length.
        if (n == text->length && text->resize(2 * text->length) != qovarray_success) return false;
        // Asks for all the space left in the buffer. A short read does not end the loop; only a
        // read that returns nothing does.
        const size_t got = std::fread(text->data + n, 1, (size_t)(text->length - n), f);
        n += (long)got;
        // fread returns 0 both at end of file and on an error; ferror below tells the two apart.
        if (got == 0) break;
    }
    const bool ok = std::ferror(f) == 0;
    // Trims the length to the bytes actually read. No terminating zero is added, because layout is
    // given the data and the length.
    text->length = n;
    return ok;
}

int read_text(const char* path, qovarray<char>* text)
{
    // "-" names standard input, which is read but never closed here.
    const bool stdin_text = std::strcmp(path, "-") == 0;
    // Binary mode, so the UTF-8 bytes arrive unchanged on every platform.
    FILE* f = stdin_text ? stdin : std::fopen(path, "rb");
    if (f == nullptr)
        return failure(sub, "cannot open text '%s': %s; nothing written", path,
                       std::strerror(errno));
    bool too_long = false;
    const bool ok = read_all(f, text, &too_long);
    // Closed before any error is reported, so the file is released on every path.
    if (!stdin_text) std::fclose(f);
    if (too_long)
        return failure(sub, "text '%s' is %ld MiB or more, more than is rendered; nothing written",
                       path, max_text_bytes >> 20);
    if (!ok) return failure(sub, "cannot read text '%s'; nothing written", path);
    return exit_done;
}

// The layout draws this typeface's own glyphs (else it falls back to regular's).
bool has_face(const atlas::atlas& a, int32_t typeface)
{
    // facts_of may use scratch as storage for facts, so facts is read only while scratch is still
    // in scope.
    atlas::resolved scratch;
    const atlas::resolved* facts = nullptr;
    // When facts_of fails, this returns false, and run_render warns that the regular face is used.
    return atlas::facts_of(a, &scratch, &facts) == atlas::status::ok &&
           facts->faces[typeface].has_ranges;
}

}  // namespace

int run_render(int argc, char** argv)
{
    render_args args;
    bool help = false;
    // help is set only on a successful scan, so it is checked first and wins over parsed.
    const int parsed = parse_args(argc, argv, &args, &help);
    if (help) {
        print_help();
        return exit_done;
    }
    if (parsed != exit_done) return parsed;

    atlas::atlas a;
    // The atlas is loaded before the text is read, so a bad atlas fails without consuming standard
    // input.
    atlas::status s = atlas::load(args.atlas_path, &a);
    if (s != atlas::status::ok)
        return failure(sub, "cannot load atlas '%s': %s; nothing written", args.atlas_path,
                       atlas::to_string(s));
    // Not fatal: the render continues with the regular face's glyphs.
    if (!has_face(a, args.layout.typeface))
        warning(sub, "the atlas has no %s face; the regular face is used",
                atlas::typeface_name(args.layout.typeface));
    qovarray<char> text;
    const int r = read_text(args.text_path, &text);
    if (r != exit_done) return r;

    text::layout_result laid;
    s = text::layout(text.data, (size_t)text.length, a, args.layout, &laid);
    if (s != atlas::status::ok)
        return failure(sub, "cannot lay out the text: %s; nothing written", atlas::to_string(s));
    // The text is not used after layout; it is emptied before the image is sized and allocated.
    text.resize(0);
    int32_t w = 0, h = 0;
    // Includes the margin on each side. Empty text with margin 0 gives 0 x 0, which the next test
    // turns into the "empty" failure.
    s = text::image_size(laid, args.raster.margin, &w, &h);
    if (s == atlas::status::too_large)
        return failure(sub, "the image would take 2^31 bytes or more; nothing written");
    if (s != atlas::status::ok || w == 0 || h == 0)
        return failure(sub, "the image would be empty (%d x %d pixels); nothing written", w, h);
    // libpng refuses wider or taller images: say so before the work, not as a failed write.
    if (w > PNG_USER_WIDTH_MAX || h > PNG_USER_HEIGHT_MAX)
        return failure(sub, "the image would be %d x %d pixels; a PNG is at most %d x %d "
                       "(libpng's limit); nothing written",
                       w, h, PNG_USER_WIDTH_MAX, PNG_USER_HEIGHT_MAX);

    qovimage image;
    s = text::render(laid, a, args.raster, &image);
    if (s != atlas::status::ok)
        return failure(sub, "cannot render: %s; nothing written", atlas::to_string(s));
    // The laid-out glyphs are not used after render; they are emptied before encoding.
    laid.glyphs.resize(0);
    int error = 0;
    // write_png packs the pixels in place, so image is emptied whether or not the write succeeds.
    s = write_png(args.out_path, render_png_layout(image), &image, &error);
    // A write failure that carries an errno adds its text; one without an errno falls to the
    // message below.
    if (s != atlas::status::ok && error != 0)
        return failure(sub, "cannot write '%s': %s (%s); nothing written", args.out_path,
                       atlas::to_string(s), std::strerror(error));
    if (s != atlas::status::ok)
        return failure(sub, "cannot write '%s': %s; nothing written", args.out_path,
                       atlas::to_string(s));
    return exit_done;
}

}  // namespace cli
}  // namespace qov
