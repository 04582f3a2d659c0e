#ifndef QOV_ATLAS_ATLAS_TEXTURE_HPP
#define QOV_ATLAS_ATLAS_TEXTURE_HPP

// Internal to the atlas file code: the 4.2 texture as an 8-bit greyscale PNG of its alpha
// channel (every pixel of a 4.2 texture is white, so alpha is all there is to store), and the
// 4.1 texture, an RGBA PNG. Nothing here prints.

#include <cstddef>
#include <memory>

#include "font/atlas/status.hpp"
#include "imglib/qovcppimglib4_qovimage.hpp"

namespace qov
{
namespace atlas
{

// PNG bytes in memory; size 0 (and no bytes) for an empty texture.
struct png_bytes
{
    std::unique_ptr<unsigned char[]> data;
    size_t size = 0;
};

// Encodes the alpha channel of texture into *out. bad_argument when a pixel is not white
// (r = g = b = 255), no_memory, write_failed when libpng refuses; an empty texture gives no bytes.
status encode_alpha_png(const qovimage& texture, png_bytes* out);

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
