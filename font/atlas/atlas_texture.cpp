// The 4.2 and 4.1 textures read through libpng's simplified API in one pass. libpng's simplified
// API keeps its messages in the png_image, so nothing here prints.

#include "font/atlas/atlas_texture.hpp"

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "font/atlas/png_image_owner.hpp"

namespace qov
{
namespace atlas
{

namespace
{

// A qovimage holds 4 * width * height bytes in an int.
const uint64_t max_texture_pixels = ((uint64_t)1 << 31) / 4;

// Deflate expands a byte to at most 1032, and a row holds at least width / 8 bytes and its filter
// byte: a header that claims more than its stream can hold is refused before the pixels are
// allocated, so a few bytes cannot cost gigabytes.
const uint64_t max_deflate_ratio = 1032;

// Every PNG stream ends with this chunk. libpng stops reading once the pixels are in, so a
// stream cut inside its last chunk would otherwise pass.
const unsigned char png_end_chunk[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};

uint32_t be32(const unsigned char* p)
{
    return ((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | p[3];
}

// libpng reads every chunk before the pixels whole, and for some ancillary ones (text, profiles)
// first allocates what the chunk's length claims: one that claims more than the stream holds is
// refused before libpng sees it. Any other fault is left to libpng.
bool chunks_fit(const unsigned char* bytes, size_t size)
{
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (size < 8 || std::memcmp(bytes, signature, 8) != 0) return true;
    for (uint64_t at = 8; at + 8 <= size;) {
        const uint32_t length = be32(bytes + at);
        if (std::memcmp(bytes + at + 4, "IDAT", 4) == 0 || length > 0x7FFFFFFFu) return true;
        const bool ancillary = (bytes[at + 4] & 0x20) != 0;
        if (ancillary && (uint64_t)length + 4 > size - at - 8) return false;
        at += 12 + (uint64_t)length;
    }
    return true;
}

// Reads the header of a texture PNG: false for what libpng rejects and for a size the texture
// cannot hold or the stream cannot fill, all before any pixel is allocated.
bool begin_read(png_image_owner* png, const unsigned char* bytes, size_t size)
{
    if (!chunks_fit(bytes, size)) return false;
    if (!png_image_begin_read_from_memory(&png->image, bytes, size)) return false;
    const png_uint_32 w = png->image.width, h = png->image.height;
    if (w == 0 || h == 0 || (uint64_t)w * h >= max_texture_pixels) return false;
    return ((uint64_t)w / 8 + 1) * h <= max_deflate_ratio * size;
}

}  // namespace

status decode_alpha_png(const unsigned char* bytes, size_t size, qovimage* texture)
{
    if (size < sizeof png_end_chunk ||
        std::memcmp(bytes + size - sizeof png_end_chunk, png_end_chunk, sizeof png_end_chunk) != 0)
        return status::corrupt;
    png_image_owner png;
    if (!begin_read(&png, bytes, size)) return status::corrupt;
    const png_uint_32 w = png.image.width, h = png.image.height;
    png.image.format = PNG_FORMAT_GRAY;
    const size_t count = (size_t)w * h;
    std::unique_ptr<unsigned char[]> alpha(new (std::nothrow) unsigned char[count]);
    if (!alpha) return status::no_memory;
    if (!png_image_finish_read(&png.image, nullptr, alpha.get(), (png_int_32)w, nullptr))
        return status::corrupt;

    qovimage fresh;
    if (fresh.resize((int)w, (int)h) != qovimage_success) return status::no_memory;
    unsigned char* d = fresh.data;
    for (size_t i = 0; i < count; i++, d += 4) {
        d[0] = d[1] = d[2] = 255;
        d[3] = alpha[i];
    }
    *texture = std::move(fresh);
    return status::ok;
}

status decode_rgba_png(const unsigned char* bytes, size_t size, qovimage* texture)
{
    png_image_owner png;
    if (!begin_read(&png, bytes, size)) return status::corrupt;
    png.image.format = PNG_FORMAT_RGBA;  // with the codec's defaults, so the same pixels
    qovimage fresh;
    if (fresh.resize((int)png.image.width, (int)png.image.height) != qovimage_success)
        return status::no_memory;
    if (!png_image_finish_read(&png.image, nullptr, fresh.data, 0, nullptr))
        return status::corrupt;
    *texture = std::move(fresh);
    return status::ok;
}

}  // namespace atlas
}  // namespace qov
