/*
 * Chooses the PNG layout for a rendered image and writes it as a PNG file. render_png_layout must
 * run first, because write_png trusts its answer and encodes without checking the pixels again.
 * The encoder empties the image, and the resulting bytes are handed to write_whole_file.
 */
#include "tools/qovatlas/render_png.hpp"

#include <cstdio>
#include <cstring>

#include "tools/qovatlas/output_file.hpp"

namespace qov
{
namespace cli
{

atlas::png_layout render_png_layout(const qovimage& image)
{
    const atlas::png_layout smallest = atlas::smallest_png_layout(image);
    // An opaque grey image that would encode as grey still gets its alpha channel. Every other
    // layout is the smallest one that fits.
    return smallest == atlas::png_layout::grey ? atlas::png_layout::grey_alpha : smallest;
}

atlas::status write_png(const char* path, atlas::png_layout layout, qovimage* image, int* error)
{
    if (error != nullptr) *error = 0;
    // Rejected before the encoder runs, so nothing is opened for an image with no pixels.
    if (path == nullptr || image == nullptr || image->data == nullptr)
        return atlas::status::bad_argument;
    atlas::png_bytes png;
    // The layout came from render_png_layout, which holds every pixel by construction.
    const atlas::status s = atlas::encode_fitting_png_consuming(image, layout, &png);
    if (s != atlas::status::ok) return s;

    // Only the encoded bytes reach the file; when encoding fails, nothing has been opened.
    const bool ok = write_whole_file(path, png.data.get(), png.size, error);
    // Any write failure becomes write_failed, and the errno, if there is one, is left in *error.
    return ok ? atlas::status::ok : atlas::status::write_failed;
}

}  // namespace cli
}  // namespace qov
