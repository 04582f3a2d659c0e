#ifndef QOV_ATLAS_STATUS_HPP
#define QOV_ATLAS_STATUS_HPP

// Results of the atlas libraries. The libraries never print; programs turn a status into their
// one-line message with to_string.

namespace qov
{
namespace atlas
{

enum class status : int {
    ok = 0,
    bad_argument,    // a null pointer, an option out of range
    cannot_open,     // a file that cannot be opened or read
    wrong_format,    // not an atlas file (magic)
    corrupt,         // an atlas file that is truncated or inconsistent
    no_memory,
    too_large,       // a texture or image of 2^31 bytes or more
    write_failed,    // a write, close or rename that failed; nothing left behind
    face_unreadable, // a font face FreeType cannot open
    empty_charset,   // no code point left to build
    face_size_missing,  // a bitmap-only font face without the size asked for
    glyph_too_wide,  // a glyph wider than the widest texture allowed
    png_too_large,   // an image side past the 1,000,000 pixels libpng writes
    texture_full,    // a glyph cache's texture has no room left for a glyph (nothing changed)
};

// A short lower-case phrase for messages: "corrupt or truncated atlas file".
const char* to_string(status s);

}  // namespace atlas
}  // namespace qov

#endif
