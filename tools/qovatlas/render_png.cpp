#include "tools/qovatlas/render_png.hpp"

#include <cstring>
#include <png.h>

#include "foundation/qovatomicfile.hpp"

namespace qov
{
namespace cli
{

png_layout smallest_png_layout(const qovimage& image)
{
    const long n = (long)image.Nx * image.Ny;
    const unsigned char* p = image.data;
    // Branch-free over blocks so that the compiler vectorises; stops once neither can hold.
    unsigned colour = 0, alpha = 255;
    const long block = 4096;
    for (long i = 0; i < n && (colour == 0 || alpha == 255); i += block) {
        const long end = i + block < n ? i + block : n;
        for (long k = i; k < end; k++) {
            const unsigned char* q = p + 4 * k;
            colour |= (unsigned)(q[0] ^ q[1]) | (unsigned)(q[1] ^ q[2]);
            alpha &= q[3];
        }
    }
    return colour == 0 ? png_layout::grey_alpha
           : alpha == 255 ? png_layout::rgb
                          : png_layout::rgba;
}

// Packs RGBA pixels to the layout's channels front to back: each write lands at or before the
// byte it was read from, so no pixel is overwritten before it is read.
static void pack(unsigned char* data, long n, png_layout layout)
{
    if (layout == png_layout::grey_alpha) {
        for (long i = 0; i < n; i++) {
            data[2 * i] = data[4 * i];
            data[2 * i + 1] = data[4 * i + 3];
        }
    } else if (layout == png_layout::rgb) {
        for (long i = 0; i < n; i++) std::memmove(data + 3 * i, data + 4 * i, 3);
    }
}

atlas::status write_png(const char* path, png_layout layout, qovimage* image, int* error)
{
    if (path == nullptr || image == nullptr || image->data == nullptr)
        return atlas::status::bad_argument;
    const long n = (long)image->Nx * image->Ny;
    pack(image->data, n, layout);

    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = (png_uint_32)image->Nx;
    png.height = (png_uint_32)image->Ny;
    png.format = layout == png_layout::grey_alpha ? PNG_FORMAT_GA
                 : layout == png_layout::rgb      ? PNG_FORMAT_RGB
                                                  : PNG_FORMAT_RGBA;
    png.flags = 0;  // libpng's default filtering and compression

    atomic_file file;
    bool ok = std::strcmp(path, "-") == 0 ? file.open_stdout() : file.open(path);
    ok = ok && png_image_write_to_stdio(&png, file.stream(), 0, image->data, 0, nullptr) != 0;
    png_image_free(&png);
    ok = ok && file.commit();
    if (error != nullptr) *error = ok ? 0 : file.error();
    image->resize(0, 0);
    return ok ? atlas::status::ok : atlas::status::write_failed;
}

}  // namespace cli
}  // namespace qov
