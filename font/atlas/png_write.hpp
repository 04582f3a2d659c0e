#ifndef QOV_ATLAS_PNG_WRITE_HPP
#define QOV_ATLAS_PNG_WRITE_HPP

// PNG encoding of 8-bit RGBA images into memory for every new writer (atlas textures, export
// pages, rendered text), through libpng's simplified API with its default filtering and
// compression. Nothing here prints; writing the bytes to a file is the caller's.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "font/atlas/status.hpp"
#include "imglib/qovcppimglib4_qovimage.hpp"

namespace qov
{
namespace atlas
{

// The widest and tallest image side a PNG may have here: libpng refuses larger ones (its
// default PNG_USER_WIDTH_MAX and PNG_USER_HEIGHT_MAX). The packer and the builder check their
// textures against it before any pixel is made.
const int32_t most_png_side = 1000000;

// The channels a PNG stores of an RGBA image. Each but alpha_of_white keeps every byte.
enum class png_layout {
    grey,            // 1 channel: r (= g = b), every alpha 255
    grey_alpha,      // 2 channels: r (= g = b) and alpha
    rgb,             // 3 channels, every alpha 255
    rgba,            // 4 channels
    alpha_of_white,  // 1 grey channel holding alpha; every visible pixel white (a texture)
};

// Channels stored per pixel: 1, 2, 3 or 4.
int png_channels(png_layout layout);

// PNG bytes in memory, owned.
struct png_bytes
{
    std::unique_ptr<unsigned char[]> data;
    size_t size = 0;
};

// The layout with the fewest channels that keeps every byte of image: grey, grey_alpha, rgb or
// rgba (never alpha_of_white, which drops the colour of transparent pixels). One pass at most.
png_layout smallest_png_layout(const qovimage& image);

// Encodes image as a PNG in `layout` into *out. ok; bad_argument for an empty image or a pixel
// the layout cannot hold (see png_layout; for alpha_of_white a transparent pixel's colour is
// dropped); png_too_large for a side past most_png_side; no_memory; write_failed
// when libpng refuses. *out is replaced only on success.
status encode_png(const qovimage& image, png_layout layout, png_bytes* out);

// As encode_png, but packs the pixels to the layout inside *image rather than in a copy, so no
// second image's memory is needed. *image is emptied whatever the result.
status encode_png_consuming(qovimage* image, png_layout layout, png_bytes* out);

// As encode_png_consuming for a layout known to hold every pixel (smallest_png_layout's answer
// for this image, or grey_alpha where it said grey): the pixels are not checked again, which
// spares a pass's worth of work on large images. Another layout gives a PNG that loses pixels.
status encode_fitting_png_consuming(qovimage* image, png_layout layout, png_bytes* out);

}  // namespace atlas
}  // namespace qov

#endif
