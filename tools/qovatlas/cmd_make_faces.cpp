// qovatlas make's faces: file, index and instance of each, and the options that add or vary one.

#include "tools/qovatlas/cmd_make_faces.hpp"

#include <cstdio>
#include <cstring>

#include "font/atlas/typeface_names.hpp"
#include "font/builder/variation.hpp"

namespace qov
{
namespace cli
{

namespace
{

// Names the command in every usage_error and failure line this file prints.
const char* const sub = "make";

// True only when fopen can open the path for reading, so a file that exists but cannot be opened
// counts as absent; parse_face relies on this to keep an existing name containing '@' whole.
bool file_exists(const char* path)
{
    FILE* f = std::fopen(path, "rb");
    if (f != nullptr) std::fclose(f);
    return f != nullptr;
}

// The option that names face `source`, for messages.
const char* option_of(int32_t source)
{
    static const char* const typefaces[4] = {"REGULAR", "--bold", "--italic", "--bold-italic"};
    // Indexes below typeface_faces pick the typeface's own option, and the regular face has none,
    // so it reads "REGULAR". Any index from typeface_faces up is a fallback, so source 2 gives
    // "--italic" and source 5 gives "--fallback".
    return source < atlas::typeface_faces ? typefaces[source] : "--fallback";
}

// Gives the face named last the instance `text` (from --variation or --instance).
int set_instance(const char* option, const char* text, face_args* f)
{
    // last stays -1 until parse_face succeeds once, so an instance option before any face is
    // refused.
    if (f->last < 0)
        return usage_error(sub, "%s sets the instance of the face named just before it; name "
                           "a face first",
                           option);
    // A face takes one instance, whether from '@' in its name or from an earlier --variation or
    // --instance; the second is refused and the message names the first.
    if (f->varied[f->last])
        return usage_error(sub, "%s: %s already has an instance ('%s')", option,
                           f->paths[f->last].c_str(), f->variations[f->last].c_str());
    // Stored as typed; it is checked against the font only later, in check_variations.
    f->variations[f->last] = text;
    f->varied[f->last] = true;
    return exit_done;
}

// "wght 100-900, slnt -10-0": the font's axes.
std::string axes_list(const atlas::variation_check& c)
{
    std::string list;
    for (long a = 0; a < c.axes.length; a++) {
        char item[96];
        // %g drops trailing zeros, so an axis from 100 to 900 prints "wght 100-900". snprintf
        // truncates an item longer than the 96-byte buffer.
        std::snprintf(item, sizeof item, "%s%s %g-%g", a == 0 ? "" : ", ", c.axes[a].tag,
                      c.axes[a].minimum, c.axes[a].maximum);
        list += item;
    }
    return list;
}

// "Thin, Regular, Bold": the font's named instances.
std::string instances_list(const atlas::variation_check& c)
{
    std::string list;
    for (long i = 0; i < c.instances.length; i++)
        list += std::string(i == 0 ? "" : ", ") + c.instances[i].name;
    return list.empty() ? std::string("none") : list;
}

// The one line for a face whose instance does not fit its font.
int variation_fault(const atlas::variation_check& c, const char* option, const char* face,
                    const std::string& asked)
{
    // c.item holds the piece of the request that failed. Every fault gives exactly one usage line,
    // and none falls through to exit_done.
    switch (c.fault) {
        case atlas::variation_fault::none: break;
        case atlas::variation_fault::not_variable:
            return usage_error(sub, "%s: %s is not a variable font (no axes); '%s' asks for an "
                               "instance", option, face, asked.c_str());
        case atlas::variation_fault::malformed:
            return usage_error(sub, "%s: '%s' is not TAG=VALUE (axes: %s)", option, c.item,
                               axes_list(c).c_str());
        case atlas::variation_fault::repeated_axis:
            return usage_error(sub, "%s: axis '%s' given twice (axes: %s)", option, c.item,
                               axes_list(c).c_str());
        case atlas::variation_fault::unknown_axis:
            return usage_error(sub, "%s: %s has no axis '%s' (axes: %s)", option, face, c.item,
                               axes_list(c).c_str());
        case atlas::variation_fault::out_of_range:
            return usage_error(sub, "%s: '%s' is outside the axis's range (axes: %s)", option,
                               c.item, axes_list(c).c_str());
        case atlas::variation_fault::unknown_instance:
            // Both lists are shown because a text without '=' could have been meant as either an
            // instance name or axis values.
            return usage_error(sub, "%s: %s has no instance '%s' (instances: %s; or TAG=VALUE "
                               "with axes: %s)",
                               option, face, c.item, instances_list(c).c_str(),
                               axes_list(c).c_str());
    }
    return exit_done;
}

}  // namespace

const char* const face_accepts =
    "a font file, FILE#INDEX for a collection, FILE@INSTANCE for a variable font";

bool parse_face(const char* text, int32_t source, face_args* f, atlas::face_spec* spec)
{
    // A reference into f->paths, so the assignments below fill the face's path directly.
    std::string& path = f->paths[source];
    const char* at = std::strrchr(text, '@');
    std::string face(text);
    // Cleared first so that naming a source again drops any instance the earlier text gave it.
    f->varied[source] = false;
    f->variations[source].clear();
    // For "fonts/a.ttf@Bold", no '/' follows the last '@' and no such file exists, so the face is
    // "fonts/a.ttf" and the instance is "Bold". In "dir@x/a.ttf" a '/' follows the '@', so the
    // whole text stays a path.
    if (at != nullptr && std::strchr(at, '/') == nullptr && !file_exists(text)) {
        face.assign(text, (size_t)(at - text));
        f->variations[source].assign(at + 1);
        f->varied[source] = true;
    }
    // Searched after the '@' part is cut off, so "a.ttc#1@Bold" gives index 1. When parse_long
    // rejects the text after '#' (as in "a#b.ttf"), the whole text is the path and the index is 0.
    const size_t hash = face.rfind('#');
    long index = 0;
    if (hash != std::string::npos && hash + 1 < face.size() &&
        parse_long(face.c_str() + hash + 1, 0, 65535, &index)) {
        path.assign(face, 0, hash);
    } else {
        path = face;
        index = 0;
    }
    // Texts such as "#2" or "@Bold" leave no file name; f->last is then left unchanged.
    if (path.empty()) return false;
    spec->index = (int32_t)index;
    f->last = source;
    return true;
}

int take_face_option(scanner* s, face_args* f, atlas::build_options* build)
{
    const char* v = nullptr;
    bool missing = false;
    if (s->option("--fallback", &v, &missing)) {
        if (missing) return usage_error(sub, "--fallback needs a font file");
        // Checked before parsing, so the slot written into build->fallbacks never passes
        // most_fallbacks.
        if (f->fallbacks == atlas::most_fallbacks)
            return usage_error(sub, "--fallback: at most %d fallback faces",
                               (int)atlas::most_fallbacks);
        // Fallbacks are numbered after the typefaces: the first is source typeface_faces.
        const int32_t source = atlas::typeface_faces + f->fallbacks;
        if (!parse_face(v, source, f, &build->fallbacks[f->fallbacks]))
            return usage_error(sub, "--fallback: bad value '%s' (%s)", v, face_accepts);
        // Counted only after a successful parse, so a bad value does not use up a slot.
        f->fallbacks++;
        return exit_done;
    }
    if (s->option("--variation", &v, &missing)) {
        // The '=' tells axis values from an instance name; --instance refuses '=', so the two
        // options never overlap.
        if (missing || std::strchr(v, '=') == nullptr)
            return usage_error(sub, "--variation needs AXIS=VALUE[,AXIS=VALUE...] "
                               "(wght=600,wdth=87.5)");
        return set_instance("--variation", v, f);
    }
    if (s->option("--instance", &v, &missing)) {
        if (missing || *v == 0 || std::strchr(v, '=') != nullptr)
            return usage_error(sub, "--instance needs the name of a named instance (SemiBold)");
        return set_instance("--instance", v, f);
    }
    // Lets the caller try its own options on the same argument.
    return -1;
}

void apply_faces(const face_args& f, atlas::build_options* build)
{
    for (int32_t source = 0; source < atlas::source_faces; source++) {
        const bool fallback = source >= atlas::typeface_faces;
        atlas::face_spec& spec = fallback ? build->fallbacks[source - atlas::typeface_faces]
                                          : build->faces[source];
        // An empty path leaves the build's default spec alone. The pointers aim into f's strings,
        // so those strings must not be reassigned afterwards.
        if (!f.paths[source].empty()) spec.path = f.paths[source].c_str();
        if (f.varied[source]) spec.variation = f.variations[source].c_str();
    }
}

std::string face_name(const face_args& f, const atlas::build_options& build, int32_t source)
{
    // An out-of-range source is named as face 0 instead of indexing past the arrays.
    if (source < 0 || source >= atlas::source_faces) source = 0;
    const bool fallback = source >= atlas::typeface_faces;
    const atlas::face_spec& spec =
        fallback ? build.fallbacks[source - atlas::typeface_faces] : build.faces[source];
    std::string path = f.paths[source];
    if (spec.index != 0) path += "#" + std::to_string(spec.index);
    if (f.varied[source]) path += "@" + f.variations[source];
    // Fallbacks are counted from 1 here: source typeface_faces gives "fallback face 1".
    if (fallback)
        return "fallback face " + std::to_string(source - atlas::typeface_faces + 1) + " (" +
               path + ")";
    return std::string("the ") + atlas::typeface_name(source) + " face (" + path + ")";
}

int check_variations(const face_args& f, const atlas::build_options& build)
{
    // Reads the specs in build, which get their path and variation only from apply_faces, so that
    // call must come first.
    for (int32_t source = 0; source < atlas::source_faces; source++) {
        if (!f.varied[source]) continue;
        const bool fallback = source >= atlas::typeface_faces;
        atlas::variation_check c;
        const atlas::status s = atlas::check_variation(
            fallback ? build.fallbacks[source - atlas::typeface_faces] : build.faces[source], &c);
        // An unreadable font is skipped here so the build itself reports it.
        if (s == atlas::status::face_unreadable) continue;
        if (s != atlas::status::ok) return failure(sub, "%s; nothing written", atlas::to_string(s));
        // The requested text is shown with a leading '@' even when it came from --variation.
        const int r = variation_fault(c, option_of(source), f.paths[source].c_str(),
                                      "@" + f.variations[source]);
        if (r != exit_done) return r;
    }
    return exit_done;
}

}  // namespace cli
}  // namespace qov
