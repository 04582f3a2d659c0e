/*
 * Maps each atlas status to the fixed phrase a program prints. The phrases are string literals, so
 * the returned pointer stays valid for the whole run and is never freed.
 */
#include "font/atlas/status.hpp"

namespace qov
{
namespace atlas
{

const char* to_string(status s)
{
    switch (s) {
        case status::ok: return "done";
        case status::bad_argument: return "bad argument";
        case status::cannot_open: return "cannot open the file";
        case status::wrong_format: return "not an atlas file";
        case status::corrupt: return "corrupt or truncated atlas file";
        case status::no_memory: return "out of memory";
        case status::too_large: return "the texture or image would reach 2^31 bytes";
        case status::write_failed: return "the file could not be written";
        case status::face_unreadable: return "the font face cannot be read";
        case status::empty_charset: return "the character set is empty";
        case status::face_size_missing: return "the bitmap font face lacks this size";
        case status::glyph_too_wide: return "a glyph is wider than the widest texture allowed";
        case status::png_too_large:
            return "an image side would pass 1000000 pixels, the most a PNG may have";
        case status::texture_full: return "the glyph texture is full";
    }
    // Reached only for a value outside the enumerators, such as an int cast to status, because the
    // switch returns for every named one.
    return "unknown error";
}

}  // namespace atlas
}  // namespace qov
