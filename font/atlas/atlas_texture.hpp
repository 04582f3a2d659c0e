#ifndef QOV_ATLAS_ATLAS_TEXTURE_HPP
#define QOV_ATLAS_ATLAS_TEXTURE_HPP

// Internal to the atlas file code: reading the 4.2 texture, an 8-bit greyscale PNG of its alpha
// channel (every pixel of a 4.2 texture is white, so alpha is all there is to store; it is
// written by png_write.hpp's alpha_of_white), and the 4.1 texture, an RGBA PNG. Nothing here
// prints.

#include <cstddef>

#include "font/atlas/status.hpp"
#include "imglib/qovcppimglib4_qovimage.hpp"

namespace qov
{
namespace atlas
{

// Decodes a greyscale PNG (any PNG libpng reads, converted to grey) into *texture as white
// pixels with the grey value in alpha. corrupt for what decode_rgba_png refuses and for a stream
// that does not end with its IEND chunk; no_memory. *texture replaced only on success.
status decode_alpha_png(const unsigned char* bytes, size_t size, qovimage* texture);

// Decodes any PNG libpng reads into *texture as 8-bit RGBA: the pixels the codec library's
// reader gives for the same bytes, without its messages. corrupt for bytes libpng rejects, an
// ancillary chunk before the pixels that claims more bytes than the stream holds, more pixels
// than its length can hold, or a texture of 2^31 bytes or more; no_memory. A stream cut inside
// its IEND chunk is taken, as the 4.1 tools take it. *texture replaced only on success.
status decode_rgba_png(const unsigned char* bytes, size_t size, qovimage* texture);

}  // namespace atlas
}  // namespace qov

#endif
