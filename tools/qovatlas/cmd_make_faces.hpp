#ifndef QOV_CLI_CMD_MAKE_FACES_HPP
#define QOV_CLI_CMD_MAKE_FACES_HPP

// The faces of qovatlas make as the command line names them: FILE#INDEX@INSTANCE, the options
// that give the face named last an instance, and every instance checked against its font
// before a build. Faces are numbered as the builder counts them (atlas::source_faces): the
// four typefaces, then the fallbacks.

#include <cstdint>
#include <string>

#include "font/builder/builder.hpp"
#include "tools/qovatlas/cli.hpp"

namespace qov
{
namespace cli
{

struct face_args
{
    std::string paths[atlas::source_faces];
    std::string variations[atlas::source_faces];  // the instance asked for; empty: none
    bool varied[atlas::source_faces] = {};
    int32_t last = -1;      // the face named last: --variation and --instance set its instance
    int32_t fallbacks = 0;  // fallback faces named so far
};

// What a face option accepts, for messages.
extern const char* const face_accepts;

// Reads "FILE#INDEX@INSTANCE" as face `source` into *f and spec->index. The instance follows
// the last '@' unless the whole text names a file or a '/' follows it; the index follows the
// last '#' when it is a number. false for an empty file name.
bool parse_face(const char* text, int32_t source, face_args* f, atlas::face_spec* spec);

// --fallback, --variation or --instance at the scanner: exit_done when taken (or the usage
// status of a bad one), -1 when the argument is none of them. `sub` names the command.
int take_face_option(scanner* s, face_args* f, atlas::build_options* build);

// Points the build's face specs at the paths and instances read (f must outlive the build).
void apply_faces(const face_args& f, atlas::build_options* build);

// "the bold face (file.ttf#1@Bold)" or "fallback face 2 (emoji.ttf)".
std::string face_name(const face_args& f, const atlas::build_options& build, int32_t source);

// Every face's instance against its font: exit_usage with a line that lists what the font has
// (axes with their ranges, or instances) when one does not fit; exit_failed when memory runs
// out; else exit_done. A face that cannot be read is left to the build to report.
int check_variations(const face_args& f, const atlas::build_options& build);

}  // namespace cli
}  // namespace qov

#endif
