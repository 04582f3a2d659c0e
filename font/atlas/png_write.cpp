// PNG encoding in one pass of libpng's simplified API: the pixels are first packed to the
// layout's channels, checking on the way that nothing is lost.

#include "font/atlas/png_write.hpp"

#include <cstdint>
#include <new>
#include <utility>

#include "font/atlas/png_image_owner.hpp"

namespace qov
{
namespace atlas
{

namespace
{

bool empty(const qovimage& image)
{
    return image.Nx <= 0 || image.Ny <= 0 || image.data == nullptr;
}

// Packs n RGBA pixels from src to dst in the layout's channels (rgba: nothing to do). dst may
// be src: each pixel is read whole before its bytes are written, at or before where it was
// read. With check, false when a pixel is one the layout cannot hold. One loop per layout,
// each without branches: this runs over every pixel of every image.
template <bool check>
bool pack(const unsigned char* src, unsigned char* dst, size_t n, png_layout layout)
{
    unsigned lost = 0;  // nonzero once a pixel cannot be held; checked once, after the loop
    const unsigned char* p = src;
    switch (layout) {
        case png_layout::grey:
            for (size_t i = 0; i < n; i++, p += 4) {
                if (check)
                    lost |= (unsigned)(p[0] ^ p[1]) | (unsigned)(p[1] ^ p[2]) |
                            (unsigned)(p[3] ^ 255);
                dst[i] = p[0];
            }
            break;
        case png_layout::grey_alpha:
            for (size_t i = 0; i < n; i++, p += 4) {
                if (check) lost |= (unsigned)(p[0] ^ p[1]) | (unsigned)(p[1] ^ p[2]);
                const unsigned char r = p[0], a = p[3];
                dst[2 * i] = r;
                dst[2 * i + 1] = a;
            }
            break;
        case png_layout::rgb:
            for (size_t i = 0; i < n; i++, p += 4) {
                if (check) lost |= (unsigned)(p[3] ^ 255);
                const unsigned char r = p[0], g = p[1], b = p[2];
                dst[3 * i] = r;
                dst[3 * i + 1] = g;
                dst[3 * i + 2] = b;
            }
            break;
        case png_layout::alpha_of_white:
            // A transparent pixel shows nothing whatever its colour (a 4.1 grid's background
            // is transparent black); a visible one must be white.
            for (size_t i = 0; i < n; i++, p += 4) {
                const unsigned char a = p[3];
                if (check) lost |= (unsigned)(a != 0) & (unsigned)((p[0] & p[1] & p[2]) != 255);
                dst[i] = a;
            }
            break;
        case png_layout::rgba:
            break;
    }
    return lost == 0;
}

uint32_t png_format(png_layout layout)
{
    switch (layout) {
        case png_layout::grey:
        case png_layout::alpha_of_white:
            return PNG_FORMAT_GRAY;
        case png_layout::grey_alpha:
            return PNG_FORMAT_GA;
        case png_layout::rgb:
            return PNG_FORMAT_RGB;
        case png_layout::rgba:
            break;
    }
    return PNG_FORMAT_RGBA;
}

static_assert(most_png_side == PNG_USER_WIDTH_MAX && most_png_side == PNG_USER_HEIGHT_MAX,
              "most_png_side is libpng's limit");

bool too_large(const qovimage& image)
{
    return image.Nx > most_png_side || image.Ny > most_png_side;
}

// Encodes pixels already packed to the layout, in rows of width * channels bytes.
status encode_packed(const unsigned char* pixels, int width, int height, png_layout layout,
                     png_bytes* out)
{
    png_image_owner png;
    png.image.width = (png_uint_32)width;
    png.image.height = (png_uint_32)height;
    png.image.format = png_format(layout);
    png.image.flags = 0;  // libpng's default filtering and compression
    // libpng's own worst case, so the encoder runs once; the pages the stream does not reach
    // are never touched.
    png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(png.image);
    std::unique_ptr<unsigned char[]> bytes(new (std::nothrow) unsigned char[size]);
    if (!bytes) return status::no_memory;
    if (!png_image_write_to_memory(&png.image, bytes.get(), &size, 0, pixels, 0, nullptr))
        return status::write_failed;
    out->data = std::move(bytes);
    out->size = (size_t)size;
    return status::ok;
}

}  // namespace

int png_channels(png_layout layout)
{
    return (int)PNG_IMAGE_PIXEL_CHANNELS(png_format(layout));
}

png_layout smallest_png_layout(const qovimage& image)
{
    const size_t n = empty(image) ? 0 : (size_t)image.Nx * (size_t)image.Ny;
    const unsigned char* p = image.data;
    // Branch-free over blocks so that the compiler vectorises; stops once rgba is certain.
    unsigned colour = 0, alpha = 255;
    const size_t block = 4096;
    for (size_t i = 0; i < n && (colour == 0 || alpha == 255); i += block) {
        const size_t end = i + block < n ? i + block : n;
        for (size_t k = i; k < end; k++) {
            const unsigned char* q = p + 4 * k;
            colour |= (unsigned)(q[0] ^ q[1]) | (unsigned)(q[1] ^ q[2]);
            alpha &= q[3];
        }
    }
    if (colour == 0) return alpha == 255 ? png_layout::grey : png_layout::grey_alpha;
    return alpha == 255 ? png_layout::rgb : png_layout::rgba;
}

status encode_png(const qovimage& image, png_layout layout, png_bytes* out)
{
    if (out == nullptr || empty(image)) return status::bad_argument;
    if (too_large(image)) return status::png_too_large;
    if (layout == png_layout::rgba)
        return encode_packed(image.data, image.Nx, image.Ny, layout, out);
    const size_t n = (size_t)image.Nx * (size_t)image.Ny;
    std::unique_ptr<unsigned char[]> packed(
        new (std::nothrow) unsigned char[n * (size_t)png_channels(layout)]);
    if (!packed) return status::no_memory;
    if (!pack<true>(image.data, packed.get(), n, layout)) return status::bad_argument;
    return encode_packed(packed.get(), image.Nx, image.Ny, layout, out);
}

namespace
{

template <bool check>
status encode_in_place(qovimage* image, png_layout layout, png_bytes* out)
{
    if (image == nullptr) return status::bad_argument;
    status s = status::bad_argument;
    if (out != nullptr && !empty(*image)) {
        const size_t n = (size_t)image->Nx * (size_t)image->Ny;
        if (too_large(*image))
            s = status::png_too_large;
        else if (pack<check>(image->data, image->data, n, layout))
            s = encode_packed(image->data, image->Nx, image->Ny, layout, out);
    }
    image->resize(0, 0);
    return s;
}

}  // namespace

status encode_png_consuming(qovimage* image, png_layout layout, png_bytes* out)
{
    return encode_in_place<true>(image, layout, out);
}

status encode_fitting_png_consuming(qovimage* image, png_layout layout, png_bytes* out)
{
    return encode_in_place<false>(image, layout, out);
}

}  // namespace atlas
}  // namespace qov
