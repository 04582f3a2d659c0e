// The 4.2 texture through libpng's simplified API, one pass each way.

#include "font/atlas/atlas_texture.hpp"

#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#include <png.h>

namespace qov
{
namespace atlas
{

namespace
{

// Owns a png_image: whatever libpng holds for it is released on every return.
struct png_image_owner
{
    png_image image;
    png_image_owner()
    {
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
    }
    ~png_image_owner() { png_image_free(&image); }
    png_image_owner(const png_image_owner&) = delete;
    png_image_owner& operator=(const png_image_owner&) = delete;
};

// A qovimage holds 4 * width * height bytes in an int.
const uint64_t max_texture_pixels = ((uint64_t)1 << 31) / 4;

// Deflate expands a byte to at most 1032, and a row holds at least width / 8 bytes and its filter
// byte: a header that claims more than its stream can hold is refused before the pixels are
// allocated, so a few bytes cannot cost gigabytes.
const uint64_t max_deflate_ratio = 1032;

// Every PNG stream ends with this chunk. libpng stops reading once the pixels are in, so a
// stream cut inside its last chunk would otherwise pass.
const unsigned char png_end_chunk[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};

}  // namespace

status encode_alpha_png(const qovimage& texture, png_bytes* out)
{
    out->data.reset();
    out->size = 0;
    if (texture.Nx <= 0 || texture.Ny <= 0) return status::ok;
    const size_t count = (size_t)texture.Nx * (size_t)texture.Ny;
    std::unique_ptr<unsigned char[]> alpha(new (std::nothrow) unsigned char[count]);
    if (!alpha) return status::no_memory;
    const unsigned char* p = texture.data;
    for (size_t i = 0; i < count; i++, p += 4) {
        // A visible pixel that is not white would lose its colour; a transparent one shows
        // nothing whatever its colour (a 4.1 grid's background is transparent black).
        if (p[3] != 0 && (p[0] & p[1] & p[2]) != 255) return status::bad_argument;
        alpha[i] = p[3];
    }

    png_image_owner png;
    png.image.width = (png_uint_32)texture.Nx;
    png.image.height = (png_uint_32)texture.Ny;
    png.image.format = PNG_FORMAT_GRAY;
    // The worst case of libpng's own bound, so the encoder runs once.
    png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(png.image);
    std::unique_ptr<unsigned char[]> bytes(new (std::nothrow) unsigned char[size]);
    if (!bytes) return status::no_memory;
    if (!png_image_write_to_memory(&png.image, bytes.get(), &size, 0, alpha.get(),
                                   (png_int_32)texture.Nx, nullptr))
        return status::write_failed;
    out->data = std::move(bytes);
    out->size = (size_t)size;
    return status::ok;
}

status decode_alpha_png(const unsigned char* bytes, size_t size, qovimage* texture)
{
    if (size < sizeof png_end_chunk ||
        std::memcmp(bytes + size - sizeof png_end_chunk, png_end_chunk, sizeof png_end_chunk) != 0)
        return status::corrupt;
    png_image_owner png;
    if (!png_image_begin_read_from_memory(&png.image, bytes, size)) return status::corrupt;
    const png_uint_32 w = png.image.width, h = png.image.height;
    if (w == 0 || h == 0 || (uint64_t)w * h >= max_texture_pixels) return status::corrupt;
    if (((uint64_t)w / 8 + 1) * h > max_deflate_ratio * size) return status::corrupt;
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

}  // namespace atlas
}  // namespace qov
